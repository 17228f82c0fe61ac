#include "view/create/FeedbackDialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include "common/Constants.h"
#include "ui_FeedbackDialog.h"
#include "view/common/DialogSetUp.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/VnToast.h"

namespace vynoa {

FeedbackDialog::FeedbackDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::FeedbackDialog>()) {
    ui_->setupUi(this);
    // It only shows something: Return closes it, as the close button does;
    // it opens with the focus on its body, Tab going on to the form's link.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->label_5)
        ->Close(ui_->close_bt)
        ->Default(ui_->close_bt);

    // The number shown is the number copied: both come from one constant.
    ui_->label_2->setText(QStringLiteral("<p>%1</p><p>%2%3</p>")
                              .arg(tr("如果在使用过程中遇到问题，您可以加入本群和我们沟通"),
                                   tr("Vynoa 3 公测群: "), FEEDBACK_GROUP_NUMBER.toHtmlEscaped()));

    ui_->form_label->installEventFilter(this);
    ui_->label_2->installEventFilter(this);
    // The link: Tab reaches it, showing the keyboard's focus frame; Return,
    // Enter or Space then opens the form.
    KeyboardFocusStyle::MakeFramedTabStop(ui_->form_label, QStringLiteral("color: #55BEF0; font-size: 10px;"));
}

FeedbackDialog::~FeedbackDialog() = default;

void FeedbackDialog::OpenFeedbackForm() {
    QDesktopServices::openUrl(QUrl(URL_FEEDBACK_SHEET));
}

bool FeedbackDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->form_label) {
            OpenFeedbackForm();
            return true;
        }
        if (watched == ui_->label_2) {
            QGuiApplication::clipboard()->setText(FEEDBACK_GROUP_NUMBER, QClipboard::Clipboard);
            // Asked for on every press; the toast drops a text it still shows.
            VnToast::GetInstance()->ShowToast(VnToast::kSuccess, tr("复制号码成功"));
            return true;
        }
    }
    if (watched == ui_->form_label && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            OpenFeedbackForm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vynoa
