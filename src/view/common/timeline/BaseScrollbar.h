#pragma once
// The hand-painted scrollbar of the timeline views: a rounded handle on a
// transparent track, floating over the viewport. Only the handle is dragged
// (a press beside it does not page). With scale grips enabled, the two ends
// of the handle are grips: dragging one stretches the handle and asks the
// view to zoom so that the visible range follows it, the other end staying
// where it is.
//
// The owner keeps range, value and page steps in step with the view; the
// bar never changes its own range. UI thread only.

#include <QAbstractSlider>
#include <QPoint>
#include <QRect>

namespace vynoa {

class BaseScrollbar : public QAbstractSlider {
    Q_OBJECT
public:
    // Which edge of the visible range stays fixed while a grip is dragged.
    enum UserScaleChangeAnchor {
        AnchorStart = 0,  // left or top
        AnchorEnd = 1,    // right or bottom
    };
    Q_ENUM(UserScaleChangeAnchor)

    // The part under the pointer (hit_part()).
    enum HitPart {
        kHitNone = 0,
        kHitBody = 1,
        kHitStartGrip = 2,  // left or top end of the handle
        kHitEndGrip = 3,    // right or bottom end
    };

    BaseScrollbar(QWidget* parent, Qt::Orientation orientation);

    QSize sizeHint() const override;

    void SetScaleGripsEnabled(bool enabled);
    bool scale_grips_enabled() const { return scale_grips_enabled_; }
    int hit_part() const { return hit_part_; }

    // Geometry along the bar ("length" is the width of a horizontal bar,
    // "thickness" its height; the other way round when vertical). The handle
    // is never shorter than the thickness; with an empty range, or a bar not
    // longer than its thickness, it fills the bar and cannot be dragged.
    double HandleLength() const;
    // Pixels the handle moves per value step; 0 when it cannot move.
    double PixelsPerValue() const;
    int HandlePos() const;
    QRect HandleRect() const;
    // A grip drag is in progress.
    bool IsScaling() const;

signals:
    // The user is dragging the handle; sent before each value it sets.
    void valueChangedByUser();
    // A grip was pressed: remember the zoom and the anchored edge.
    void userAskChangeScaleBegin(vynoa::BaseScrollbar::UserScaleChangeAnchor anchor);
    // New handle length over its length at the press: above 1 the handle
    // grew (zoom out), below 1 it shrank (zoom in).
    void userAskChangeScale(double ratio);
    // The grip drag ended.
    void userAskChangeScaleEnd();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Along the bar and across it, in pixels.
    int Length() const;
    int Thickness() const;
    // The handle's colour (also the grips' of the track bar).
    static QColor HandleColor();

private:
    int AlongBar(QPoint pos) const;
    int HitPartAt(QPoint pos) const;
    // Sets hit_part and the cursor for a pointer at `pos`.
    void UpdateHover(QPoint pos);
    void DragBody(int delta);
    void DragGrip(int delta);

    bool scale_grips_enabled_ = false;
    int hit_part_ = kHitNone;
    QPoint press_pos_;
    int press_value_ = 0;
    bool dragging_ = false;
    double press_handle_length_ = 0.0;
};

}  // namespace vynoa
