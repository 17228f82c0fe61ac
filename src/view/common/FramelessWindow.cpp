#include "view/common/FramelessWindow.h"

#include <QWidget>

namespace vynoa {

void SetUpFramelessWindow(QWidget* window, FramelessWindowKind kind) {
    Qt::WindowFlags flags = window->windowFlags() | Qt::FramelessWindowHint;
    if (kind == FramelessWindowKind::kTool) {
        flags |= Qt::Tool;
    }
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose);
}

}  // namespace vynoa
