#pragma once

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

}  // namespace vynoa
