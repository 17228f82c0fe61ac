#include "view/track/ControlAreaOp.h"

#include <QGraphicsSceneMouseEvent>
#include <QWidget>

#include <tuple>

#include "models/audio/AudioControl.h"
#include "models/module/TrackModuleService.h"
#include "view/track/BeatAreaOp.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TempoAreaOp.h"
#include "view/track/ToneAreaOp.h"
#include "view/track/TrackState.h"

namespace vynoa {

ControlAreaOp::ControlAreaOp(TrackState* state, QObject* scene)
    : ControlOp(state, scene),
      tempo(new TempoAreaOp(state, scene)),
      beat(new BeatAreaOp(state, scene)),
      tone(new ToneAreaOp(state, scene)) {
    connect(state, &TrackState::SnControlAreaTypeChanged, this, &ControlAreaOp::LayoutLanes);
    connect(state, &TrackState::SnOpenControlArea, this, [this](bool) { LayoutLanes(); });
    connect(TrackModuleService::GetInstance(), &TrackModuleService::SnRefreshControlAreaTrack, this,
            [state] { emit state->SnClickControlAreaButton(); });
    // The lanes follow the pointer with no button held (the view tracks it
    // on its own only for items that take hover events).
    if (QWidget* viewport = Viewport()) {
        viewport->setMouseTracking(true);
    }
    LayoutLanes();
}

MarkLaneOp* ControlAreaOp::Lane(SongLane lane) const {
    switch (lane) {
        case kTempoLane:
            return tempo;
        case kBeatLane:
            return beat;
        case kToneLane:
            return tone;
    }
    return tempo;
}

void ControlAreaOp::LayoutLanes() {
    open = LaneBandOpen();
    // Each lane starts where the shown lanes above it end (a hidden lane
    // keeps the range it would have).
    int top = kLaneBandTopMargin;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        shown[lane] = LaneShown(static_cast<SongLane>(lane));
        Lane(static_cast<SongLane>(lane))->SetLaneRange(top, top + kLaneHeight);
        if (shown[lane]) {
            top += kLaneHeight;
        }
    }
    RepaintBand();
}

QList<MarkLaneOp*> ControlAreaOp::ShownLanes() const {
    QList<MarkLaneOp*> lanes;
    if (!open) {
        return lanes;
    }
    for (int lane = kLaneCount - 1; lane >= 0; --lane) {
        if (shown[lane]) {
            lanes.append(Lane(static_cast<SongLane>(lane)));
        }
    }
    return lanes;
}

void ControlAreaOp::Paint(QPainter* painter, const QRectF& exposed) {
    for (MarkLaneOp* lane : ShownLanes()) {
        lane->Paint(painter, exposed);
    }
}

void ControlAreaOp::Forward(QGraphicsSceneMouseEvent* event, void (ControlOp::*handler)(QGraphicsSceneMouseEvent*)) {
    if (!open || AudioControl::GetInstance()->is_play()) {
        return;
    }
    // A move repaints only when it changes what the lanes show.
    const auto shown = [](const MarkLaneOp* lane) {
        return std::make_tuple(lane->HitKindNow(), lane->HitIndex(), lane->IsDraggingMark(), lane->DragTarget());
    };
    const bool move = event->type() == QEvent::GraphicsSceneMouseMove;
    bool changed = !move;
    for (MarkLaneOp* lane : ShownLanes()) {
        const auto before = shown(lane);
        (lane->*handler)(event);
        changed = changed || shown(lane) != before;
    }
    if (changed) {
        RepaintBand();
    }
}

void ControlAreaOp::MousePress(QGraphicsSceneMouseEvent* event) {
    Forward(event, &ControlOp::MousePress);
}

void ControlAreaOp::MouseMove(QGraphicsSceneMouseEvent* event) {
    Forward(event, &ControlOp::MouseMove);
}

void ControlAreaOp::MouseRelease(QGraphicsSceneMouseEvent* event) {
    Forward(event, &ControlOp::MouseRelease);
}

void ControlAreaOp::MouseDoubleClick(QGraphicsSceneMouseEvent* event) {
    Forward(event, &ControlOp::MouseDoubleClick);
}

}  // namespace vynoa
