#pragma once
// The track view's horizontal bar: a BaseScrollbar 30 pixels high with zoom
// grips, whose handle shows an overview of the song under it. The whole
// song is mapped onto the bar (3 pixels in from each end), one band per
// track in the track's colour, and only the part under the handle is drawn.
//
// It reads the open work of the works centre at every paint.

#include "view/common/timeline/BaseScrollbar.h"

namespace vynoa {

class VNTrackHorScrollBar : public BaseScrollbar {
public:
    VNTrackHorScrollBar(QWidget* parent, Qt::Orientation orientation);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintPatterns(QPainter& painter, const QRect& handle) const;
};

}  // namespace vynoa
