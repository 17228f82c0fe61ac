/*
 * On each activation of the window, moves its native window to the widget's own top-left position
 * if the two differ, and lets the event go on to the window.
 */
#include "view/common/FramelessWindowPlace.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vynoa {

FramelessWindowPlace::FramelessWindowPlace(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
}

bool FramelessWindowPlace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        auto* window = static_cast<QWidget*>(watched);
        QWindow* native = window->windowHandle();
        const QPoint place = window->geometry().topLeft();
        // windowHandle is null while the widget has no native window.
        if (native && native->position() != place) {
            native->setPosition(place);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vynoa
