#pragma once
// Lines one pixel thin across a widget, drawn as rectangle fills the calling
// thread does itself.
//
// Qt's raster engine splits a fill of more than about a hundred spans into
// pieces for its GUI thread pool and waits for them. A line drawn with a pen
// is one span per pixel, and a translucent rectangle one span per row, so a
// thin line across a canvas woke every core and left the UI thread waiting
// on them, for a few hundred pixels of work (dozens of hand-offs per repaint,
// each costing more than the pixels). A fill here covers at most
// `kRowsPerFill` rows per call, one span each. Wide areas are better left to
// Qt: their spans are long enough to be worth the threads.
//
// Coordinates are the painter's own (a translation at most); rectangles cover
// whole pixels. UI thread only, like any painting of widgets.

#include <QColor>
#include <QRect>

class QPainter;

namespace vynoa {

class ThinLines {
public:
    // Rows a single fill covers: well under the raster engine's threshold
    // for threading.
    static constexpr int kRowsPerFill = 64;

    // `rect` filled with `color` at the painter's opacity.
    static void Fill(QPainter& painter, const QRect& rect, const QColor& color);
    // Row `y` from x `x0` to `x1` (exclusive), dashed: `on` pixels drawn and
    // `off` left, counted from x 0.
    static void Dashed(QPainter& painter, int y, int x0, int x1, int on, int off, const QColor& color);
};

}  // namespace vynoa
