#include "view/track/TrackWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/common/timeline/VNTrackHorScrollBar.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/ControlAreaOp.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/undo/GestureHost.h"
#include "view/undo/VNClipBoard.h"

namespace vynoa {

TrackWidget::TrackWidget(TrackState* state, QWidget* parent) : VNGraphicsWidget(parent), state(state) {
    auto* bar = new VNTrackHorScrollBar(this, Qt::Horizontal);
    bar->SetScaleGripsEnabled(true);
    // The base mirrors the native bar into this one and back.
    SetHorScrollBar(bar);
    connect(bar, &BaseScrollbar::userAskChangeScaleBegin, this, &TrackWidget::OnGripScaleBegin);
    connect(bar, &BaseScrollbar::userAskChangeScale, this, &TrackWidget::OnGripScale);

    setObjectName(QStringLiteral("track_widget"));
    state->SetView(this);
    setFocusPolicy(Qt::StrongFocus);

    y_axis = new TrackScaleYAxis(this, 1.0);
    state->SetAxes(GetScaledXAxis(), y_axis);
    track_scene = new TrackScene(state, this);
    setScene(track_scene);
    setAcceptDrops(true);

    connect(state, &TrackState::SnSyncTracksToSingerList, this, [this] { ForceResize(); });
    connect(state, &TrackState::SnChangeTrackSingerIndex, this,
            [this](int, int) { this->state->SyncAllTrackToScene(false); });
    // A wheel turned over the header column scrolls the track view.
    connect(y_axis, &BaseScale::OtherWidgetScrollChanged, this, [this](QWheelEvent* event) { wheelEvent(event); });
    ForceResize();
}

TrackWidget::~TrackWidget() {
    // A gesture whose release never came ends while the view is whole: its
    // restore may touch the viewport (a lane's cursor), which goes before
    // the scene.
    state->Gestures()->Abort();
}

bool TrackWidget::WheelScaleY(double /*angle*/, QPointF /*pos*/) {
    return false;
}

void TrackWidget::SyncScroll() {
    VNGraphicsWidget::SyncScroll();
}

void TrackWidget::OnGripScaleBegin(BaseScrollbar::UserScaleChangeAnchor anchor) {
    scale_at_grip_press = x_axis->scale_factor();
    const QRect area = viewport()->rect();
    const QPoint edge = anchor == BaseScrollbar::AnchorStart ? area.topLeft() : area.topRight();
    grip_anchor_tick = x_axis->SceneXToTick(mapToScene(edge).x());
    grip_anchor_x = edge.x();
}

void TrackWidget::OnGripScale(double ratio) {
    if (!(ratio > 0.0)) {
        return;
    }
    SetScaleX(scale_at_grip_press / ratio);
    ScrollTickToViewX(grip_anchor_tick, grip_anchor_x);
}

bool TrackWidget::focusNextPrevChild(bool next) {
    if (hasFocus() && track_scene && track_scene->GetLanes()->FocusNextMark(next)) {
        return true;
    }
    return VNGraphicsWidget::focusNextPrevChild(next);
}

void TrackWidget::keyPressEvent(QKeyEvent* event) {
    const bool confirm = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                         (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (confirm && track_scene && track_scene->GetLanes()->EditFocusedMark()) {
        event->accept();
        return;
    }
    VNGraphicsWidget::keyPressEvent(event);
}

void TrackWidget::mousePressEvent(QMouseEvent* event) {
    // The mouse takes over from the keyboard's mark.
    if (track_scene) {
        track_scene->GetLanes()->ClearMarkFocus();
    }
    // A rubber band starts only in the track rows, never in the lane band.
    const double y = ViewYToSceneY(event->position().y());
    setDragMode(y < ControlAreaHeight(false) ? QGraphicsView::NoDrag : QGraphicsView::RubberBandDrag);
    VNGraphicsWidget::mousePressEvent(event);
}

void TrackWidget::focusInEvent(QFocusEvent* event) {
    // Tab comes in before the marks, Backtab after them.
    if (track_scene && event->reason() == Qt::TabFocusReason) {
        track_scene->GetLanes()->ClearMarkFocus();
    } else if (track_scene && event->reason() == Qt::BacktabFocusReason) {
        track_scene->GetLanes()->FocusLastMark();
    }
    VNGraphicsWidget::focusInEvent(event);
    VNClipBoard::GetInstance()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::TrackView));
}

void TrackWidget::focusOutEvent(QFocusEvent* event) {
    VNGraphicsWidget::focusOutEvent(event);
    VNClipBoard::GetInstance()->ViewFocusOut(*event);
}

}  // namespace vynoa
