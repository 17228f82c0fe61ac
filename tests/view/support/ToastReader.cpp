/*
 * Reads and drives the process-wide toast through child widgets found by object name: the text
 * label, the icon label and the close button. The readers report only while the toast says it is
 * showing, so a text left in its label does not count. Closing clicks the toast's own button.
 */
#include "view/support/ToastReader.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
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

int ShownToastKind() {
    VnToast* toast = VnToast::GetInstance();
    const auto* icon = toast->findChild<QLabel*>(QStringLiteral("tips_img"));
    if (!toast->IsShowing() || !icon) {
        return -1;
    }
    // The toast draws each kind's icon at the label's size for its screen.
    const QImage shown = icon->pixmap().toImage();
    // The kind is worked out from pixels: each resource is rendered at the label's size and device
    // pixel ratio, as another size could not compare equal. An icon that matches none gives -1.
    const struct {
        const char* path;
        int kind;
    } icons[] = {{":/img/tips/info", VnToast::kInfo}, {":/img/tips/right", VnToast::kSuccess},
                 {":/img/tips/error", VnToast::kError}};
    for (const auto& entry : icons) {
        const QPixmap reference =
            QIcon(QLatin1String(entry.path)).pixmap(icon->size(), toast->devicePixelRatioF());
        // Two null images compare equal, so without this check a label with no pixmap would match
        // a resource that failed to load.
        if (!shown.isNull() && shown == reference.toImage()) {
            return entry.kind;
        }
    }
    return -1;
}

void CloseShownToast() {
    VnToast* toast = VnToast::GetInstance();
    auto* close = toast->findChild<QPushButton*>(QStringLiteral("close_bt"));
    if (close && toast->IsShowing()) {
        close->click();
    }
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
