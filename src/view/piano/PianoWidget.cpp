#include "view/piano/PianoWidget.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/undo/VNClipBoard.h"

namespace vynoa {

PianoWidget::PianoWidget(PianoState* state, QWidget* parent) : VNGraphicsWidget(parent), state(state) {
    SetHorScrollBar(new BaseScrollbar(this, Qt::Horizontal));
    setObjectName(QStringLiteral("piano_widget"));
    state->SetView(this);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    y_axis = new PianoScaleYAxis(this, 1.0);
    connect(y_axis, &BaseScale::OtherWidgetScrollChanged, this, [this](QWheelEvent* event) { wheelEvent(event); });
    connect(y_axis, &BaseScale::OtherWidgetScaleYChanged, this,
            [this](double angle, QPointF pos) { WheelScaleY(angle, pos); });
    state->SetAxes(GetScaledXAxis(), y_axis);
    piano_scene = new PianoScene(state, this);
    setScene(piano_scene);
    ForceResize();
}

PianoWidget::~PianoWidget() = default;

void PianoWidget::SyncScroll() {
    VNGraphicsWidget::SyncScroll();
    state->SaveViewRange();
}

bool PianoWidget::WheelScaleY(double angle, QPointF pos) {
    const QPoint at(static_cast<int>(std::round(pos.x())), static_cast<int>(std::round(pos.y())));
    const double pitch = y_axis->YToPitch(mapToScene(at).y());
    y_axis->set_scale_factor(y_axis->scale_factor() * (angle / 120.0 * 0.2 + 1.0));
    AlignPitchToY(pitch, pos.y());
    return true;
}

void PianoWidget::SetBottomMargin(int margin) {
    bottom_margin = margin;
    UpdateScrollBarGeometry();
}

void PianoWidget::AlignPitchToY(double pitch, double y) {
    const double scene_y = mapToScene(QPoint(0, static_cast<int>(y))).y();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - static_cast<int>(std::lround(scene_y - y_axis->PitchToY(pitch))));
}

void PianoWidget::focusInEvent(QFocusEvent* event) {
    VNGraphicsWidget::focusInEvent(event);
    VNClipBoard::GetInstance()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::Piano));
}

void PianoWidget::focusOutEvent(QFocusEvent* event) {
    VNGraphicsWidget::focusOutEvent(event);
    VNClipBoard::GetInstance()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::None));
}

}  // namespace vynoa
