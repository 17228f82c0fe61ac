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
// Scene geometry drawn in such a space (Map) is also cheaper to draw: the
// painter's transform is then a translation, for which Qt fills and strokes
// rectangles on its fast path, whereas under the view's uneven scale every
// rectangle becomes a path to fill and stroke. What draws many of them (the
// notes) draws them so. An item's paint, whose painter state the view saves
// before and restores after (QGraphicsView does unless told not to), may
// enter the space without a guard (PixelMapping::Enter).
//
// Lines keep their width with a cosmetic pen (CosmeticPen).

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace vynoa {

// Screen pixels from a point of the painter's coordinates.
class PixelMapping {
public:
    // `scene_y_per_pixel`: the scene height of a screen pixel.
    PixelMapping(QPointF anchor, double scene_y_per_pixel) : anchor(anchor), py(scene_y_per_pixel) {}

    // The painter's transform made the space's: one change of it (a
    // translate and a scale would be two, each worked through by the paint
    // engine). The caller restores the painter.
    void Enter(QPainter* painter) const {
        QTransform transform = painter->worldTransform();
        transform.translate(anchor.x(), anchor.y());
        transform.scale(1.0, py);
        painter->setWorldTransform(transform);
    }

    // A point or rectangle of the painter's coordinates before Enter, in the
    // space's pixels (a null rectangle stays null).
    QPointF Map(QPointF point) const { return QPointF(point.x() - anchor.x(), (point.y() - anchor.y()) / py); }
    QRectF Map(const QRectF& rect) const {
        return rect.isNull() ? QRectF() : QRectF(Map(rect.topLeft()), QSizeF(rect.width(), rect.height() / py));
    }

private:
    QPointF anchor;
    double py;
};

// The painter in the space until the guard goes.
class PixelSpace : public PixelMapping {
public:
    PixelSpace(QPainter* painter, QPointF anchor, double scene_y_per_pixel)
        : PixelMapping(anchor, scene_y_per_pixel), painter(painter) {
        painter->save();
        Enter(painter);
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
