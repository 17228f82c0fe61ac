/*
 * Places the three lanes from the settings and passes painting, mouse events and the keyboard's
 * walk on to them. The open and shown flags are copies taken by LayoutLanes, so all three depend
 * on it running after a settings change; the constructor runs it once and connects it to the
 * state's signals. ShownLanes lists the lanes bottom up for painting and events, and WalkedLanes
 * reverses that for the keyboard. FocusMark keeps the focus in one lane at a time by clearing the
 * others first.
 */
#include "view/track/ControlAreaOp.h"

#include <QGraphicsSceneMouseEvent>
#include <QWidget>

#include <algorithm>
#include <tuple>
#include <utility>

#include "models/audio/AudioControl.h"
#include "models/module/TrackModuleService.h"
#include "view/track/BeatAreaOp.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TempoAreaOp.h"
#include "view/track/ToneAreaOp.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"

namespace vynoa {

ControlAreaOp::ControlAreaOp(TrackState* state, QObject* scene)
    : ControlOp(state, scene),
      tempo(new TempoAreaOp(state, scene)),
      beat(new BeatAreaOp(state, scene)),
      tone(new ToneAreaOp(state, scene)) {
    connect(state, &TrackState::SnControlAreaTypeChanged, this, &ControlAreaOp::LayoutLanes);
    connect(state, &TrackState::SnOpenControlArea, this, [this](bool) { LayoutLanes(); });
    // Nothing is laid out here: the request is only passed on as a signal of the state.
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
    // With the tempo lane hidden and the other two shown, tempo gets 2 to 34, beat also 2 to 34
    // and tone 34 to 66, since top moves on only past a shown lane.
    for (int lane = 0; lane < kLaneCount; ++lane) {
        shown[lane] = LaneShown(static_cast<SongLane>(lane));
        Lane(static_cast<SongLane>(lane))->SetLaneRange(top, top + kLaneHeight);
        if (shown[lane]) {
            top += kLaneHeight;
        }
    }
    // The keyboard's mark goes with its lane.
    if (MarkLaneOp* focused = FocusedLane(); focused && !WalkedLanes().contains(focused)) {
        // A closed band has no walked lanes, so closing it drops the focus too.
        ClearMarkFocus();
    }
    RepaintBand();
}

QList<MarkLaneOp*> ControlAreaOp::ShownLanes() const {
    QList<MarkLaneOp*> lanes;
    if (!open) {
        return lanes;
    }
    // Runs from the bottom lane up: a drag bubble hangs below its own lane, and painting the lower
    // lanes first keeps it on top of them.
    for (int lane = kLaneCount - 1; lane >= 0; --lane) {
        if (shown[lane]) {
            lanes.append(Lane(static_cast<SongLane>(lane)));
        }
    }
    return lanes;
}

// ---- Keys ----

QList<MarkLaneOp*> ControlAreaOp::WalkedLanes() const {
    QList<MarkLaneOp*> lanes = ShownLanes();
    std::reverse(lanes.begin(), lanes.end());
    return lanes;
}

MarkLaneOp* ControlAreaOp::FocusedLane() const {
    for (SongLane lane : {kTempoLane, kBeatLane, kToneLane}) {
        if (Lane(lane)->FocusedMark() >= 0) {
            return Lane(lane);
        }
    }
    return nullptr;
}

void ControlAreaOp::FocusMark(MarkLaneOp* lane, int index) {
    // A null lane equals none of the three, so this loop then clears them all.
    for (SongLane each : {kTempoLane, kBeatLane, kToneLane}) {
        if (Lane(each) != lane) {
            Lane(each)->SetFocusedMark(-1);
        }
    }
    if (!lane) {
        return;
    }
    lane->SetFocusedMark(index);
    if (TrackWidget* view = state->GetView()) {
        view->ShowSceneRect(lane->MarkZone(index));
    }
}

void ControlAreaOp::ClearMarkFocus() {
    FocusMark(nullptr, -1);
}

bool ControlAreaOp::FocusNextMark(bool next) {
    // The walk as a list of (lane, index); the keyboard's mark in it.
    QList<std::pair<MarkLaneOp*, int>> marks;
    // Stays -1 when no mark in the walk has the focus, also when a lane's focused index has fallen
    // past its last mark.
    int at = -1;
    for (MarkLaneOp* lane : WalkedLanes()) {
        const int count = lane->MarkCountNow();
        for (int i = 0; i < count; ++i) {
            if (lane->FocusedMark() == i) {
                at = static_cast<int>(marks.size());
            }
            marks.append({lane, i});
        }
    }
    // With five marks, going forward from at = 4 gives 5, which is past the end and leaves the
    // walk; going back from at = 0 gives -1, which clears the focus but still returns true.
    const int to = at < 0 ? (next ? 0 : -1) : at + (next ? 1 : -1);
    if (to < 0 || to >= marks.size()) {
        const bool stays = at >= 0 && !next;  // back to the view itself
        ClearMarkFocus();
        return stays;
    }
    FocusMark(marks.at(to).first, marks.at(to).second);
    return true;
}

bool ControlAreaOp::FocusLastMark() {
    const QList<MarkLaneOp*> lanes = WalkedLanes();
    for (auto lane = lanes.rbegin(); lane != lanes.rend(); ++lane) {
        // Lanes without marks are passed over, so the last mark may stand in an upper lane.
        if (const int count = (*lane)->MarkCountNow(); count > 0) {
            FocusMark(*lane, count - 1);
            return true;
        }
    }
    ClearMarkFocus();
    return false;
}

bool ControlAreaOp::EditFocusedMark() {
    MarkLaneOp* lane = FocusedLane();
    // The focused index is not adjusted here when marks are removed, so it is checked against the
    // count as it is now.
    if (!lane || !WalkedLanes().contains(lane) || lane->FocusedMark() >= lane->MarkCountNow()) {
        return false;
    }
    lane->EditMark(lane->FocusedMark());
    return true;
}

// ---- Painting and the mouse ----

void ControlAreaOp::Paint(QPainter* painter, const QRectF& exposed) {
    for (MarkLaneOp* lane : ShownLanes()) {
        lane->Paint(painter, exposed);
    }
}

// Each shown lane gets the event wherever the pointer is. A lane tests for itself whether it is
// hit, and one the pointer has just left needs the move to drop its hover state.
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
        // The handler has already run above, so the short circuit skips only the comparison and
        // not the lane's turn.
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
