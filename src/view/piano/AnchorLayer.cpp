#include "view/piano/AnchorLayer.h"

#include <QColor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>

#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/RequestCurveRendering.h"
#include "view/undo/EditStep.h"
#include "view/undo/command/params/AnchorCommand.h"
#include "view/undo/command/params/CurveEditCommand.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {
// How far from an anchor's centre a press still takes it (scene pixels).
constexpr double kHitReach = 5.0;
// The panel reaches this far past the outermost anchors, and is never
// smaller than the minimum size (room for the two buttons).
constexpr int kPanelMargin = 30;
constexpr int kPanelMinWidth = 64;
constexpr int kPanelMinHeight = 32;
constexpr double kPanelRadius = 4.0;
constexpr int kButtonSize = 24;
constexpr int kButtonTop = 4;
constexpr int kCancelFromRight = 30;
constexpr int kApplyFromRight = kCancelFromRight + kButtonSize;
constexpr double kOuterRadius = 5.0;
constexpr double kInnerRadius = 3.0;
constexpr double kPathWidth = 1.5;
const QColor kPanelColor(0xFF, 0xFF, 0xFF, 0x33);
const QColor kAnchorColor(0xFF, 0x3A, 0x3A);

QPixmap ButtonPixmap(const char* image) {
    return QIcon(QStringLiteral(":/img/params/%1").arg(QLatin1String(image))).pixmap(kButtonSize, kButtonSize);
}

// The scene position of an anchor at the axes' current scales.
QPointF ScenePoint(const AnchorState& anchors, const QPointF& anchor) {
    return QPointF(anchors.x_axis->TickToSceneX(static_cast<int>(anchor.x())), anchors.y_axis->PitchToY(anchor.y()));
}
}  // namespace

AnchorLayer::AnchorLayer(QObject* parent, PianoState* state, ScaledXAxis* x, PianoScaleYAxis* y)
    : QObject(parent),
      cancel_pixmap(ButtonPixmap("cancel_button")),
      apply_pixmap(ButtonPixmap("apply_button")),
      x_axis(x),
      y_axis(y),
      state(state) {
    live.x_axis = x;
    live.y_axis = y;
    connect(state, &PianoState::SnClearState, this, &AnchorLayer::ClearAnchors);
}

AnchorLayer::~AnchorLayer() = default;

QGraphicsScene* AnchorLayer::Scene() const {
    return qobject_cast<QGraphicsScene*>(parent());
}

void AnchorLayer::UpdateScene() const {
    if (QGraphicsScene* scene = Scene()) {
        scene->update();
    }
}

void AnchorLayer::SetViewportCursor(Qt::CursorShape shape) const {
    if (PianoWidget* view = state->GetView()) {
        view->viewport()->setCursor(shape);
    }
}

// ---- Operations on an anchor set ----

AnchorState AnchorLayer::CopyAnchorState(const AnchorState& anchors) {
    AnchorState copy;
    copy.points.reserve(anchors.points.size());
    for (const std::shared_ptr<QPointF>& point : anchors.points) {
        copy.points.append(std::make_shared<QPointF>(*point));
    }
    copy.path = anchors.path;
    copy.x_axis = anchors.x_axis;
    copy.y_axis = anchors.y_axis;
    return copy;
}

void AnchorLayer::ClearAnchorState(AnchorState& anchors) {
    anchors.points.clear();
    RebuildAnchorPath(anchors);
}

void AnchorLayer::RebuildAnchorPath(AnchorState& anchors) {
    anchors.path = QPainterPath();
    if (anchors.points.size() < 2 || !anchors.x_axis || !anchors.y_axis) {
        return;
    }
    QPointF from = ScenePoint(anchors, *anchors.points.first());
    anchors.path.moveTo(from);
    for (qsizetype i = 1; i < anchors.points.size(); ++i) {
        const QPointF to = ScenePoint(anchors, *anchors.points[i]);
        const double middle = (from.x() + to.x()) / 2.0;
        anchors.path.cubicTo(QPointF(middle, from.y()), QPointF(middle, to.y()), to);
        from = to;
    }
}

int AnchorLayer::InsertAnchor(AnchorState& anchors, std::shared_ptr<QPointF> point) {
    const auto at = std::lower_bound(anchors.points.cbegin(), anchors.points.cend(), point->x(),
                                     [](const std::shared_ptr<QPointF>& a, double tick) { return a->x() < tick; });
    const int index = static_cast<int>(at - anchors.points.cbegin());
    anchors.points.insert(index, std::move(point));
    RebuildAnchorPath(anchors);
    return index;
}

void AnchorLayer::RemoveAnchor(AnchorState& anchors, const std::shared_ptr<QPointF>& point) {
    anchors.points.removeOne(point);
    RebuildAnchorPath(anchors);
}

double AnchorLayer::PitchOnCurve(const AnchorState& anchors, int tick) {
    const QList<std::shared_ptr<QPointF>>& points = anchors.points;
    if (points.isEmpty()) {
        return 0.0;
    }
    // a: the last anchor at or before the tick; b: the one after it.
    const auto after = std::upper_bound(points.cbegin(), points.cend(), tick,
                                        [](int t, const std::shared_ptr<QPointF>& p) { return t < p->x(); });
    if (after == points.cbegin()) {
        return points.first()->y();
    }
    const QPointF& a = **(after - 1);
    if (after == points.cend() || a.x() == tick) {
        return a.y();
    }
    const QPointF& b = **after;
    // The cubic's tick, with a at 0 and b at 1, is 1.5 s - 1.5 s² + s³ of
    // its parameter s (both control points at the middle): strictly
    // growing, so one s answers each tick. With s = w + 1/2 it reads
    // w³ + 3/4 w = u - 1/2, solved by Cardano's formula.
    const double u = (tick - a.x()) / (b.x() - a.x());
    const double q = (u - 0.5) / 2.0;
    const double root = std::sqrt(q * q + 1.0 / 64.0);
    const double s = std::clamp(std::cbrt(q + root) + std::cbrt(q - root) + 0.5, 0.0, 1.0);
    // Its pitch: a's pitch for the first two control points, b's for the
    // last two.
    return a.y() + (b.y() - a.y()) * s * s * (3.0 - 2.0 * s);
}

// ---- Hit tests ----

std::shared_ptr<QPointF> AnchorLayer::AnchorAt(QPointF pos) {
    RebuildAnchorPath(live);
    for (const std::shared_ptr<QPointF>& point : live.points) {
        const QPointF at = ScenePoint(live, *point);
        if (std::abs(pos.x() - at.x()) <= kHitReach && std::abs(pos.y() - at.y()) <= kHitReach) {
            return point;
        }
    }
    return nullptr;
}

QRect AnchorLayer::PanelRect() const {
    if (live.points.isEmpty()) {
        return QRect();
    }
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    for (qsizetype i = 0; i < live.points.size(); ++i) {
        const QPointF at = ScenePoint(live, *live.points[i]);
        const int x = static_cast<int>(at.x());
        const int y = static_cast<int>(at.y());
        min_x = i == 0 ? x : std::min(min_x, x);
        max_x = i == 0 ? x : std::max(max_x, x);
        min_y = i == 0 ? y : std::min(min_y, y);
        max_y = i == 0 ? y : std::max(max_y, y);
    }
    return QRect(min_x - kPanelMargin, min_y - kPanelMargin,
                 std::max(max_x - min_x + 2 * kPanelMargin, kPanelMinWidth),
                 std::max(max_y - min_y + 2 * kPanelMargin, kPanelMinHeight));
}

QRect AnchorLayer::CancelRect() const {
    const QRect panel = PanelRect();
    return panel.isValid() ? QRect(panel.right() - kCancelFromRight, panel.top() + kButtonTop, kButtonSize, kButtonSize)
                           : QRect();
}

QRect AnchorLayer::ApplyRect() const {
    const QRect panel = PanelRect();
    return panel.isValid() ? QRect(panel.right() - kApplyFromRight, panel.top() + kButtonTop, kButtonSize, kButtonSize)
                           : QRect();
}

bool AnchorLayer::IsOverControl(QPointF pos) {
    return QRectF(ApplyRect()).contains(pos) || QRectF(CancelRect()).contains(pos) || AnchorAt(pos) != nullptr;
}

// ---- Painting ----

void AnchorLayer::Paint(QPainter* painter) {
    RebuildAnchorPath(live);
    const QRect panel = PanelRect();
    if (!panel.isValid()) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(kPanelColor);
    painter->setPen(QPen(Qt::white, 1.0));
    painter->drawRoundedRect(panel, kPanelRadius, kPanelRadius);
    painter->drawPixmap(CancelRect().topLeft(), cancel_pixmap);
    painter->drawPixmap(ApplyRect().topLeft(), apply_pixmap);

    painter->setPen(Qt::NoPen);
    for (const std::shared_ptr<QPointF>& point : live.points) {
        const QPointF at = ScenePoint(live, *point);
        painter->setBrush(Qt::white);
        painter->drawEllipse(at, kOuterRadius, kOuterRadius);
        painter->setBrush(kAnchorColor);
        painter->drawEllipse(at, kInnerRadius, kInnerRadius);
    }
    if (live.points.size() >= 2) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::white, kPathWidth));
        painter->drawPath(live.path);
    }
    painter->restore();
}

// ---- Mouse ----

void AnchorLayer::MousePress(QGraphicsSceneMouseEvent* event) {
    if (pressing) {
        return;  // a second button joins the press that is on
    }
    const QPointF pos = event->scenePos();
    pressing = true;
    committing = false;
    if (QRectF(ApplyRect()).contains(pos)) {
        ApplyAnchors();
        return;
    }
    if (QRectF(CancelRect()).contains(pos)) {
        before = CopyAnchorState(live);
        ClearAnchors();
        return;
    }
    before = CopyAnchorState(live);
    if (std::shared_ptr<QPointF> hit = AnchorAt(pos)) {
        dragged = std::move(hit);
    } else {
        InsertAnchor(live, std::make_shared<QPointF>(x_axis->SceneXToTick(pos.x()), y_axis->YToPitch(pos.y())));
    }
    dragging = true;
    UpdateScene();
}

void AnchorLayer::MouseMove(QGraphicsSceneMouseEvent* event) {
    const QPointF pos = event->scenePos();
    const bool over_button = QRectF(ApplyRect()).contains(pos) || QRectF(CancelRect()).contains(pos);
    if (!dragging) {
        SetViewportCursor(over_button || AnchorAt(pos) ? Qt::PointingHandCursor : Qt::CrossCursor);
        return;
    }
    if (!dragged) {
        return;
    }
    SetViewportCursor(Qt::PointingHandCursor);
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    const int tick = x_axis->SceneXToTick(pos.x());
    if (!pattern || tick <= pattern->GetRealPos() || tick >= pattern->GetRealPos() + pattern->GetRealDur()) {
        return;  // the anchor stays strictly inside the pattern
    }
    RemoveAnchor(live, dragged);
    dragged->setX(tick);
    dragged->setY(y_axis->YToPitch(pos.y()));
    InsertAnchor(live, dragged);
    UpdateScene();
}

void AnchorLayer::MouseRelease(QGraphicsSceneMouseEvent* event) {
    if (!pressing) {
        return;  // its press went elsewhere
    }
    pressing = false;
    dragging = false;
    if (dragged) {
        if (event->button() == Qt::RightButton) {
            RemoveAnchor(live, dragged);
            UpdateScene();
        }
        dragged.reset();
    }
    if (std::exchange(committing, false)) {
        return;  // the apply button pushed its own step
    }
    PushEdit();
}

void AnchorLayer::PushEdit() {
    auto shown = std::make_shared<const AnchorState>(std::exchange(before, AnchorState()));
    EditStep step(QStringLiteral("编辑锚点"), state->seams.push_command);
    if (!step.Open()) {
        ShowAnchors(*shown);  // a rendering pass reads the model: no step
        return;
    }
    new AnchorCommand(this, std::move(shown), std::make_shared<const AnchorState>(CopyAnchorState(live)),
                      step.Parent());
    step.Commit();
}

// ---- Apply and cancel ----

void AnchorLayer::ApplyAnchors() {
    committing = true;
    const std::shared_ptr<SingPattern> pattern = state->GetPattern();
    if (!pattern) {
        return;
    }
    const int pos = pattern->GetRealPos();
    const int dur = std::max(0, pattern->GetRealDur());
    int first = 0;
    int last = 0;
    if (live.points.size() >= 2) {
        first = static_cast<int>(live.points.first()->x());
        last = static_cast<int>(live.points.last()->x());
    }
    const int lo = std::max(0, first - pos);
    const int hi = std::min(dur, last - pos);
    if (first == last || lo > hi) {
        // Nothing to write: the anchors go as with the cancel button, and
        // the release (or, outside a press, this call) pushes that step.
        committing = false;
        before = CopyAnchorState(live);
        ClearAnchors();
        if (!pressing) {
            PushEdit();
        }
        return;
    }
    EditStep step(QStringLiteral("提交锚点"), state->seams.push_command);
    if (!step.Open()) {
        return;
    }
    const QList<float> old_values = pattern->GetCurve(kCurvePitch).mid(lo, hi - lo + 1);
    QList<float> new_values;
    new_values.reserve(hi - lo + 1);
    for (int i = lo; i <= hi; ++i) {
        new_values.append(static_cast<float>(std::clamp<double>(PitchOnCurve(live, pos + i), kLowestPitch, kHighestPitch)));
    }
    pattern->SetCurveValues(kCurvePitch, lo, new_values);
    auto shown = std::make_shared<const AnchorState>(CopyAnchorState(live));
    ClearAnchors();
    new AnchorCommand(this, std::move(shown), std::make_shared<const AnchorState>(CopyAnchorState(live)),
                      step.Parent());
    new CurveEditCommand(state, pattern, lo, kCurvePitch, old_values, new_values, step.Parent());
    step.Commit();
    RequestCurveRendering();
}

void AnchorLayer::ClearAnchors() {
    ClearAnchorState(live);
    dragged.reset();
    UpdateScene();
}

void AnchorLayer::ShowAnchors(const AnchorState& anchors) {
    ClearAnchorState(live);
    dragged.reset();
    live = CopyAnchorState(anchors);
    live.x_axis = x_axis;
    live.y_axis = y_axis;
    RebuildAnchorPath(live);
    UpdateScene();
}

}  // namespace vynoa
