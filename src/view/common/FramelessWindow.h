#pragma once

class QLabel;
class QPushButton;
class QWidget;

namespace vynoa {

// How the program's small dialogs and popups stand on screen: no system
// frame (the form paints its own rounded card and title bar), see-through
// outside the card, and deleted once closed; its place on screen as the
// window manager shows it (FramelessWindowPlace).
enum class FramelessWindowKind {
    kWindow,  // a window of its own
    kTool,    // a tool window: kept above the window that opened it, no task-bar entry
};

void SetUpFramelessWindow(QWidget* window, FramelessWindowKind kind);

// The close button at the left of such a window's own title bar, the same in
// every one: 10 x 10, the cross of ":/img/tips/close" alone on the title's
// colour, without a button face (the platform's light face is a white square
// on the dark title), named "关闭" for screen readers. It is never the
// dialog's default button, and Tab reaches it after every control of the
// window made so far: the window opens with the focus in its body, where
// Return gives the dialog's default (Escape closes the window anyway).
void SetUpTitleCloseButton(QPushButton* button);

// Puts `widget` after every widget of its window that takes the focus, in
// the window's Tab order (the widgets made so far): last in the walk that
// starts at `first`, where the window's focus opens (the Tab order is a
// ring: the widget goes just before `first`), or, without one, last in the
// window's chain.
void PutLastInTabOrder(QWidget* widget, QWidget* first = nullptr);

// The window of `title`, the label of its own title bar, takes the text
// shown there (as plain text) as its window title: the window list and
// screen readers name it as the user sees it. Called again when the
// title bar's text changes.
void NameWindowAfterTitle(QLabel* title);

}  // namespace vynoa
