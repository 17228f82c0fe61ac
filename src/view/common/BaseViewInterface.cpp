#include "view/common/BaseViewInterface.h"

#include <QWidget>

#include "view/common/ScreenUtil.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"

namespace vynoa {

namespace {

// The window a view speaks for: its own when it is a widget, else the one
// toasts go over.
QWidget* WindowOf(BaseViewInterface* view) {
    if (auto* widget = dynamic_cast<QWidget*>(view)) {
        return widget->window();
    }
    return ScreenUtil::GetInstance()->PlacementWindow();
}

}  // namespace

void BaseViewInterface::ShowToast(const QString& text, int kind) {
    VnToast::GetInstance()->ShowToast(kind, text);
}

void BaseViewInterface::ShowLoading() {
    if (VNLoading* overlay = VNLoading::Of(WindowOf(this))) {
        overlay->ShowLoading();
    }
}

void BaseViewInterface::HideLoading() {
    if (VNLoading* overlay = VNLoading::Find(WindowOf(this))) {
        overlay->HideLoading();
    }
}

}  // namespace vynoa
