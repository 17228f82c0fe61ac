/*
 * Shows the state of an export as an icon and a line of text in a small window low on the screen.
 * SetState and SetProgress drive it, and both bring a hidden window back. The cancel label only
 * emits SnCancel; the window itself does not stop the export. After MarkCancelled, late messages
 * cannot reopen it until a new attempt announces kPreparing.
 */
#include "view/export/ExportAudioProgressDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "view/common/DialogSetUp.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/export/ExportAudioSettingViewInterface.h"

namespace vynoa {

namespace {

// The states, as the settings dialog's interface names them.
using Progress = ExportAudioSettingViewInterface;

// Indexed by state in SetState, so the order must follow the interface's state values.
const char* const kIcons[] = {":img/tips/export_audio1", ":img/tips/export_audio2", ":img/tips/export_audio3",
                              ":img/tips/export_audio4"};

}  // namespace

ExportAudioProgressDialog::ExportAudioProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExportAudioProgressDialog"));
    setWindowTitle(QStringLiteral("ExportAudioProgressDialog"));
    // No title bar and no default: Return, Space or a click on its "取消"
    // (which Tab reaches) stops the export, the close button hides it.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool);
    setWindowModality(Qt::WindowModal);
    resize(157, 40);
    // With the height fixed, adjustSize in ShowText changes only the width.
    setFixedHeight(40);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("widget"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("background-color:#282C30;\nborder-radius:4px;"));
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setSpacing(20);
    row->setContentsMargins(10, 10, 10, 10);

    icon_label_ = new QLabel(box);
    icon_label_->setObjectName(QStringLiteral("tips_icon_label"));
    icon_label_->setFixedSize(20, 20);
    icon_label_->setAlignment(Qt::AlignCenter);
    icon_label_->setStyleSheet(QStringLiteral("border:none;\nimage: url(:/img/tips/export_audio1);"));
    content_label_ = new QLabel(box);
    content_label_->setObjectName(QStringLiteral("tips_content_label"));
    content_label_->setStyleSheet(QStringLiteral("color:#dbffffff;\nfont-size:14px;\nborder:none;"));
    shut_down_label_ = new QLabel(QStringLiteral("取消"), box);
    shut_down_label_->setObjectName(QStringLiteral("shut_down_label"));
    KeyboardFocusStyle::MakeFramedTabStop(shut_down_label_, QStringLiteral("font-size:12px; color:#a3ffffff;"));
    shut_down_label_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse and key presses are caught in eventFilter.
    shut_down_label_->installEventFilter(this);
    close_button_ = new QPushButton(box);
    close_button_->setObjectName(QStringLiteral("close_bt"));
    close_button_->setFixedSize(20, 20);
    close_button_->setStyleSheet(QStringLiteral("border:none;\nimage: url(:/img/tips/close);"));
    close_button_->setAccessibleName(QStringLiteral("关闭"));
    row->addWidget(icon_label_);
    row->addWidget(content_label_);
    row->addWidget(shut_down_label_);
    row->addWidget(close_button_);

    // Hides without emitting SnCancel, so the export goes on; the next progress value shows the
    // window again.
    connect(close_button_, &QPushButton::clicked, this, &QWidget::hide);
}

QString ExportAudioProgressDialog::Text() const {
    return content_label_->text();
}

bool ExportAudioProgressDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == shut_down_label_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit SnCancel();
        return true;
    }
    if (watched == shut_down_label_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries the keypad modifier, so that one is masked out. Return
        // with Ctrl, Shift or Alt is not taken as a cancel.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            emit SnCancel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ExportAudioProgressDialog::MarkCancelled() {
    cancelled = true;
    hide();
}

void ExportAudioProgressDialog::SetProgress(int percent_value) {
    // Kept in every state, because the failure text also quotes it: a failure after 42 reports 42%
    // done.
    percent = percent_value;
    if (state_ == Progress::kExporting) {
        ShowText(TextFor(Progress::kExporting));
    }
    if (isHidden() && !cancelled) {
        show();
        Place();
    }
}

void ExportAudioProgressDialog::SetState(int state) {
    // A cancelled window stays hidden for whatever still arrives from the old attempt. Only
    // kPreparing, the start of a new one, lifts the flag.
    if (cancelled) {
        if (state != Progress::kPreparing) {
            hide();
            return;
        }
        cancelled = false;
    }
    if (state == Progress::kPreparing) {
        percent = 0;
    }
    state_ = state;
    // A finished export has nothing left to cancel.
    shut_down_label_->setVisible(state != Progress::kDone);
    // A value outside the known states falls back to the preparing icon, which keeps the index
    // inside kIcons; TextFor falls back the same way.
    const int index = state >= Progress::kPreparing && state <= Progress::kDone ? state : Progress::kPreparing;
    image = QImage(QString::fromLatin1(kIcons[index]));
    image.setDevicePixelRatio(devicePixelRatioF());
    // Drops the image set by the constructor's style sheet, so it is not drawn along with the
    // pixmap.
    icon_label_->setStyleSheet(QStringLiteral("border:none;"));
    // Scaled in device pixels to stay sharp: at a ratio of 2 the 20 by 20 label gets 40 by 40
    // pixels.
    icon_label_->setPixmap(QPixmap::fromImage(image).scaled(icon_label_->size() * devicePixelRatioF(),
                                                            Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ShowText(TextFor(state));
    if (isHidden()) {
        show();
    }
    // Placed after the text is set, since the text decides the width to centre.
    Place();
}

QString ExportAudioProgressDialog::TextFor(int state) const {
    switch (state) {
    case Progress::kExporting:
        return tr("正在导出（%1%）").arg(percent);
    case Progress::kFailed:
        return tr("导出失败（已完成%1%），请重试").arg(percent);
    case Progress::kDone:
        return QStringLiteral("导出完成");
    default:
        return QStringLiteral("正在准备导出......");
    }
}

void ExportAudioProgressDialog::ShowText(const QString& text) {
    content_label_->setText(text);
    content_label_->setAccessibleName(text);
    adjustSize();
}

void ExportAudioProgressDialog::Place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the window stays where it is.
    if (!screen) {
        return;
    }
    const QSize available = screen->availableSize();
    const QSize hint = sizeHint();
    // Centres the window at half the width and three quarters of the height. With 1920 by 1040
    // available and a hint of 200 by 40, x is 960 - 100 = 860 and y is 780 - 20 = 760.
    const float x = static_cast<float>(available.width()) * 0.5f - static_cast<float>(hint.width()) * 0.5f;
    const float y = static_cast<float>(available.height()) * 0.75f - static_cast<float>(hint.height()) * 0.5f;
    move(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace vynoa
