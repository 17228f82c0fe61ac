/*
 * Holds what the lanes share: the hit test, the read-out of a position and the repaint of the
 * band. HitTest works on the rectangles the last paint stored, so it finds nothing before a first
 * paint. The read-out needs an open work and the repaint needs a view; without them they give an
 * empty text and do nothing.
 */
#include "view/track/ControlOp.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>

#include <memory>

#include "models/works/WorkServices.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Beat.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {
// The drag bubble reaches this far below a lane.
constexpr int kBubbleReach = 42;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
constexpr int kMillisecondsPerSecond = 1000;
}  // namespace

// The axis is read from the state once, here, so the state needs to have it before the op is made.
ControlOp::ControlOp(TrackState* state, QObject* parent)
    : QObject(parent), state(state), x_axis(state->GetXAxis()) {}

ControlOp::~ControlOp() = default;

void ControlOp::SetLaneRange(int top, int bottom) {
    lane_top = top;
    lane_bottom = bottom;
}

void ControlOp::HitTest(QGraphicsSceneMouseEvent* event) {
    hit_kind = kHitNone;
    hit_index = -1;
    const QPointF pos = event->scenePos();
    for (int i = 0; i < hit_rects.size(); ++i) {
        const QRect& rect = hit_rects.at(i);
        // An empty rectangle has top 0 and bottom -1, so any y is turned away here. The text zone
        // test below looks only at the left edge and would otherwise accept such a rectangle.
        if (pos.y() < rect.top() || pos.y() > rect.bottom()) {
            continue;
        }
        // A mark at x 100 takes x values between 115 and 150, both ends excluded.
        if (rect.left() + kTextZoneStart < pos.x() && pos.x() < rect.left() + kTextZoneEnd) {
            hit_kind = kHitText;
            hit_index = i;
            return;
        }
        if (rect.contains(static_cast<int>(pos.x()), static_cast<int>(pos.y()))) {
            hit_kind = kHitSegment;
            hit_index = i;
            return;
        }
    }
}

QString ControlOp::PositionText(int tick) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return QString();
    }
    const double seconds = work->TickToTime(tick);
    // For 3725.5 seconds this leaves 125.5, so minutes is 2, whole_seconds is 5 and milliseconds
    // is 3725500 % 1000 = 500.
    const double in_hour = seconds - kSecondsPerHour * static_cast<int>(seconds / kSecondsPerHour);
    const int minutes = static_cast<int>(in_hour / kSecondsPerMinute);
    const int whole_seconds = static_cast<int>(in_hour - kSecondsPerMinute * minutes);
    const int milliseconds = static_cast<int>(seconds * kMillisecondsPerSecond) % kMillisecondsPerSecond;

    // The time signature in force: the last one starting at or before the
    // tick (its start is where its bar starts).
    int bar = 0;
    int beat = 0;
    // A negative tick, or one with no signature at or before it, keeps both at 0 and reads "1 |
    // 0".
    if (tick >= 0) {
        const int bar_at = work->TickToBar(tick);
        for (int i = work->GetBeatCount() - 1; i >= 0; --i) {
            const std::shared_ptr<Beat> mark = work->GetBeat(i);
            if (mark->GetBar() > bar_at) {
                continue;
            }
            const int start = work->BarToTick(mark->GetBar());
            if (start > tick) {
                continue;
            }
            const int bar_ticks = work->GetBarTicks(mark);
            const int beat_ticks = work->GetBeatTicks(mark);
            const int bars = (tick - start) / bar_ticks;
            // With bars of 1920 ticks and beats of 480, a tick 2500 past the start has bars = 1
            // and beat = 580 / 480 = 1. For a signature at bar 4, bar becomes 5 and is shown as 6.
            beat = (tick - bars * bar_ticks - start) / beat_ticks;
            bar = bars + mark->GetBar();
            break;
        }
    }
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3\n%4 | %5")
        .arg(minutes, 2, 10, zero)
        .arg(whole_seconds, 2, 10, zero)
        .arg(milliseconds, 3, 10, zero)
        .arg(bar + 1)
        .arg(beat);
}

QWidget* ControlOp::Viewport() const {
    TrackWidget* view = state->GetView();
    return view ? view->viewport() : nullptr;
}

void ControlOp::RepaintBand() const {
    TrackWidget* view = state->GetView();
    if (!view) {
        return;
    }
    // The open height is used even when the band is closed, so that the area it has just left is
    // repainted as well.
    const QRectF band(view->sceneRect().left(), 0.0, view->sceneRect().width(), ControlAreaHeight(true) + kBubbleReach);
    view->viewport()->update(view->mapFromScene(band).boundingRect().adjusted(-1, -1, 1, 1));
}

}  // namespace vynoa
