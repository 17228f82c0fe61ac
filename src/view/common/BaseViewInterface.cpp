#include "view/common/BaseViewInterface.h"

#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"

namespace vynoa {

void BaseViewInterface::ShowToast(const QString& text, int kind) {
    VnToast::GetInstance()->ShowToast(kind, text);
}

void BaseViewInterface::ShowLoading() {
    VNLoading::GetInstance()->ShowLoading();
}

void BaseViewInterface::HideLoading() {
    VNLoading::GetInstance()->HideLoading();
}

}  // namespace vynoa
