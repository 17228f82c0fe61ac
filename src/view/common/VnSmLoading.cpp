/*
 * Draws a ring with a light half-arc and keeps two separate states: whether the arc turns and
 * whether the switch is on. The animation feeds OnAnimationValue, which turns each value into the
 * start angle that paintEvent reads. The switch gates only StartAnimation and the red ground, so
 * flipping it leaves a running animation alone.
 */
#include "view/common/VnSmLoading.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace vynoa {

VnSmLoading::VnSmLoading(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    animation_->setDuration(1000);
    animation_->setStartValue(360);
    animation_->setEndValue(0);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, &VnSmLoading::OnAnimationValue);

    setAttribute(Qt::WA_MouseTracking);
    setStyleSheet(QStringLiteral("QToolTip{background-color:white}"));
}

void VnSmLoading::StartAnimation() {
    if (loading_enabled_) {
        // The animation has to outlive a stop, because the same object is started again later
        // through animation_.
        animation_->start(QAbstractAnimation::KeepWhenStopped);
    }
}

void VnSmLoading::StopAnimation() {
    animation_->stop();
}

bool VnSmLoading::IsAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void VnSmLoading::SetLoadingEnabled(bool on) {
    loading_enabled_ = on;
    setToolTip(on ? tr("关闭合成渲染loading...") : tr("开启合成渲染loading..."));
    setAccessibleDescription(toolTip());
    update();
}

void VnSmLoading::OnAnimationValue(const QVariant& value) {
    // The values fall from 360 to 0, so the arc turns clockwise on screen.
    const int v = value.toInt();
    // Shifts by a quarter turn within 1 to 360: 360 gives 270, 91 gives 1, 90 gives 360 and 0
    // gives 270, so one loop joins the next without a jump.
    start_angle_ = v <= 90 ? v + 270 : v - 90;
    repaint();
}

void VnSmLoading::mouseReleaseEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    SetLoadingEnabled(!loading_enabled_);
}

void VnSmLoading::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    // The widget is used square: x serves as both coordinates.
    const int x = (width() - 12) / 2;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (loading_enabled_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QStringLiteral("#FF3A3A")));
        painter.drawRect(0, 0, width(), height());
    }
    QPen pen(QColor(QStringLiteral("#535659")), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(x, x, 12, 12);
    pen.setColor(QColor(QStringLiteral("#EAEAEA")));
    painter.setPen(pen);
    // drawArc counts in sixteenths of a degree: the span of 180 becomes 2880.
    painter.drawArc(QRectF(x, x, 12.0, 12.0), start_angle_ * 16, span_angle_ * 16);
}

}  // namespace vynoa
