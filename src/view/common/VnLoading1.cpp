#include "view/common/VnLoading1.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vynoa {

VnLoading1::VnLoading1(QWidget* parent) : QWidget(parent) {
    connect(&timer_, &QTimer::timeout, this, &VnLoading1::refresh);
    timer_.start(2);
}

void VnLoading1::refresh() {
    angle_ = angle_ == 359 ? 0 : angle_ + 1;
    update();
}

void VnLoading1::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const int w = width();
    const int h = height();
    const int side = std::min(w, h);

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The drawing lives in a 200 x 200 box centred on the widget.
    painter.translate(w / 2, h / 2);
    painter.scale(side / 200.0, side / 200.0);

    QConicalGradient gradient(0, 0, 0);
    gradient.setColorAt(0, QColor(QStringLiteral("#C4C4C4")));
    gradient.setColorAt(1, QColor(QStringLiteral("#FFFFFFFF")));

    // Three quarters of a disc of radius 40 minus the disc of radius 30.
    QPainterPath outer;
    outer.moveTo(0, 0);
    outer.arcTo(QRectF(-40, -40, 80, 80), 0, 270);
    QPainterPath inner;
    inner.addEllipse(QRectF(-30, -30, 60, 60));
    const QPainterPath ring = outer.subtracted(inner);

    painter.setPen(Qt::NoPen);
    painter.rotate(angle_);
    painter.fillPath(ring, QBrush(gradient));
}

}  // namespace vynoa
