#pragma once
// The ruler of a timeline view: a 30-pixel strip above the viewport with bar
// numbers and bar, beat and grid marks (the same grid as the scene's), the
// loop range as a 12-pixel bar with a handle at each end, seeking by click
// and drag, loop editing by dragging the handles or the bar, the loop on and
// off by a click on the bar, and the wheel handed to the view as zoom (a
// plain vertical turn) or scroll (a horizontal one).
//
// A ruler x is a viewport x of its view: the view lays it out over the
// viewport's width. Its accessible name is the bar numbers it shows, space
// separated (as of its last paint). UI thread only.

#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace vynoa {

class ScaledXAxis;

class TimeScaleWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    // A handle drag never makes the loop shorter than this (two quarters).
    static constexpr int kMinLoopTicks = 960;

    // The part of the ruler under a press.
    enum DragPart { kLoopStart = 0, kLoopEnd = 1, kLoopBar = 2, kSeek = 3, kNoPress = 4 };

    TimeScaleWidget(ScaledXAxis* x_axis, QWidget* parent);

    // The part at `pos`, from the hit areas of the last paint.
    int HitTest(QPointF pos) const;
    void UpdateCursor(QPointF pos);

    int drag_part_value() const { return drag_part; }
    QRectF loop_bar_rect() const { return loop_bar; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DragLoop(int tick);
    // The bar numbers of the last paint become the accessible name.
    void SetShownText(const QString& shown);

    int drag_part = kNoPress;
    ScaledXAxis* ruler_x_axis;
    QPointF ruler_press_pos;
    bool dragging = false;
    int press_tick = 0;
    int press_loop_start = 0;
    int press_loop_end = 0;
    QRectF loop_start_handle;
    QRectF loop_end_handle;
    QRectF loop_bar;
};

}  // namespace vynoa
