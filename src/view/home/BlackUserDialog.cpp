/*
 * Shows a notice that the user's account has been suspended, with a QR code for getting in touch.
 * The constructor builds the whole form in code and leaves window behaviour, such as title, close
 * button and default button, to DialogSetUp. The dialog takes no input and reports nothing but
 * being closed.
 */
#include "view/home/BlackUserDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "view/common/DialogSetUp.h"

namespace vynoa {

namespace {

constexpr int kWidth = 400;
// The height is the sum of the fixed parts: 30 px header, 271 px message area and the 60 px left
// for the button strip. Changing one of them changes what remains for the strip.
constexpr int kHeight = 361;
constexpr int kQrSide = 90;

}  // namespace

BlackUserDialog::BlackUserDialog(QWidget* parent) : QDialog(parent) {
    BuildForm();
}

BlackUserDialog::~BlackUserDialog() = default;

void BlackUserDialog::BuildForm() {
    setObjectName(QStringLiteral("vynoa__BlackUserDialog"));
    resize(kWidth, kHeight);
    // Only the height is fixed; resize() above merely sets the starting width.
    setFixedHeight(kHeight);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("widget"));
    header->setFixedHeight(30);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral(
        "#widget { background-color: #1C1F22; border-top-left-radius: 4px; border-top-right-radius: 4px; }"));
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(16, 0, 0, 0);
    header_layout->setSpacing(0);
    auto* close_bt = new QPushButton(header);
    close_bt->setObjectName(QStringLiteral("close_bt"));
    // Its click is not connected here; the button is handed to DialogSetUp at the end of this
    // method.
    header_layout->addWidget(close_bt);
    auto* title = new QLabel(tr("账号已关闭"), header);
    title->setObjectName(QStringLiteral("label_2"));
    title->setAlignment(Qt::AlignCenter);
    // The right padding makes up for the margin and close button on the left, so the title looks
    // centred in the window and not just in the space beside the button.
    title->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 12px; padding-right: 27px;"));
    header_layout->addWidget(title);
    root->addWidget(header);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget_2"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral(
        "#widget_2 { background-color: #24282C; border-bottom-left-radius: 4px; border-bottom-right-radius: 4px; }"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);

    auto* message = new QWidget(body);
    message->setObjectName(QStringLiteral("widget_3"));
    message->setFixedHeight(271);
    auto* message_layout = new QVBoxLayout(message);
    message_layout->setSpacing(14);
    // Of the 271 px, 40 go to the margins, 28 to the two gaps and 90 to the QR code, which leaves
    // 113 px for both texts. A longer notice has to fit into that.
    message_layout->setContentsMargins(40, 20, 40, 20);
    auto* notice = new QLabel(
        tr("您好，\n\nVynoa一直致力于为我们的用户提供优质服务与体验。我们发现您的账号存在异常。为此，我们暂停了您的账户使用。\n\n敬上，\n             Vynoa 3 开发组"),
        message);
    notice->setObjectName(QStringLiteral("label"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: #9C9EA0; font-size: 10px;"));
    message_layout->addWidget(notice);
    auto* hint = new QLabel(tr("如需疑问，请扫描下方二维码联系我们解决，感谢！"), message);
    hint->setObjectName(QStringLiteral("label_3"));
    hint->setStyleSheet(QStringLiteral("color: #6F7274; font-size: 10px; margin-left: 16px;"));
    message_layout->addWidget(hint, 0, Qt::AlignTop);
    auto* qr = new QLabel(message);
    qr->setObjectName(QStringLiteral("label_4"));
    qr->setFixedSize(kQrSide, kQrSide);
    // Scales the picture to the 90 px square whatever its own size; it should be square itself, as
    // the label does not keep proportions.
    qr->setScaledContents(true);
    qr->setPixmap(QPixmap(QStringLiteral(":/img/tips/contact_we_qr")));
    message_layout->addWidget(qr, 0, Qt::AlignTop | Qt::AlignHCenter);
    body_layout->addWidget(message);

    auto* buttons = new QWidget(body);
    buttons->setObjectName(QStringLiteral("widget_4"));
    auto* buttons_layout = new QVBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 0, 20, 0);
    buttons_layout->setSpacing(0);
    auto* post_bt = new QPushButton(tr("确定"), buttons);
    post_bt->setObjectName(QStringLiteral("post_bt"));
    post_bt->setFixedSize(60, 22);
    post_bt->setStyleSheet(QStringLiteral(
        "background-color: #FF3A3A; color: #ffffff; font-size: 10px; border-radius: 4px;"));
    buttons_layout->addWidget(post_bt, 0, Qt::AlignRight);
    body_layout->addWidget(buttons);
    root->addWidget(body);

    connect(post_bt, &QPushButton::clicked, this, &BlackUserDialog::onPost);
    // The server's notice, not an answer to a click.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)->Title(title)->Close(close_bt)->Default(post_bt)->OpensUnasked();
}

void BlackUserDialog::onPost() {
    // Closes with the Accepted result and does nothing else.
    accept();
}

}  // namespace vynoa
