/*
 * Shows a small rounded tip with a title and an optional text, either at once or through a delayed
 * fade, and hides it after a timeout or a click. Opacity travels one way: ShowTip starts the
 * animation, SetOpacity stores the value, and its signal feeds the graphics effect and asks for a
 * repaint. HideTip undoes all this, so the next ShowTip starts from a known state.
 */
#include "view/common/VNToolTip.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace vynoa {

VNToolTip::VNToolTip(int type, const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent),
      title_label_(new QLabel(this)),
      text_label_(new QLabel(this)),
      hide_timer_(new QTimer(this)),
      opacity_effect_(new QGraphicsOpacityEffect(this)),
      fade_animation_(new QPropertyAnimation(this, "opacity", this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAutoFillBackground(false);
    title_label_->setObjectName(QStringLiteral("titleLabel"));
    text_label_->setObjectName(QStringLiteral("textLabel"));
    hide_timer_->setObjectName(QStringLiteral("hideTimer"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);
    layout->addWidget(title_label_);
    layout->addWidget(text_label_);

    opacity_effect_->setOpacity(opacity_);
    setGraphicsEffect(opacity_effect_);

    // Invisible for the first five sixths of the eased time (about 1.1 s),
    // then quickly to full opacity at 1.8 s.
    fade_animation_->setEasingCurve(QEasingCurve::OutSine);
    fade_animation_->setDuration(1800);
    fade_animation_->setKeyValueAt(0, 0.0);
    fade_animation_->setKeyValueAt(5.0 / 6.0, 0.0);
    fade_animation_->setKeyValueAt(1, 1.0);

    hide_timer_->setSingleShot(true);
    hide_timer_->setInterval(10000);
    connect(hide_timer_, &QTimer::timeout, this, &VNToolTip::HideTip);

    connect(this, &VNToolTip::opacityChanged, opacity_effect_, &QGraphicsOpacityEffect::setOpacity);
    connect(this, &VNToolTip::opacityChanged, this, qOverload<>(&QWidget::update));

    SetType(type);
    SetTitle(title);
    SetText(text);
    hide();
}

// On a visible tip the colours change at once, but a fade already running goes on; ShowTip reads
// the type only when the tip is hidden.
void VNToolTip::SetType(int type) {
    type_ = type;
    if (type == kAtOnce) {
        title_label_->setStyleSheet(QStringLiteral("QLabel { color: #000013; }"));
        text_label_->setStyleSheet(QStringLiteral("QLabel { color: #39363f; }"));
    } else {
        title_label_->setStyleSheet(QStringLiteral("QLabel { color: #9087F6; }"));
        text_label_->setStyleSheet(QStringLiteral("QLabel { color: #808080; }"));
    }
}

void VNToolTip::SetTitle(const QString& title) {
    title_label_->setText(title);
}

void VNToolTip::SetText(const QString& text) {
    text_label_->setText(text);
    // A hidden label takes no room in the layout, so a tip without text shrinks to its title.
    text_label_->setVisible(!text.isEmpty());
}

void VNToolTip::SetOpacity(qreal value) {
    // The comparison is relative: against 0 only 0 itself counts as equal, so the first tiny step
    // of a fade still gets through.
    if (qFuzzyCompare(value, opacity_)) {
        return;
    }
    opacity_ = value;
    emit opacityChanged(value);
}

void VNToolTip::ShowTip() {
    if (!isVisible()) {
        if (type_ != kAtOnce) {
            // Set before show(), or the tip could flash at full opacity before the animation's
            // first step.
            SetOpacity(0);
            fade_animation_->start(QAbstractAnimation::KeepWhenStopped);
        }
        show();
    }
    // Runs for a visible tip too: a repeated call restarts the countdown without replaying the
    // fade.
    hide_timer_->start();
}

void VNToolTip::HideTip() {
    hide();
    // A fade left running would overwrite the full opacity set next, which a kAtOnce tip relies on
    // because ShowTip sets none for it.
    fade_animation_->stop();
    SetOpacity(1);
}

void VNToolTip::SetHideTime(int msec) {
    // If the countdown is running, it starts over with the new interval.
    hide_timer_->setInterval(msec);
}

void VNToolTip::mousePressEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    HideTip();
}

// The translucent window has no background of its own, so the box is drawn here, beneath the
// labels.
void VNToolTip::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#000013")), 1));
    painter.setBrush(QColor(QStringLiteral("#FFD4A9")));
    painter.drawRoundedRect(rect(), 2, 2, Qt::AbsoluteSize);
}

}  // namespace vynoa
