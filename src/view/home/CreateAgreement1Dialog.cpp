/*
 * Builds a small notice dialog in code and reports the user's answer. The constructor lays out the
 * form, hands the title strip and the button to DialogSetUp, then connects the button to onPost.
 * Closing through that button accepts the dialog, and a ticked checkbox additionally sends
 * haveShowClick; nothing is stored here, so the listener has to keep the choice.
 */
#include "view/home/CreateAgreement1Dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "view/common/DialogSetUp.h"
#include "view/home/DarkCardBody.h"

namespace vynoa {

CreateAgreement1Dialog::CreateAgreement1Dialog(QWidget* parent) : QDialog(parent) {
    // Has to run first: title_ and post_bt_ are null until BuildForm sets them, and both are used
    // right below.
    BuildForm();
    // The notice opens with the focus on "我已知悉", its default button:
    // Return acknowledges it.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)->Title(title_)->Default(post_bt_);
    connect(post_bt_, &QPushButton::clicked, this, &CreateAgreement1Dialog::onPost);
}

CreateAgreement1Dialog::~CreateAgreement1Dialog() = default;

void CreateAgreement1Dialog::BuildForm() {
    setObjectName(QStringLiteral("vynoa__CreateAgreement1Dialog"));
    setFixedSize(360, 260);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Vynoa 3"), this);
    title->setObjectName(QStringLiteral("label"));
    title->setFixedHeight(30);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral(
        "color: #ffffff; font-size: 12px; background-color: #1C1F22;"
        " border-top-left-radius: 4px; border-top-right-radius: 4px;"));
    root->addWidget(title);
    title_ = title;

    // The title strip takes 30 of the 260 px, so this panel gets the remaining 230.
    const DarkCardBody card = MakeDarkCardBody(QStringLiteral("widget"), this);
    QWidget* body = card.widget;
    QVBoxLayout* body_layout = card.layout;
    body_layout->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget(body);
    content->setObjectName(QStringLiteral("widget_2"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setSpacing(46);
    content_layout->setContentsMargins(40, 20, 40, 0);
    // The side margins of 40 leave 280 of the 360 px for the text, hence the word wrap.
    auto* notice = new QLabel(
        tr("请注意：您的实名注册手机号将被记录，仅当用户通过本软件歌声深度合成技术制作违法或不良内容时，本系统为履行如实记录及举报义务时所用，不会侵犯正常使用者隐私。根据法律规定，您的作品应当在显著位置标明其所使用的深度合成技术。"),
        content);
    notice->setObjectName(QStringLiteral("label_2"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("font-size: 12px; color: #ffffff;"));
    content_layout->addWidget(notice);
    not_show_cb_ = new QCheckBox(tr("下次不再提醒"), content);
    not_show_cb_->setObjectName(QStringLiteral("not_show_cb"));
    not_show_cb_->setStyleSheet(QStringLiteral(
        "QCheckBox { spacing: 17px; color: #dbffffff; font-size: 10px; }"
        " QCheckBox::indicator { width: 16px; height: 16px; }"
        " QCheckBox::indicator:checked { image: url(:img/tips/cb_checked_openmusic); }"));
    content_layout->addWidget(not_show_cb_);
    body_layout->addWidget(content);

    auto* buttons = new QWidget(body);
    buttons->setObjectName(QStringLiteral("widget_3"));
    // A fixed row height leaves the notice and checkbox the rest of the panel: 230 - 60 = 170 px.
    buttons->setFixedHeight(60);
    auto* buttons_layout = new QVBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 0, 20, 0);
    post_bt_ = new QPushButton(tr("我已知悉"), buttons);
    post_bt_->setObjectName(QStringLiteral("post_bt"));
    post_bt_->setFixedSize(60, 20);
    post_bt_->setStyleSheet(QStringLiteral(
        "font-size: 10px; color: #ffffff; background-color: #FF3A3A;"
        " border: 0.2px solid #1FFFFFFF; border-radius: 4px;"));
    // With the right margin of 20, the 60 px wide button spans x = 280 to 340.
    buttons_layout->addWidget(post_bt_, 0, Qt::AlignRight);
    body_layout->addWidget(buttons);
    root->addWidget(body);
}

void CreateAgreement1Dialog::onPost() {
    // Read before accept(): the dialog may be deleted once it has closed.
    const bool silence = not_show_cb_->isChecked();
    accept();
    // Sent only on acknowledgement: Escape never gets here, so a tick followed by Escape is
    // dropped. Under exec() the signal arrives before exec() returns.
    if (silence) {
        emit haveShowClick();
    }
}

}  // namespace vynoa
