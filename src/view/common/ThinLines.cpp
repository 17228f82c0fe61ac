/*
 * Cuts solid fills into bands of rows and draws a dashed row as one textured fill. Dashed hands
 * over to Fill when there is no gap, and puts back the brush origin it changes.
 */
#include "view/common/ThinLines.h"

#include <QBrush>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace vynoa {

void ThinLines::Fill(QPainter& painter, const QRect& rect, const QColor& color) {
    if (rect.isEmpty()) {
        return;
    }
    for (int top = rect.top(); top <= rect.bottom(); top += kRowsPerFill) {
        // QRect's bottom is inclusive, hence the + 1. The last band takes what is left: 150 rows
        // go as 64, 64 and 22.
        const int rows = std::min(kRowsPerFill, rect.bottom() + 1 - top);
        painter.fillRect(QRect(rect.left(), top, rect.width(), rows), color);
    }
}

void ThinLines::Dashed(QPainter& painter, int y, int x0, int x1, int on, int off, const QColor& color) {
    if (x1 <= x0 || on <= 0) {
        return;
    }
    if (off <= 0) {
        Fill(painter, QRect(x0, y, x1 - x0, 1), color);
        return;
    }
    // One period as a texture: the whole row is one span of one fill.
    QImage period(on + off, 1, QImage::Format_ARGB32_Premultiplied);
    period.fill(Qt::transparent);
    const QRgb pixel = qPremultiply(color.rgba());
    for (int x = 0; x < on; ++x) {
        period.setPixel(x, 0, pixel);
    }
    const QPoint origin = painter.brushOrigin();
    // Ties the pattern to x 0 instead of x0: with 4 on, 2 off and x0 = 5, the first pixel is a
    // gap.
    painter.setBrushOrigin(0, 0);
    painter.fillRect(QRect(x0, y, x1 - x0, 1), QBrush(period));
    painter.setBrushOrigin(origin);
}

}  // namespace vynoa
