#include "view/common/DialogFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vynoa {

namespace {

bool IsDialog(const QObject* object) {
    const auto* dialog = qobject_cast<const QDialog*>(object);
    return dialog && dialog->isWindow();
}

// A window that takes the activation when shown: not a popup, tool tip or
// splash, and not one shown without activating (the toasts).
bool TakesActivation(const QObject* object) {
    if (!object->isWidgetType()) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(object);
    if (!widget->isWindow() || widget->testAttribute(Qt::WA_ShowWithoutActivating)) {
        return false;
    }
    switch (widget->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Tool:
            return false;
        default:
            return true;
    }
}

bool IsInside(const QWidget* widget, const QWidget* window) {
    return widget && (widget == window || window->isAncestorOf(widget));
}

}  // namespace

DialogFocusReturn::DialogFocusReturn(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Not a late activation of a window that has closed already, nor
        // one of a window that should never have taken it (a toast, where
        // the platform ignores that).
        if (now && now->window()->isVisible() && TakesActivation(now->window())) {
            last_focus_ = now;
            owed_ = false;
        }
    });
}

void DialogFocusReturn::Install() {
    if (qApp->findChild<DialogFocusReturn*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    qApp->installEventFilter(new DialogFocusReturn(qApp));
}

bool DialogFocusReturn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (event->spontaneous()) {
                break;
            }
            if (IsDialog(watched)) {
                DialogShown(static_cast<QWidget*>(watched));
            } else if (TakesActivation(watched)) {
                // Another window opened: it has the focus now, not what a
                // dialog closed before it gave back.
                owed_ = false;
            }
            break;
        case QEvent::Hide:
            // Looked up by address: a dialog deleted while shown is hidden
            // when its QDialog part is gone already.
            if (!event->spontaneous() && returns_.contains(watched)) {
                DialogHidden(static_cast<QWidget*>(watched));
            }
            break;
        case QEvent::WindowActivate:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                last_active_ = static_cast<QWidget*>(watched);
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void DialogFocusReturn::DialogShown(QWidget* dialog) {
    if (!returns_.contains(dialog)) {
        connect(dialog, &QObject::destroyed, this, [this, dialog] { returns_.remove(dialog); });
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus || IsInside(focus, dialog)) {
        // Nothing has the focus while a dialog that closed just before
        // still owes it (the busy overlay after the save dialog).
        focus = IsInside(last_focus_, dialog) ? nullptr : last_focus_.data();
    }
    const QWidget* active = QApplication::activeWindow();
    returns_.insert(dialog, {focus, owed_ || (active && active != dialog && active->isVisible())});
}

void DialogFocusReturn::DialogHidden(QWidget* dialog) {
    const Return back = returns_.take(dialog);
    const bool held_focus = IsInside(last_focus_, dialog);
    if (held_focus) {
        last_focus_ = back.focus;
    }
    if (held_focus || back.owes || last_active_ == dialog) {
        owed_ = true;
    }
    if (owed_ && !give_back_queued_) {
        give_back_queued_ = true;
        // Once the dialog's own closing has run (its exec() returned, what
        // its answer opens is open).
        QTimer::singleShot(0, this, [this] {
            give_back_queued_ = false;
            GiveBack();
        });
    }
}

void DialogFocusReturn::GiveBack() {
    if (!owed_ || QApplication::activeModalWidget()) {
        // Nothing owed, or a modal window is up: its closing gives back.
        return;
    }
    QWidget* target = last_focus_;
    QWidget* window = target ? target->window() : nullptr;
    if (!window || !window->isVisible()) {
        owed_ = false;
        return;
    }
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && TakesActivation(active)) {
        // The window system gave the activation back already.
        owed_ = false;
        if (active == window && !QApplication::focusWidget() && target->isVisible()) {
            target->setFocus(Qt::ActiveWindowFocusReason);
        }
        return;
    }
    owed_ = false;
    // The window system is asked, and the application's own state set at
    // once: when the window system's focus is on the window already (given
    // back while the overlay was modal), nothing more would come from it.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (target->isVisible() && target->isEnabled()) {
        target->setFocus(Qt::ActiveWindowFocusReason);
    }
}

}  // namespace vynoa
