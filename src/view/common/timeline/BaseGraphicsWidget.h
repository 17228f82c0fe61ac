#pragma once
// The QGraphicsView base of the timeline views: the dark look, hand-painted
// scrollbars floating over the viewport in place of the native ones (which
// stay hidden and are mirrored both ways), panning with the middle button,
// scrolling by itself while a left-button drag is held at or beyond an edge
// of the viewport, and Shift+wheel turned into horizontal scrolling.
//
// A derived view installs its own horizontal bar (SetHorScrollBar) and ends
// its constructor with ForceResize. UI thread only.

#include <QGraphicsView>
#include <QPointF>

class QAbstractSlider;
class QTimer;

namespace vynoa {

class BaseScrollbar;

class BaseGraphicsWidget : public QGraphicsView {
public:
    // Edge auto-scroll directions.
    enum AutoScrollDirection { kScrollNone = 0, kScrollUp = 1, kScrollLeft = 2, kScrollRight = 3, kScrollDown = 4 };
    // The edge band, and the distance beyond an edge that gives a speed of 1.
    static constexpr int kEdgeBand = 10;
    static constexpr double kSpeedDistance = 300.0;
    static constexpr int kAutoScrollIntervalMs = 16;

    explicit BaseGraphicsWidget(QWidget* parent);
    ~BaseGraphicsWidget() override;

    // Pixels kept free below the horizontal bar (a panel over the bottom of
    // the viewport).
    virtual int ScrollBarBottomMargin();

    QAbstractSlider* GetHorScrollBar() const { return hor_scrollbar; }
    // Installs the own horizontal bar (a child of this view) and keeps it in
    // step with the native one in both directions. Any slider serves (the
    // piano roll's bar is not a BaseScrollbar).
    void SetHorScrollBar(QAbstractSlider* bar);
    BaseScrollbar* GetVerScrollBar() const { return ver_scrollbar; }
    void SetVerScrollBar(BaseScrollbar* bar);

    // Copies range, value and steps of the native bars into the own ones.
    void SyncScrollBars();
    // Shows each own bar only when the scene exceeds the viewport that way,
    // and places them 4 pixels inside the viewport's edges.
    void UpdateScrollBarGeometry();
    // One tick of the edge auto-scroll.
    void AutoScrollStep();
    // A resize event of the current size: everything that follows the
    // geometry (scene rect, zoom limits, bars) is laid out again.
    void ForceResize();

    int auto_scroll_direction_value() const { return auto_scroll_direction; }
    double auto_scroll_speed_value() const { return auto_scroll_speed; }
    QTimer* auto_scroll_timer_object() const { return auto_scroll_timer; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    int auto_scroll_direction = kScrollNone;
    QTimer* auto_scroll_timer;
    double min_auto_scroll_speed = 0.02;
    double auto_scroll_speed = 0.02;
    BaseScrollbar* ver_scrollbar = nullptr;
    QAbstractSlider* hor_scrollbar = nullptr;
    bool panning = false;
    bool pressed = false;
    int press_button = 0;
    QPointF press_scene_pos;
    QPointF press_view_pos;
    int press_hor_value = 0;
    int press_ver_value = 0;

private:
    void UpdateEdgeScroll(QPoint pos);
};

}  // namespace vynoa
