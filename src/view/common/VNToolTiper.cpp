#include "view/common/VNToolTiper.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

#include "view/common/VNToolTip.h"

namespace vynoa {

VNToolTiper::VNToolTiper(QWidget* target, int type, const QString& title, const QString& text)
    : QObject(target), type_(type), title_(title), text_(text) {
    hit_test_ = [](QWidget* widget, QPoint position) { return widget && widget->rect().contains(position); };
    anchor_rect_ = [](QWidget* widget) {
        if (!widget) {
            return QRect();
        }
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->mapToGlobal(widget->rect().bottomRight()));
    };
    if (target) {
        // What the tip says names the target for screen readers, unless it
        // is named already; the key hint describes it.
        if (target->accessibleName().isEmpty()) {
            target->setAccessibleName(title);
        }
        if (target->accessibleDescription().isEmpty() && !text.isEmpty()) {
            target->setAccessibleDescription(text);
        }
        target->installEventFilter(this);
        // Plain moves (no button held) must reach the filter too.
        target->setAttribute(Qt::WA_MouseTracking);
    }
}

VNToolTiper::~VNToolTiper() {
    if (parent()) {
        parent()->removeEventFilter(this);
    }
    // A top-level window of its own: deleted by the event loop.
    if (tip_) {
        tip_->deleteLater();
    }
    hit_test_ = nullptr;
    anchor_rect_ = nullptr;
}

VNToolTip* VNToolTiper::Tip() const {
    if (!tip_) {
        tip_ = new VNToolTip(type_, title_, text_, nullptr);
    }
    return tip_;
}

QWidget* VNToolTiper::TargetWidget() const {
    return qobject_cast<QWidget*>(parent());
}

void VNToolTiper::PlaceTip(VNToolTip* tip, const QRect& anchor) {
    QRect place(QPoint(0, 0), tip->size());
    place.moveCenter(anchor.center());
    place.moveTop(anchor.top() + 4);
    tip->move(place.bottomLeft());
}

bool VNToolTiper::eventFilter(QObject* watched, QEvent* event) {
    if (enabled_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (tip_ && tip_->GetType() == VNToolTip::kDelayed && tip_->isVisible()) {
                    press_suppressed_ = true;
                    tip_->HideTip();
                }
                break;
            case QEvent::Enter:
                if (show_on_enter_) {
                    OnMove(static_cast<QEnterEvent*>(event)->position().toPoint());
                }
                break;
            case QEvent::MouseMove:
                // toPoint rounds halves away from zero.
                OnMove(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::FocusOut:
            case QEvent::Leave:
                OnLeave();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void VNToolTiper::OnMove(QPoint position) {
    QWidget* target = TargetWidget();
    if (!hit_test_(target, position)) {
        // A move reported outside the target (a drag out of it with a
        // button held) counts as leaving it.
        OnLeave();
        return;
    }
    VNToolTip* tip = Tip();
    if (press_suppressed_ || tip->isVisible()) {
        return;
    }
    tip->ShowTip();
    PlaceTip(tip, anchor_rect_(target));
}

void VNToolTiper::OnLeave() {
    if (tip_) {
        tip_->HideTip();
    }
    press_suppressed_ = false;
}

}  // namespace vynoa
