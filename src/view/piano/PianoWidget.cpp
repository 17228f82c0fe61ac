#include "view/piano/PianoWidget.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

#include "view/common/MenuEditObj.h"
#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/piano/PianoRollWidget.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PitchLineEditor.h"
#include "view/undo/VNClipBoard.h"

namespace vynoa {

namespace {
constexpr int kCursorSize = 24;
const QPoint kCursorHotSpot(6, 20);

int ToolKind(const PianoState* state) {
    return state->IsPitchMode() ? MenuEditObj::kPitchKind : MenuEditObj::kNoteKind;
}

}  // namespace

// The viewport's cursor for a tool of the pitch line (pitch mode) or of the
// notes; none for a tool that keeps the cursor.
std::optional<QCursor> PianoWidget::CursorOfTool(bool pitch_mode, int tool) const {
    if (tool == kToolPen) {
        return ToolCursor(QStringLiteral(":/cursor/cursor_pen"));
    }
    if (tool == kToolEraser) {
        return ToolCursor(QStringLiteral(":/cursor/cursor_eraser"));
    }
    if (pitch_mode) {
        if (tool == kToolAnchor) {
            return QCursor(Qt::CrossCursor);
        }
        if (tool == kToolVibrato) {
            return QCursor(Qt::ArrowCursor);
        }
        return std::nullopt;
    }
    if (tool == kToolPointer) {
        return QCursor(Qt::ArrowCursor);
    }
    if (tool == kToolCut) {
        return ToolCursor(QStringLiteral(":/cursor/cursor_cut"));
    }
    return std::nullopt;
}

PianoWidget::PianoWidget(PianoState* state, QWidget* parent) : VNGraphicsWidget(parent), state(state) {
    SetHorScrollBar(new BaseScrollbar(this, Qt::Horizontal));
    setObjectName(QStringLiteral("piano_widget"));
    state->SetView(this);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    y_axis = new PianoScaleYAxis(this, 1.0);
    // First of all that follows the key height: the rows, then what is
    // placed beside and over them.
    connect(y_axis, &BaseScale::ScaleChanged, this, &PianoWidget::ScaleRows);
    // A change of the key height keeps the scroll position; the rule that
    // changed it puts the kept pitch back in place.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    connect(y_axis, &BaseScale::OtherWidgetScrollChanged, this, [this](QWheelEvent* event) { wheelEvent(event); });
    connect(y_axis, &BaseScale::OtherWidgetScaleYChanged, this,
            [this](double angle, QPointF pos) { WheelScaleY(angle, pos); });
    state->SetAxes(GetScaledXAxis(), y_axis);
    piano_scene = new PianoScene(state, this);
    setScene(piano_scene);
    keyboard = new PianoRollWidget(state, this);
    connect(keyboard, &PianoRollWidget::PointerMoved, this, &PianoWidget::UpdateHoverKey);
    connect(y_axis, &BaseScale::ScaleChanged, this, &PianoWidget::LayoutKeyboard);
    // After the scene has taken its new height.
    connect(y_axis, &BaseScale::ScaleChanged, this, [this] { KeepPlace(); });
    const QMargins margins = viewportMargins();
    setViewportMargins(keyboard->sizeHint().width(), margins.top(), margins.right(), margins.bottom());
    // Covers the corner above the keyboard, left of the ruler.
    auto* corner = new QWidget(this);
    corner->setObjectName(QStringLiteral("piano_corner"));
    corner->setStyleSheet(QStringLiteral("background-color:#282C30"));
    corner->setGeometry(0, 0, keyboard->sizeHint().width(), margins.top());
    corner->raise();
    connect(state, &PianoState::SnPianoToolChanged, this, &PianoWidget::PianoToolChanged);
    // The palette's tools outlive a view: a new view starts with them.
    ApplyTool();
    ForceResize();
}

PianoWidget::~PianoWidget() {
    // The scene tells of its items' going while it is deleted with this view.
    if (state) {
        state->DetachView();
    }
}

void PianoWidget::SyncScroll() {
    VNGraphicsWidget::SyncScroll();
    LayoutKeyboard();
    // The range a resize passes through is not remembered; where it ends is.
    if (!IsResizing()) {
        state->SaveViewRange();
    }
}

void PianoWidget::LayoutKeyboard() {
    if (!keyboard) {  // null while the constructor runs
        return;
    }
    keyboard->resize(keyboard->sizeHint());
    keyboard->move(0, viewportMargins().top() - verticalScrollBar()->value());
    if (pointer_global) {
        UpdateHoverKey(*pointer_global);
    }
}

void PianoWidget::UpdateHoverKey(QPointF global) {
    pointer_global = global;
    const QPoint at = viewport()->mapFromGlobal(global.toPoint());
    keyboard->SetHoverKey(static_cast<int>(y_axis->YToPitch(mapToScene(at).y())));
}

bool PianoWidget::WheelScaleY(double angle, QPointF pos) {
    const QPoint at(static_cast<int>(std::round(pos.x())), static_cast<int>(std::round(pos.y())));
    const double pitch = y_axis->YToPitch(mapToScene(at).y());
    user_zooming = true;
    y_axis->set_scale_factor(y_axis->scale_factor() * (angle / 120.0 * 0.2 + 1.0));
    user_zooming = false;
    AlignPitchToY(pitch, pos.y());
    return true;
}

void PianoWidget::KeepVerticalPlace() {
    if (!y_axis) {  // null while the constructor runs
        return;
    }
    const double height = viewport()->height();
    kept_centre_pitch = y_axis->YToPitch(ViewYToSceneY(height / 2.0));
    if (!showing_keys && y_axis->scale_factor() != shown_key_factor) {
        chosen_key_factor = y_axis->scale_factor();
        shown_key_factor = chosen_key_factor;
        zoomed_past_two_octaves = user_zooming && height < kKeysInSight * y_axis->KeyHeight();
    }
}

void PianoWidget::RestoreVerticalPlace() {
    if (!y_axis) {
        return;
    }
    ShowKeys();
    AlignPitchToY(kept_centre_pitch, viewport()->height() / 2.0);
}

void PianoWidget::ChooseKeyFactor(double factor, bool closer_zoom) {
    chosen_key_factor = std::clamp(factor, y_axis->min_scale_factor(), y_axis->max_scale_factor());
    zoomed_past_two_octaves = closer_zoom;
    ShowKeys();
}

void PianoWidget::ShowKeys() {
    const double height = viewport()->height();
    double factor = chosen_key_factor;
    if (!zoomed_past_two_octaves && height > 0) {
        factor = std::min(factor, height / kKeysInSight / y_axis->unit_size());
    }
    factor = std::max(factor, y_axis->min_scale_factor());
    if (factor != y_axis->scale_factor()) {
        const QScopedValueRollback<bool> rule(showing_keys, true);
        y_axis->set_scale_factor(factor);
    }
    shown_key_factor = y_axis->scale_factor();
}

void PianoWidget::ScaleRows() {
    setTransform(QTransform::fromScale(1.0, y_axis->scale_factor()));
}

void PianoWidget::SetBottomMargin(int margin) {
    bottom_margin = margin;
    UpdateScrollBarGeometry();
}

void PianoWidget::AlignPitchToY(double pitch, double y) {
    ScrollSceneYToViewY(y_axis->PitchToY(pitch), y);
}

const QCursor& PianoWidget::ToolCursor(const QString& image) const {
    // Kept by the view, not in a static: pixmaps must go before the
    // application does.
    auto it = cursors.find(image);
    if (it == cursors.end()) {
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        const QPixmap pixmap = QIcon(image).pixmap(QSize(kCursorSize, kCursorSize), ratio);
        it = cursors.insert(image, QCursor(pixmap, kCursorHotSpot.x(), kCursorHotSpot.y()));
    }
    return *it;
}

void PianoWidget::PianoToolChanged() {
    state->ClearState(true);
    ApplyTool();
}

void PianoWidget::ApplyTool() {
    MenuEditObj* menu = MenuEditObj::GetInstance();
    const bool pitch_mode = state->IsPitchMode();
    const bool pen = menu->GetTool(MenuEditObj::kNoteKind) == kToolPen;
    // Drawing (notes or the pitch line) needs the plain drag for itself.
    SetClickMovesPlayhead(!(pitch_mode || pen));
    setDragMode(pitch_mode || pen ? QGraphicsView::NoDrag : QGraphicsView::RubberBandDrag);
    if (const std::optional<QCursor> cursor = CursorOfTool(pitch_mode, menu->GetTool(ToolKind(state)))) {
        viewport()->setCursor(*cursor);
    }
}

void PianoWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A right press on an anchor or its panel belongs to the anchor tool.
    if (event->button() == Qt::RightButton && !itemAt(at) &&
        !(state->IsPitchMode() && piano_scene && piano_scene->GetPitchLineEditor()->TakesPressAt(mapToScene(at)))) {
        MenuEditObj::GetInstance()->PopupAt(ToolKind(state), event->globalPosition());
        return;
    }
    VNGraphicsWidget::mousePressEvent(event);
}

void PianoWidget::mouseMoveEvent(QMouseEvent* event) {
    UpdateHoverKey(event->globalPosition());
    if (MenuEditObj::GetInstance()->HoverAt(event->globalPosition())) {
        return;
    }
    VNGraphicsWidget::mouseMoveEvent(event);
}

void PianoWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (MenuEditObj::GetInstance()->CloseAndApply()) {
        emit state->SnPianoToolChanged();
        return;
    }
    VNGraphicsWidget::mouseReleaseEvent(event);
}

void PianoWidget::leaveEvent(QEvent* event) {
    VNGraphicsWidget::leaveEvent(event);
    pointer_global.reset();
    keyboard->SetHoverKey(PianoRollWidget::kNoKey);
}

void PianoWidget::resizeEvent(QResizeEvent* event) {
    VNGraphicsWidget::resizeEvent(event);
    LayoutKeyboard();
    // A working size is remembered; one too short for two octaves of the
    // least keys only passes (a dock opening, a layout on its way).
    if (viewport()->height() >= kKeysInSight * PianoScaleYAxis::kMinKeyHeight) {
        state->SaveViewRange();
    }
}

void PianoWidget::focusInEvent(QFocusEvent* event) {
    VNGraphicsWidget::focusInEvent(event);
    VNClipBoard::GetInstance()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::Piano));
}

void PianoWidget::focusOutEvent(QFocusEvent* event) {
    VNGraphicsWidget::focusOutEvent(event);
    VNClipBoard::GetInstance()->ViewFocusOut(*event);
}

}  // namespace vynoa
