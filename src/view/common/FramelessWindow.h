#pragma once

class QPushButton;
class QWidget;

namespace vynoa {

// How the program's small dialogs and popups stand on screen: no system
// frame (the form paints its own rounded card and title bar), see-through
// outside the card, and deleted once closed.
enum class FramelessWindowKind {
    kWindow,  // a window of its own
    kTool,    // a tool window: kept above the window that opened it, no task-bar entry
};

void SetUpFramelessWindow(QWidget* window, FramelessWindowKind kind);

// The close button at the left of such a window's own title bar, the same in
// every one: 10 x 10, the cross of ":/img/tips/close" alone on the title's
// colour, without a button face (the platform's light face is a white square
// on the dark title), named "关闭" for screen readers.
void SetUpTitleCloseButton(QPushButton* button);

}  // namespace vynoa
