/*
 * Joins one panel's toolbar, its two columns and the shared time axis. Kind and tool signals from
 * the toolbar are passed to the columns, and a kind change is also announced through PianoState so
 * that the canvases repaint. In the other direction the canvas reports a selected note or a
 * palette choice to the toolbar, whose answer comes back as a tool signal. Wheel turns and pinches
 * are rebuilt with viewport positions and emitted as signals of the axis.
 */
#include "view/piano/params/ParamsWidget.h"

#include <QHBoxLayout>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/VNGraphicsWidget.h"
#include "view/piano/PianoState.h"
#include "view/piano/params/LeftWidget.h"
#include "view/piano/params/ParamsToolBar.h"
#include "view/piano/params/RightWidget.h"

namespace vynoa {

// `state` must not be null, since the initializer list already asks it for the time axis. The axis
// itself may be null: the wheel and pinch handlers check for it.
ParamsWidget::ParamsWidget(PianoState* state, ParamsToolBar* toolbar, QWidget* parent)
    : QWidget(parent), toolbar(toolbar), state(state), x_axis(state->GetXAxis()) {
    setObjectName(QStringLiteral("params_widget"));
    setMouseTracking(true);
    left = new LeftWidget(this, kLabelColumnWidth);
    right = new RightWidget(this, state, x_axis);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left);
    layout->addWidget(right);
    left->installEventFilter(this);
    right->installEventFilter(this);

    connect(toolbar, &ParamsToolBar::SignalToolType, this, &ParamsWidget::SetToolType);
    connect(toolbar, &ParamsToolBar::SignalEditType, this, &ParamsWidget::SetEditType);
    connect(toolbar, &ParamsToolBar::SignalPreviewType, this, &ParamsWidget::SetPreviewType);
    // Both go by way of the toolbar so that its buttons, the palette and the canvas agree. The
    // round trip ends in SetToolType(), which emits neither signal again.
    connect(right, &RightWidget::NoteSelected, toolbar, &ParamsToolBar::OnFaderButtonClicked);
    connect(right, &RightWidget::ToolTypeChanged, toolbar, &ParamsToolBar::OnToolButtonClicked);
}

void ParamsWidget::SetEditType(CurveType type) {
    left->ShowType(type);
    right->SetEditType(type);
    if (state) {
        emit state->SnParamsWidgetChanged();
    }
}

void ParamsWidget::SetPreviewType(CurveType type) {
    right->SetPreviewType(type);
    if (state) {
        emit state->SnParamsWidgetChanged();
    }
}

void ParamsWidget::SetToolType(ToolType type) {
    right->SetToolType(type);
}

QPointF ParamsWidget::ViewportPos(QPointF global, QPointF fallback) const {
    // The view zooms about a viewport x: this widget's own x would be off by
    // the label column and whatever lies left of the viewport.
    const VNGraphicsWidget* view = x_axis ? x_axis->view() : nullptr;
    if (!view) {
        return fallback;
    }
    return view->viewport()->mapFromGlobal(global);
}

void ParamsWidget::wheelEvent(QWheelEvent* event) {
    if (!x_axis) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint angle = event->angleDelta();
    const QPointF pos = ViewportPos(event->globalPosition(), event->position());
    // Only a purely sideways turn scrolls; a diagonal one such as (40, 120) zooms by 120 and its
    // sideways part is dropped. The event sent on lives on the stack, so a receiver may use it
    // only during the emit.
    if (angle.x() != 0 && angle.y() == 0) {
        QWheelEvent mapped(pos, event->globalPosition(), event->pixelDelta(), angle, event->buttons(),
                           event->modifiers(), event->phase(), event->inverted(), event->source(),
                           event->pointingDevice());
        emit x_axis->OtherWidgetScrollChanged(&mapped);
    }
    // After a purely sideways turn this still runs, with a zoom amount of 0.
    emit x_axis->OtherWidgetScaleXChanged(angle.y(), pos);
    event->accept();
}

bool ParamsWidget::ForwardGesture(QEvent* event) {
    if (event->type() != QEvent::NativeGesture || !x_axis) {
        return false;
    }
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() != Qt::ZoomNativeGesture) {
        return false;
    }
    const QPointF pos = ViewportPos(gesture->globalPosition(), gesture->position());
    // The viewport position stands in for both the local and the scene position. Like the wheel's
    // copy, this event is gone once the emit returns.
    QNativeGestureEvent mapped(gesture->gestureType(), gesture->pointingDevice(), gesture->fingerCount(), pos, pos,
                               gesture->globalPosition(), gesture->value(), gesture->delta());
    emit x_axis->OtherWidgetNativeEventChanged(&mapped);
    event->accept();
    return true;
}

bool ParamsWidget::event(QEvent* event) {
    if (ForwardGesture(event)) {
        return true;
    }
    return QWidget::event(event);
}

bool ParamsWidget::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops the pinch before the column sees it; other events go on to the column
    // as usual.
    if ((watched == left || watched == right) && ForwardGesture(event)) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vynoa
