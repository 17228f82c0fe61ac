#include "view/home/HomeLoadingGate.h"

#include <QEvent>

#include "view/common/VNLoading.h"

namespace vynoa {

HomeLoadingGate* HomeLoadingGate::Instance() {
    // Lives as long as the process, like the overlay.
    static HomeLoadingGate* instance = new HomeLoadingGate;
    return instance;
}

void HomeLoadingGate::Show(QWidget* view) {
    HomeLoadingGate* gate = Instance();
    QWidget* window = view ? view->window() : nullptr;
    if (!window || window->isVisible()) {
        gate->Release();
        if (window) {
            VNLoading::Of(window)->ShowLoading();
        }
        return;
    }
    if (gate->waiting_for_ == window) {
        return;
    }
    gate->Release();
    gate->waiting_for_ = window;
    window->installEventFilter(gate);
}

void HomeLoadingGate::Hide(QWidget* view) {
    Instance()->Release();
    if (VNLoading* overlay = VNLoading::Find(view)) {
        overlay->HideLoading();
    }
}

bool HomeLoadingGate::IsWaiting() {
    return !Instance()->waiting_for_.isNull();
}

void HomeLoadingGate::Release() {
    if (waiting_for_) {
        waiting_for_->removeEventFilter(this);
    }
    waiting_for_ = nullptr;
}

void HomeLoadingGate::ShowNow() {
    // Hidden again, deleted or no longer waited for: nothing to show.
    if (!waiting_for_ || !waiting_for_->isVisible()) {
        return;
    }
    QWidget* window = waiting_for_;
    Release();
    VNLoading::Of(window)->ShowLoading();
}

bool HomeLoadingGate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == waiting_for_ && event->type() == QEvent::Show) {
        // The show event comes before the window itself goes to the screen:
        // the overlay follows on the next turn of the event loop.
        QMetaObject::invokeMethod(this, &HomeLoadingGate::ShowNow, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vynoa
