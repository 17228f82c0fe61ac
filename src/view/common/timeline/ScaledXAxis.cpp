/*
 * Maps ticks to scene x by the unit size and the zoom factor, and scene x to viewport x by the
 * view's transform. The other conversions are chained from these two steps, with the open work
 * translating between seconds and ticks. Snapping works on ticks, so an x is converted first and
 * then moved onto the grid.
 */
#include "view/common/timeline/ScaledXAxis.h"

#include <QGuiApplication>

#include "models/works/WorkServices.h"
#include "view/common/timeline/VNGraphicsWidget.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

// The beat of 4/4, the grid unit when there is no work to ask.
constexpr int kDefaultUnit = 480;

}  // namespace

ScaledXAxis::ScaledXAxis(VNGraphicsWidget* view, QObject* parent, double unit, double factor)
    : BaseScale(parent, unit, factor), view_(view) {}

double ScaledXAxis::TickToSceneX(int tick) const {
    // At factor 1, tick 480 lies at 0.05 * 480 = 24.
    return (unit_size() * tick) * scale_factor();
}

int ScaledXAxis::SceneXToTick(double x) const {
    return TruncateToInt(x / unit_size() / scale_factor());
}

double ScaledXAxis::SceneXToViewX(double x) const {
    return view_ ? view_->viewportTransform().map(QPointF(x, 0.0)).x() : x;
}

double ScaledXAxis::ViewXToSceneX(double vx) const {
    return view_ ? view_->viewportTransform().inverted().map(QPointF(vx, 0.0)).x() : vx;
}

double ScaledXAxis::TickToViewXF(int tick) const {
    return SceneXToViewX(TickToSceneX(tick));
}

// Whole pixels for widget coordinates; TickToViewXF keeps the fraction.
int ScaledXAxis::TickToViewX(int tick) const {
    if (!view_) {
        return TruncateToInt(TickToSceneX(tick));
    }
    return view_->mapFromScene(QPointF(TickToSceneX(tick), 0.0)).x();
}

int ScaledXAxis::ViewXToTick(double vx) const {
    return SceneXToTick(ViewXToSceneX(vx));
}

int ScaledXAxis::ViewportXToTick(int vx) const {
    if (!view_) {
        return SceneXToTick(vx);
    }
    return SceneXToTick(view_->mapToScene(QPoint(vx, 0)).x());
}

double ScaledXAxis::TimeToSceneX(double seconds) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // The time passes through a whole tick, so a position is no finer than one tick.
    return work ? TickToSceneX(work->TimeToTick(seconds)) : 0.0;
}

double ScaledXAxis::TimeToViewX(double seconds) const {
    return SceneXToViewX(TimeToSceneX(seconds));
}

double ScaledXAxis::SceneXToTime(double x) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? work->TickToTime(SceneXToTick(x)) : 0.0;
}

double ScaledXAxis::ViewXToTime(double vx) const {
    return SceneXToTime(ViewXToSceneX(vx));
}

bool ScaledXAxis::IsSnapping() const {
    // Ctrl is read at the moment of the call, so pressing or releasing it in mid-drag takes effect
    // with the next conversion.
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
        return false;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && work->IsOpenAdsorb();
}

bool ScaledXAxis::UseBeatGrid() const {
    return view_ && view_->UseBeatGrid();
}

int ScaledXAxis::SnapUnitAt(const Work& work, int tick) const {
    const std::shared_ptr<Beat> beat = work.GetBeatAtTick(tick);
    return UseBeatGrid() ? work.GetBeatTicks(beat) : work.GetAdsorbTicks(beat);
}

int ScaledXAxis::SnapUnitAt(int tick) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // The work's own units depend on the beat in force at the tick, so the unit may differ along
    // the song.
    return work ? SnapUnitAt(*work, tick) : kDefaultUnit;
}

int ScaledXAxis::SnapTick(int tick) const {
    if (!IsSnapping()) {
        return tick;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return tick;
    }
    // Measuring from the bar start keeps the grid aligned after bars whose length is no multiple
    // of the unit. With a bar at 1920 and a unit of 480, tick 2500 is 580 into the bar, 100 past a
    // grid line, and becomes 2400.
    const int bar_start = work->BarToTick(work->TickToBar(tick));
    const int unit = SnapUnitAt(*work, tick);  // at least 1
    // In 64 bits: a tick far before the bar start must not overflow.
    const qint64 offset = static_cast<qint64>(tick) - bar_start;
    return static_cast<int>(tick - offset % unit);
}

int ScaledXAxis::SceneXToSnappedTick(double x) const {
    return IsSnapping() ? SnapTick(SceneXToTick(x)) : SceneXToTick(x);
}

int ScaledXAxis::ViewXToSnappedTick(double vx) const {
    return IsSnapping() ? SnapTick(ViewXToTick(vx)) : ViewXToTick(vx);
}

}  // namespace vynoa
