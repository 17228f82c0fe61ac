/*
 * Paints the label itself instead of calling QLabel's painting: clip to a circle, draw the pixmap
 * scaled into it, then the outline.
 */
#include "view/common/AvatarIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace vynoa {

AvatarIcon::AvatarIcon(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags) {}

void AvatarIcon::SetBorderColor(const QColor& color) {
    border_color_ = color;
    update();
}

void AvatarIcon::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 40 by 40 with an inset of 1 this is a 38 by 38 square at (1, 1); unequal sides give an
    // ellipse.
    const QRect circle(inset_, inset_, width() - 2 * inset_, height() - 2 * inset_);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    const QPixmap shown = pixmap();
    if (!shown.isNull()) {
        painter.drawPixmap(circle, shown);
    }
    painter.setPen(border_color_);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

}  // namespace vynoa
