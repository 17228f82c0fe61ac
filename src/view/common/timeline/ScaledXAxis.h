#pragma once
// The time axis of a timeline view: 0.05 pixel per tick at factor 1 (24
// pixels per quarter note), the conversions between ticks, seconds and the
// x of the scene or of the view's viewport, and the snapping rule of the
// grid. Each VNGraphicsWidget owns one; the ruler, the overlay and the scene
// convert through it, so they all agree with the view.
//
// Every conversion asks for the open work anew (WorkServices::OpenWork).
// Without one, times convert to 0, SnapTick returns its argument and
// nothing divides by zero. The zoom range is the view's business
// (VNGraphicsWidget::SetScaleX): the axis itself has no limits.
//
// UI thread only.

#include <memory>

#include "view/common/timeline/BaseScale.h"

namespace vynoa {

class VNGraphicsWidget;
class Work;

class ScaledXAxis : public BaseScale {
    Q_OBJECT
public:
    static constexpr double kUnitSize = 0.05;

    // `view` (may be null: identity mapping, snap-division grid) is the view
    // whose viewport transform and grid kind the axis follows.
    ScaledXAxis(VNGraphicsWidget* view, QObject* parent, double unit = kUnitSize, double factor = 1.0);

    VNGraphicsWidget* view() const { return view_; }

    // Scene x (linear, so also a length in ticks turned into pixels).
    double TickToSceneX(int tick) const;
    // Truncated toward zero, unsnapped.
    int SceneXToTick(double x) const;
    double TickToViewXF(int tick) const;
    int TickToViewX(int tick) const;
    int ViewXToTick(double vx) const;
    int ViewportXToTick(int vx) const;
    double TimeToSceneX(double seconds) const;
    double TimeToViewX(double seconds) const;
    double SceneXToTime(double x) const;
    double ViewXToTime(double vx) const;

    // False while Ctrl is held; otherwise the open work's snap switch.
    bool IsSnapping() const;
    // The view's grid kind: beats (track view) or the snap division.
    bool UseBeatGrid() const;
    // The grid unit in ticks at `tick` (at least 1).
    int SnapUnitAt(int tick) const;
    // `tick` moved down onto the grid, measured from the start of its bar.
    int SnapTick(int tick) const;
    int SceneXToSnappedTick(double x) const;
    int ViewXToSnappedTick(double vx) const;

private:
    int SnapUnitAt(const Work& work, int tick) const;
    double SceneXToViewX(double x) const;
    double ViewXToSceneX(double vx) const;

    VNGraphicsWidget* view_;
};

}  // namespace vynoa
