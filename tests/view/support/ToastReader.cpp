#include "view/support/ToastReader.h"

#include <QLabel>
#include <QPushButton>

#include "view/common/VnToast.h"

namespace vynoa::test {

QString ShownToast() {
    VnToast* toast = VnToast::GetInstance();
    if (!toast->IsShowing()) {
        return QString();
    }
    const auto* label = toast->findChild<QLabel*>(QStringLiteral("content_text"));
    return label ? label->text() : QString();
}

void ClearToasts() {
    VnToast* toast = VnToast::GetInstance();
    auto* close = toast->findChild<QPushButton*>(QStringLiteral("close_bt"));
    // Each click ends the toast on screen and shows the next one waiting.
    while (close && toast->IsShowing()) {
        close->click();
    }
}

}  // namespace vynoa::test
