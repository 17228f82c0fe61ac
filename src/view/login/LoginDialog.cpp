/*
 * Builds the scan-to-login window in two stages and draws in it what its presenter reports. The
 * constructor lays out the fixed form and wires the presenter; InitView then fills the empty code
 * area with the code image and a dimming overlay, and InitConnect starts the login. From there
 * control comes back through the view interface: ShowQRCode encodes a text and paints it,
 * SetQRCodeState picks the overlay parts and the status line, and OnQRLoginSuccess ends the
 * dialog. InitView has to run before InitConnect, since without its widgets ShowQRCode returns
 * false and SetQRCodeState does nothing.
 */
#include "view/login/LoginDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <string>
#include <vector>

#include <qrcodegen.hpp>

#include "view/common/CardLayout.h"
#include "view/common/DialogSetUp.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/VnLoading1.h"
#include "view/login/LoginDialogPresenter.h"

namespace vynoa {

namespace {

// The code label has a white border of 4 pixels on each side: 108 - 2 * 4 leaves the 100 the image
// is scaled to. Changing one size means changing the other, or the border in InitView.
constexpr int kQrAreaSize = 108;
constexpr int kQrImageSize = 100;
// A fixed mask pattern spares the encoder its own choice; qrcodegen takes 0 to 7 here, and -1
// would make it choose.
constexpr int kQrMask = 2;

// The parent owns the label, so callers can hand it straight to a layout and keep no pointer.
QLabel* MakeLabel(const QString& name, const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// InitSn connects the hub's replies to slots that call back into this view, so the form is built
// before it. It sends no request: the login waits for InitConnect. A null hub is passed on as it
// is, and the presenter replaces it with the shared instance.
LoginDialog::LoginDialog(QWidget* parent, ModelProvider* hub) : QDialog(parent) {
    BuildForm();
    presenter_ = new LoginDialogPresenter(this, hub, this);
    presenter_->InitSn();
}

// Deleting a child QObject also takes it out of its parent's list, so the base destructor does not
// delete the presenter a second time.
LoginDialog::~LoginDialog() {
    // The presenter holds a pointer to this view: it goes first, while the
    // view is still whole, not among the children QObject deletes later.
    delete presenter_;
    presenter_ = nullptr;
}

// The heights add up: 256 less the 30 of the title leaves 226 for the body; its margins take 42,
// the two gaps 40 and the code area 108, so 36 pixels remain for the two text lines. A taller row
// or another one needs a larger fixed size.
void LoginDialog::BuildForm() {
    setFixedSize(360, 256);
    auto* root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);

    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("title_widget"));
    title->setFixedHeight(30);
    title->setAttribute(Qt::WA_StyledBackground);
    title->setStyleSheet(QStringLiteral(
        "background-color:#1C1F22;\nborder-top-left-radius:4px;\nborder-top-right-radius:4px;"));
    auto* title_layout = new QHBoxLayout(title);
    title_layout->setSpacing(0);
    title_layout->setContentsMargins(16, 0, 0, 0);
    close_bt_ = new QPushButton(title);
    close_bt_->setObjectName(QStringLiteral("close_bt"));
    title_layout->addWidget(close_bt_);
    QLabel* caption = MakeLabel(QStringLiteral("label_2"), QStringLiteral("扫码登录"),
                                QStringLiteral("font-size:12px;\ncolor:white;\npadding-right:10px;"), title);
    title_layout->addWidget(caption, 1, Qt::AlignCenter);
    root->addWidget(title);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body_widget"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral(
        "background-color:#24282C;\nborder-bottom-left-radius:4px;\nborder-bottom-right-radius:4px;"));
    auto* parent_layout = new QVBoxLayout(body);
    parent_layout->setObjectName(QStringLiteral("parent_layout"));
    parent_layout->setSpacing(20);
    parent_layout->setContentsMargins(0, 21, 0, 21);

    const QString tip_style = QStringLiteral("color:#BCBEBF;\nfont-size:10px;");
    auto* tip_row = new QHBoxLayout;
    tip_row->setSpacing(5);
    // Equal stretches at both ends keep the three labels centred as one sentence; the app name is
    // a label of its own so that it can have its own colour.
    tip_row->addStretch(1);
    tip_row->addWidget(MakeLabel(QStringLiteral("label"), QStringLiteral("请使用"), tip_style, body));
    tip_row->addWidget(MakeLabel(QStringLiteral("tip_lb_"), QStringLiteral("Vynoa 3 APP"),
                                 QStringLiteral("color:#4DADDA;\nfont-size:10px;"), body));
    tip_row->addWidget(MakeLabel(QStringLiteral("label_4"), QStringLiteral("扫码登录"), tip_style, body));
    tip_row->addStretch(1);
    parent_layout->addLayout(tip_row);

    auto* qr_row = new QHBoxLayout;
    qr_row->addStretch(1);
    auto* qr_area = new QWidget(body);
    qr_area->setObjectName(QStringLiteral("qr_area"));
    qr_area->setFixedSize(kQrAreaSize, kQrAreaSize);
    // Left empty until InitView, which finds the code area again through this layout's
    // parentWidget().
    qr_layout_ = new QHBoxLayout(qr_area);
    qr_layout_->setObjectName(QStringLiteral("qr_layout_"));
    qr_layout_->setSpacing(0);
    qr_layout_->setContentsMargins(0, 0, 0, 0);
    qr_row->addWidget(qr_area);
    qr_row->addStretch(1);
    parent_layout->addLayout(qr_row);

    tips_lb_ = MakeLabel(QStringLiteral("tips_lb_"), QStringLiteral("二维码加载中"),
                         QStringLiteral("font-size:10px;\ncolor:white;"), body);
    tips_lb_->setAlignment(Qt::AlignCenter);
    parent_layout->addWidget(tips_lb_, 0, Qt::AlignHCenter);
    root->addWidget(body);
    // It only shows the code: Return closes it, as the close button does.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)->Title(caption)->Close(close_bt_)->Default(close_bt_);
}

// The timer stops before the base call, so a closing dialog sends no further query. The check
// covers the time before the constructor has set the presenter.
void LoginDialog::reject() {
    if (presenter_) {
        presenter_->StopQueryTimer();
    }
    QDialog::reject();
}

// Builds the code area once: a later call finds qr_label_ set and leaves the widgets, and the
// state they show, as they are.
void LoginDialog::InitView() {
    if (qr_label_) {
        return;
    }
    QWidget* area = qr_layout_->parentWidget();
    auto* cards = new CardLayout;
    cards->setSpacing(0);
    cards->setContentsMargins(0, 0, 0, 0);
    qr_layout_->addLayout(cards);

    qr_label_ = new QLabel(area);
    qr_label_->setObjectName(QStringLiteral("qr_label_"));
    qr_label_->setAlignment(Qt::AlignCenter);
    qr_label_->setStyleSheet(QStringLiteral("border:4px solid white;"));
    const qreal ratio = devicePixelRatioF();
    QPixmap fade(QStringLiteral(":/img/tips/fade_qr_code"));
    if (!fade.isNull()) {
        // Scaled in device pixels and then tagged with the ratio: at a ratio of 2 the picture is
        // fitted into 216 pixels and still laid out within 108, so it stays sharp on a dense
        // screen.
        fade = fade.scaled(QSize(kQrAreaSize, kQrAreaSize) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        fade.setDevicePixelRatio(ratio);
        qr_label_->setPixmap(fade);
    }
    cards->addWidget(qr_label_);

    // Created after the code label, so as a later sibling it starts above it. The colour has its
    // alpha first: hex 99 is 153 of 255, a 60 percent black that leaves the picture below dimly
    // visible.
    overlay_ = new QWidget(area);
    overlay_->setObjectName(QStringLiteral("overlay_widget_"));
    overlay_->setFixedSize(kQrAreaSize, kQrAreaSize);
    overlay_->setAutoFillBackground(true);
    overlay_->setAttribute(Qt::WA_StyledBackground);
    overlay_->setStyleSheet(QStringLiteral("background-color:#99000000"));
    auto* overlay_layout = new QVBoxLayout(overlay_);
    overlay_layout->setSpacing(0);
    overlay_layout->setContentsMargins(0, 0, 0, 0);
    overlay_layout->setAlignment(Qt::AlignCenter);
    refresh_label_ = new QLabel(overlay_);
    refresh_label_->setObjectName(QStringLiteral("refresh_label_"));
    refresh_label_->setFixedSize(40, 40);
    // Tab reaches it while it shows (Return or Space then refreshes), with
    // the keyboard's focus frame round the picture, drawn inside it.
    refresh_label_->setScaledContents(true);
    KeyboardFocusStyle::MakeFramedTabStop(refresh_label_, QStringLiteral("background:#00000000;"));
    refresh_label_->setPixmap(QIcon(QStringLiteral(":/img/tips/refresh_static")).pixmap(QSize(40, 40)));
    refresh_label_->setAccessibleName(QStringLiteral("刷新"));
    refresh_label_->hide();
    overlay_layout->addWidget(refresh_label_, 0, Qt::AlignCenter);
    loading_ = new VnLoading1(overlay_);
    loading_->setObjectName(QStringLiteral("loading_"));
    loading_->setFixedSize(80, 80);
    overlay_layout->addWidget(loading_, 0, Qt::AlignCenter);
    cards->addWidget(overlay_);

    // A QLabel has no click signal, so presses and keys on it are picked up in eventFilter.
    refresh_label_->installEventFilter(this);
}

void LoginDialog::InitConnect() {
    presenter_->InitData();
}

// Turns a left press, or a plain Return, Enter or Space, on the refresh picture into a new login
// round. Both branches require the label to be enabled: the first press puts the view into the
// loading state, which disables it, so a quick second press starts no second request.
bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == refresh_label_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && refresh_label_->isEnabled()) {
        InitConnect();
        return true;
    }
    if (watched == refresh_label_ && event->type() == QEvent::KeyPress && refresh_label_->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The numeric keypad's Enter arrives with KeypadModifier set, so that bit is masked out;
        // with Shift or Ctrl held the key falls through to the base class.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            InitConnect();
            // Consumed here: a QLabel leaves Return unhandled, and it would go on to the dialog,
            // whose default button closes it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The loading state shows the overlay with loading_, failed and expired show it with the refresh
// picture, and the shown state hides it and clears the status line. An unknown value leaves a bare
// overlay with no text.
void LoginDialog::SetQRCodeState(int state) {
    if (!overlay_) {
        return;  // InitView builds the code area
    }
    const bool offers_refresh = state == LoginDialogContract::kQrFailed || state == LoginDialogContract::kQrExpired;
    overlay_->setVisible(state != LoginDialogContract::kQrShown);
    loading_->setVisible(state == LoginDialogContract::kQrLoading);
    refresh_label_->setVisible(offers_refresh);
    refresh_label_->setEnabled(offers_refresh);
    switch (state) {
        case LoginDialogContract::kQrLoading:
            tips_lb_->setText(QStringLiteral("二维码加载中"));
            break;
        case LoginDialogContract::kQrFailed:
            tips_lb_->setText(QStringLiteral("获取二维码失败，请轻触刷新后重试"));
            break;
        case LoginDialogContract::kQrExpired:
            tips_lb_->setText(QStringLiteral("二维码已失效，请轻触刷新后重试"));
            break;
        default:
            tips_lb_->clear();
            break;
    }
}

// The side of the image follows from the version, 17 + 4 * version: 37 pixels for version 5, 177
// for version 40. ShowQRCode does the scaling.
QImage LoginDialog::EncodeQrImage(const QString& text) {
    try {
        const std::string latin1 = text.toLatin1().toStdString();
        // Byte mode holds any byte, NUL included; the library picks a denser
        // mode when the whole text allows it.
        std::vector<qrcodegen::QrSegment> segments;
        // makeSegments takes a C string and would end at the first NUL, encoding only the "a" of
        // "a", NUL, "b". Such a text goes in as bytes with their count instead.
        if (latin1.find('\0') == std::string::npos) {
            segments = qrcodegen::QrSegment::makeSegments(latin1.c_str());
        } else {
            segments.push_back(qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(latin1.begin(), latin1.end())));
        }
        // The last argument keeps the library from raising the correction level by itself. A text
        // that does not fit makes this call throw, which the handler below turns into a null
        // image.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            segments, qrcodegen::QrCode::Ecc::HIGH, kMinVersion, kMaxVersion, kQrMask, false);
        const int size = code.getSize();
        QImage image(size, size, QImage::Format_RGB888);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                image.setPixel(x, y, code.getModule(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
            }
        }
        return image;
    } catch (const std::exception&) {
        return QImage();  // too long for version 40, or the encoder refused it
    }
}

bool LoginDialog::ShowQRCode(const QString& text) {
    const QImage image = EncodeQrImage(text);
    if (image.isNull() || !qr_label_) {
        return false;
    }
    // Scaling without smoothing keeps hard black and white edges, with no grey between modules: 37
    // modules over 100 pixels come out 2 or 3 pixels wide.
    qr_label_->setPixmap(QPixmap::fromImage(
        image.scaled(kQrImageSize, kQrImageSize, Qt::KeepAspectRatio, Qt::FastTransformation)));
    return true;
}

// accept() does not pass through reject(), so the timer is stopped here as well; a tick could
// otherwise still send a query before the dialog is deleted.
void LoginDialog::OnQRLoginSuccess() {
    presenter_->StopQueryTimer();
    accept();
}

}  // namespace vynoa
