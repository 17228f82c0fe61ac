#pragma once
// Drawing at pixel sizes in the piano roll's scene. The view scales the
// scene's rows to the key height (PianoScaleYAxis); what has a size of its
// own (a text, a mark, a handle, a button) keeps it at every key height.
// From a scene point, the painter draws in screen pixels until the guard
// goes:
//
//     const PixelSpace pixels(painter, anchor, axis->PixelsToSceneY(1.0));
//     painter->drawText(QPointF(0, -10), text);  // 10 px above the anchor
//
// Lines keep their width with a cosmetic pen (CosmeticPen).

#include <QPainter>
#include <QPen>
#include <QPointF>

namespace vynoa {

class PixelSpace {
public:
    // `scene_y_per_pixel`: the scene height of a screen pixel.
    PixelSpace(QPainter* painter, QPointF anchor, double scene_y_per_pixel) : painter(painter) {
        painter->save();
        painter->translate(anchor);
        painter->scale(1.0, scene_y_per_pixel);
    }
    ~PixelSpace() { painter->restore(); }
    PixelSpace(const PixelSpace&) = delete;
    PixelSpace& operator=(const PixelSpace&) = delete;

private:
    QPainter* painter;
};

// A pen `width` screen pixels wide whatever the view's scale.
inline QPen CosmeticPen(const QBrush& brush, double width, Qt::PenStyle style = Qt::SolidLine,
                        Qt::PenCapStyle cap = Qt::SquareCap, Qt::PenJoinStyle join = Qt::BevelJoin) {
    QPen pen(brush, width, style, cap, join);
    pen.setCosmetic(true);
    return pen;
}

}  // namespace vynoa
