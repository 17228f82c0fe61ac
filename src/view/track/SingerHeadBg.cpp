/*
 * Fills a track head's panel with the colour SingerHeadLabel gives for the selected flag;
 * SetSelected stores the flag and asks for a repaint.
 */
#include "view/track/SingerHeadBg.h"

#include <QPainter>

#include "view/track/SingerHeadLabel.h"

namespace vynoa {

SingerHeadBg::SingerHeadBg(QWidget* parent) : QWidget(parent) {}

void SingerHeadBg::SetSelected(bool on) {
    selected = on;
    update();
}

void SingerHeadBg::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), SingerHeadLabel::BackgroundColor(selected));
}

}  // namespace vynoa
