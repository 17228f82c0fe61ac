/*
 * Builds the consent form in code and lets it be accepted only while the box is ticked. The
 * constructor first has BuildForm create the widgets, because the set-up and the connections after
 * it use the member pointers that BuildForm fills. The box holds the only state: its toggled
 * signal repaints and enables the agree button, and the accept slot reads the box once more before
 * it ends the dialog. An event filter on the box turns a first plain Return into a tick, so that
 * agreeing by keyboard takes two presses.
 */
#include "view/home/UserAgreementDialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/Constants.h"
#include "view/common/DialogSetUp.h"
#include "view/home/DarkCardBody.h"

namespace vynoa {

namespace {

// BuildForm fixes the width but uses the height only as the starting size.
constexpr int kWidth = 360;
constexpr int kHeight = 216;

// "同意并继续": red once the box is ticked, grey until then.
QString PostStyle(const char* background) {
    // Setting a style sheet replaces the widget's previous one as a whole, so the text repeats
    // every property and only the colour varies: PostStyle("#FF3A3A") ends up with
    // "background-color: #FF3A3A;".
    return QStringLiteral(
               "color: #ffffff; font-size: 10px; border-radius: 4px; background-color: %1;"
               " padding-left: 20px; padding-right: 20px; padding-top: 5px; padding-bottom: 5px;")
        .arg(QLatin1String(background));
}

// Makes a push button look like a text link, which keeps the focus and key handling of a real
// button. The parent owns it, and the text must come in already translated.
QPushButton* LinkButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("color: #468BF7; font-size: 10px; border: none; padding: 0px;"));
    return button;
}

}  // namespace

UserAgreementDialog::UserAgreementDialog(QWidget* parent) : QDialog(parent) {
    BuildForm();
    setModal(true);
    // Opens on the box: Return ticks it, and once it is ticked Return agrees
    // ("同意并继续" is the default). The links open their documents only
    // when they have the focus.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)->Title(title_)->Default(post_bt_)->FirstFocus(agree_cb_);
    // The filter sees a key press before the box does. A check box leaves Return unhandled, so
    // without the filter the press would go on to the dialog and click the default button.
    agree_cb_->installEventFilter(this);
    connect(post_bt_, &QPushButton::clicked, this, &UserAgreementDialog::onBt1Click);
    connect(cancel_bt_, &QPushButton::clicked, this, &UserAgreementDialog::onBt2Click);
    connect(user_agreement_bt_, &QPushButton::clicked, this, &UserAgreementDialog::onAgreementClick);
    connect(privacy_policy_bt_, &QPushButton::clicked, this, &UserAgreementDialog::onPrivacyClick);
    // The toggled signal, unlike clicked, is also sent for the setChecked call in eventFilter, so
    // a tick made with Return updates the agree button too.
    connect(agree_cb_, &QCheckBox::toggled, this, &UserAgreementDialog::onCb1Check);
}

UserAgreementDialog::~UserAgreementDialog() = default;

void UserAgreementDialog::BuildForm() {
    setObjectName(QStringLiteral("vynoa__UserAgreementDialog"));
    setFixedWidth(kWidth);
    resize(kWidth, kHeight);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* title_bar = new QFrame(this);
    title_bar->setObjectName(QStringLiteral("frame_7"));
    title_bar->setFixedHeight(30);
    title_bar->setMinimumWidth(200);
    title_bar->setStyleSheet(QStringLiteral(
        "background-color: #1C1F22; border-top-left-radius: 4px; border-top-right-radius: 4px;"));
    auto* title_layout = new QHBoxLayout(title_bar);
    title_layout->setContentsMargins(17, 0, 0, 0);
    auto* title = new QLabel(tr("关于 Vynoa 3"), title_bar);
    title->setObjectName(QStringLiteral("label_5"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 12px;"));
    title_layout->addWidget(title);
    title_ = title;
    root->addWidget(title_bar);

    const DarkCardBody card = MakeDarkCardBody(QStringLiteral("widget"), this);
    QWidget* body = card.widget;
    QVBoxLayout* body_layout = card.layout;

    auto* content = new QWidget(body);
    content->setObjectName(QStringLiteral("widget_2"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setSpacing(30);
    content_layout->setContentsMargins(40, 0, 40, 0);
    auto* notice = new QLabel(tr("欢迎使用Vynoa 3！用户协议于2022年11月30日更新，请充分阅读并勾选同意后继续。"), content);
    notice->setObjectName(QStringLiteral("label_4"));
    // The label wraps at this width. With the two side margins of 40 it needs 216 + 80 = 296
    // pixels, which fits the form's 360.
    notice->setFixedWidth(216);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 10px;"));
    content_layout->addWidget(notice);

    auto* consent = new QWidget(content);
    consent->setObjectName(QStringLiteral("widget_7"));
    auto* consent_layout = new QHBoxLayout(consent);
    consent_layout->setSpacing(2);
    consent_layout->setContentsMargins(0, 0, 0, 0);
    agree_cb_ = new QCheckBox(tr("我已阅读并同意"), consent);
    agree_cb_->setObjectName(QStringLiteral("agree_cb"));
    // Qt reads eight hex digits with the alpha first: DB is 219 of 255, so the text is white at
    // about 86% opacity.
    agree_cb_->setStyleSheet(QStringLiteral(
        "QCheckBox { spacing: 17px; font-size: 10px; color: #DBFFFFFF; }"
        " QCheckBox::indicator { width: 16px; height: 16px; }"
        " QCheckBox::indicator:checked { image: url(:img/tips/cb_checked_openmusic); }"));
    consent_layout->addWidget(agree_cb_);
    user_agreement_bt_ = LinkButton(tr("用户协议"), "user_agreement_bt", consent);
    consent_layout->addWidget(user_agreement_bt_, 0, Qt::AlignLeft);
    auto* and_label = new QLabel(tr("和"), consent);
    and_label->setObjectName(QStringLiteral("label"));
    and_label->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 10px;"));
    consent_layout->addWidget(and_label);
    privacy_policy_bt_ = LinkButton(tr("隐私政策"), "privacy_policy_bt", consent);
    consent_layout->addWidget(privacy_policy_bt_, 0, Qt::AlignLeft);
    // Takes up the spare width at the end, so the links stay next to the words they belong to.
    consent_layout->addStretch();
    content_layout->addWidget(consent, 0, Qt::AlignLeft);
    body_layout->addWidget(content, 0, Qt::AlignCenter);

    auto* buttons = new QWidget(body);
    buttons->setObjectName(QStringLiteral("widget_3"));
    buttons->setMaximumHeight(60);
    auto* buttons_layout = new QHBoxLayout(buttons);
    buttons_layout->setSpacing(20);
    buttons_layout->setContentsMargins(0, 0, 20, 0);
    cancel_bt_ = new QPushButton(tr("不同意并退出"), buttons);
    cancel_bt_->setObjectName(QStringLiteral("cancel_bt"));
    cancel_bt_->setStyleSheet(QStringLiteral(
        "color: #ffffff; font-size: 10px; background-color: #282C30;"
        " padding-left: 20px; padding-right: 20px; padding-top: 5px; padding-bottom: 5px;"));
    buttons_layout->addWidget(cancel_bt_);
    post_bt_ = new QPushButton(tr("同意并继续"), buttons);
    post_bt_->setObjectName(QStringLiteral("post_bt"));
    // No toggled signal has been sent yet, so the colour for the unticked box has to be set here.
    post_bt_->setStyleSheet(PostStyle("#535659"));
    buttons_layout->addWidget(post_bt_);
    body_layout->addWidget(buttons, 0, Qt::AlignRight);
    root->addWidget(body);
}

// Acts only on the unticked box. Once it is ticked the condition fails, and Return travels on to
// the dialog's default button.
bool UserAgreementDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == agree_cb_ && event->type() == QEvent::KeyPress && !agree_cb_->isChecked()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, which is masked out here so that it
        // counts as plain. Ctrl+Return keeps its modifier and is left to the normal handling.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            agree_cb_->setChecked(true);
            // Consuming the event matters: setChecked has just enabled the agree button, and the
            // same press, if passed on, would click it and accept at once.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void UserAgreementDialog::onBt1Click() {
    if (agree_cb_->isChecked()) {
        accept();
    }
}

void UserAgreementDialog::onBt2Click() {
    reject();
}

void UserAgreementDialog::onAgreementClick() {
    // The dialog stays open and the tick is left as it was while the document is shown.
    QDesktopServices::openUrl(QUrl(URL_USER_AGREEMENT));
}

void UserAgreementDialog::onPrivacyClick() {
    QDesktopServices::openUrl(QUrl(URL_PRIVACY_POLICY));
}

void UserAgreementDialog::onCb1Check() {
    // Before the first tick the button is grey but enabled: a click on it
    // then does nothing (onBt1Click checks the box).
    const bool checked = agree_cb_->isChecked();
    post_bt_->setStyleSheet(PostStyle(checked ? "#FF3A3A" : "#535659"));
    post_bt_->setEnabled(checked);
}

}  // namespace vynoa
