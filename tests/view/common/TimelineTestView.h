#pragma once
// A small timeline view and scene for tests of the timeline bases: the
// smallest derived classes the bases ask for (a scene of a fixed height, a
// view with its own horizontal bar that records its vertical-zoom requests).

#include <QList>
#include <QPointF>

#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/VNGraphicsScene.h"
#include "view/common/timeline/VNGraphicsWidget.h"

namespace vynoa::test {

class TimelineTestScene : public VNGraphicsScene {
public:
    TimelineTestScene(ScaledXAxis* x_axis, QObject* parent, double height = 600.0)
        : VNGraphicsScene(x_axis, parent), height_(height) {
        SyncSceneRect();
    }
    double SceneHeight() override { return height_; }
    void SetHeight(double height) {
        height_ = height;
        SyncSceneRect();
    }

private:
    double height_;
};

class TimelineTestView : public VNGraphicsWidget {
public:
    explicit TimelineTestView(bool beat_grid = true, QWidget* parent = nullptr)
        : VNGraphicsWidget(parent), beat_grid_(beat_grid) {
        test_scene = new TimelineTestScene(GetScaledXAxis(), this);
        setScene(test_scene);
        SetHorScrollBar(new BaseScrollbar(this, Qt::Horizontal));
        ForceResize();
    }

    bool UseBeatGrid() override { return beat_grid_; }
    void SetBeatGrid(bool on) { beat_grid_ = on; }
    bool WheelScaleY(double angle, QPointF pos) override {
        scale_y_requests.append({angle, pos});
        return consume_scale_y;
    }
    void SyncScroll() override {
        ++sync_scroll_calls;
        VNGraphicsWidget::SyncScroll();
    }

    // Viewport position of a tick (y in the viewport).
    QPoint TickPos(int tick, int y = 100) const { return QPoint(GetScaledXAxis()->TickToViewX(tick), y); }

    TimelineTestScene* test_scene = nullptr;
    QList<QPair<double, QPointF>> scale_y_requests;
    bool consume_scale_y = true;
    int sync_scroll_calls = 0;

private:
    bool beat_grid_;
};

// The integer viewport (or ruler) x whose unsnapped tick is `tick`, for
// factors of 20 and more (a pixel per tick or finer); -1 when none is near.
inline int XForTick(const ScaledXAxis& axis, int tick) {
    const int guess = axis.TickToViewX(tick);
    for (int x = guess - 2; x <= guess + 2; ++x) {
        if (axis.ViewXToTick(x) == tick) {
            return x;
        }
    }
    return -1;
}

}  // namespace vynoa::test
