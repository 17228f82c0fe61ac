/*
 * Holds a set of tick and pitch points over the piano scene, draws them with a smooth curve and
 * turns the mouse into undoable steps. A press normally begins an Edit in the gesture host, moves
 * reach it through the host and end in DragAnchor, and the release finishes it; the apply button
 * begins an Apply and finishes it within the same press. Both work on the one state `live` and
 * keep deep copies of it for undo, because a drag changes points in place. Panel, buttons and hit
 * areas are computed from `live` and the axes on demand.
 */
#include "view/piano/AnchorLayer.h"

#include <QColor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>

#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PixelSpace.h"
#include "view/piano/CurveStroke.h"
#include "view/undo/GestureHost.h"
#include "view/undo/command/params/AnchorCommand.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {
// Sizes in screen pixels, the same at every key height.
// How far from an anchor's centre a press still takes it.
constexpr double kHitReach = 5.0;
// The panel reaches this far past the outermost anchors, and is never
// smaller than the minimum size (room for the two buttons).
constexpr double kPanelMargin = 30;
// The margins alone make the panel 60 wide, so this floor takes effect while the anchors span less
// than 4 pixels.
constexpr double kPanelMinWidth = 64;
constexpr double kPanelMinHeight = 32;
constexpr double kPanelRadius = 4.0;
constexpr int kButtonSize = 24;
constexpr double kButtonTop = 4;
constexpr double kCancelFromRight = 30;
// 30 + 24 = 54: the apply button ends exactly where the cancel button begins, so the two touch
// without overlapping.
constexpr double kApplyFromRight = kCancelFromRight + kButtonSize;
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
    // ScenePoint dereferences the axes unchecked, so `live` needs them before the first paint or
    // hit test.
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
        // Sharing the point objects would let a later drag rewrite a state saved for undo.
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

// Starts from a new path, since appending would keep the old curve. Anchors at scene (100, 40) and
// (200, 80) get the control points (150, 40) and (150, 80), so the curve runs level through each
// anchor and x never turns back.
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
    // The binary search needs the points sorted by tick. Inserting tick 20 into 10, 20, 20 gives
    // index 1, ahead of its equals.
    const auto at = std::lower_bound(anchors.points.cbegin(), anchors.points.cend(), point->x(),
                                     [](const std::shared_ptr<QPointF>& a, double tick) { return a->x() < tick; });
    // Taken before the insertion, which may invalidate the iterator.
    const int index = static_cast<int>(at - anchors.points.cbegin());
    anchors.points.insert(index, std::move(point));
    RebuildAnchorPath(anchors);
    return index;
}

void AnchorLayer::RemoveAnchor(AnchorState& anchors, const std::shared_ptr<QPointF>& point) {
    anchors.points.removeOne(point);
    RebuildAnchorPath(anchors);
}

// Needs the points sorted. A tick outside the anchors gets the pitch of the nearer end, an empty
// set gives 0, and among anchors on one tick the last one counts.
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
    // 1/64 is (3/4 / 3)³ from Cardano's formula. It keeps the root larger than |q|, so the second
    // cube root takes a negative number, which std::cbrt accepts. For u = 0.5, q is 0, the root is
    // 0.125 and s = 0.5 - 0.5 + 0.5 = 0.5. The clamp absorbs rounding at the ends.
    const double root = std::sqrt(q * q + 1.0 / 64.0);
    const double s = std::clamp(std::cbrt(q + root) + std::cbrt(q - root) + 0.5, 0.0, 1.0);
    // Its pitch: a's pitch for the first two control points, b's for the
    // last two.
    return a.y() + (b.y() - a.y()) * s * s * (3.0 - 2.0 * s);
}

// ---- Hit tests ----

double AnchorLayer::ScenePerPixel() const {
    // Vertical pixel sizes are multiplied by this factor; horizontal ones are used directly as
    // scene units.
    return y_axis->PixelsToSceneY(1.0);
}

std::shared_ptr<QPointF> AnchorLayer::AnchorAt(QPointF pos) {
    RebuildAnchorPath(live);
    const double reach_y = kHitReach * ScenePerPixel();
    for (const std::shared_ptr<QPointF>& point : live.points) {
        const QPointF at = ScenePoint(live, *point);
        // The reach is a box, not a circle: 5 pixels off in both directions at once still hits.
        if (std::abs(pos.x() - at.x()) <= kHitReach && std::abs(pos.y() - at.y()) <= reach_y) {
            return point;
        }
    }
    return nullptr;
}

// The points are sorted by tick but not by pitch, so the vertical extent needs the full scan.
// Anchors at scene x 100 and 200 give a left edge of 70 and a width of 160; a single anchor at 100
// gives 70 and the minimum 64.
QRectF AnchorLayer::PanelRect() const {
    if (live.points.isEmpty()) {
        return QRectF();
    }
    const QPointF first = ScenePoint(live, *live.points.first());
    double min_x = first.x();
    double max_x = min_x;
    double min_y = first.y();
    double max_y = min_y;
    for (const std::shared_ptr<QPointF>& point : live.points) {
        const QPointF at = ScenePoint(live, *point);
        min_x = std::min(min_x, at.x());
        max_x = std::max(max_x, at.x());
        min_y = std::min(min_y, at.y());
        max_y = std::max(max_y, at.y());
    }
    const double py = ScenePerPixel();
    const double width = std::max(max_x - min_x + 2 * kPanelMargin, kPanelMinWidth);
    const double height = std::max(max_y - min_y + 2 * kPanelMargin * py, kPanelMinHeight * py);
    return QRectF(min_x - kPanelMargin, min_y - kPanelMargin * py, width, height);
}

QRectF AnchorLayer::ButtonRect(double from_right) const {
    const QRectF panel = PanelRect();
    const double py = ScenePerPixel();
    // Without anchors the result is a null rectangle, which contains no point; offsets from a null
    // panel would instead leave a button that can be hit near the scene's origin.
    return panel.isValid() ? QRectF(panel.right() - from_right, panel.top() + kButtonTop * py, kButtonSize,
                                    kButtonSize * py)
                           : QRectF();
}

QRectF AnchorLayer::CancelRect() const {
    return ButtonRect(kCancelFromRight);
}

QRectF AnchorLayer::ApplyRect() const {
    return ButtonRect(kApplyFromRight);
}

bool AnchorLayer::IsOverControl(QPointF pos) {
    return ApplyRect().contains(pos) || CancelRect().contains(pos) || AnchorAt(pos) != nullptr;
}

// ---- Painting ----

void AnchorLayer::Paint(QPainter* painter) {
    // The axes may have changed scale since the last rebuild, and the path drawn at the end must
    // agree with the dots computed below.
    RebuildAnchorPath(live);
    const QRectF panel = PanelRect();
    if (!panel.isValid()) {
        return;
    }
    // The anchors stand on their pitches; the panel's margins, its buttons,
    // the dots and the lines keep their pixel sizes at every key height.
    const double py = ScenePerPixel();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(kPanelColor);
    painter->setPen(CosmeticPen(Qt::white, 1.0));
    // The vertical radius is scaled separately so that the corners look round on screen at every
    // key height.
    painter->drawRoundedRect(panel, kPanelRadius, kPanelRadius * py);
    for (const auto& [button, pixmap] : {std::pair(CancelRect(), &cancel_pixmap), std::pair(ApplyRect(), &apply_pixmap)}) {
        const PixelSpace pixels(painter, button.topLeft(), py);
        painter->drawPixmap(QPointF(0, 0), *pixmap);
    }

    painter->setPen(Qt::NoPen);
    for (const std::shared_ptr<QPointF>& point : live.points) {
        const QPointF at = ScenePoint(live, *point);
        painter->setBrush(Qt::white);
        // The red disc painted over this white one leaves a white ring 2 pixels wide.
        painter->drawEllipse(at, kOuterRadius, kOuterRadius * py);
        painter->setBrush(kAnchorColor);
        painter->drawEllipse(at, kInnerRadius, kInnerRadius * py);
    }
    if (live.points.size() >= 2) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(CosmeticPen(Qt::white, kPathWidth));
        painter->drawPath(live.path);
    }
    painter->restore();
}

// ---- Gestures ----

class AnchorLayer::Edit : public EditGesture {
public:
    // A press at `pos`: it holds the anchor there, or places a new one
    // (which it does not drag); `cancel`: it clears the anchors instead.
    Edit(AnchorLayer* layer, QPointF pos, bool cancel) : layer(layer), before(CopyAnchorState(layer->live)) {
        // `before` was copied in the initializer list, ahead of any change made here.
        if (cancel) {
            // `dragged` stays null on this path, so later moves and a right-button release change
            // nothing.
            layer->ClearLive();
            return;
        }
        if (std::shared_ptr<QPointF> hit = layer->AnchorAt(pos)) {
            // Holds the very object in the list, which is how DragAnchor and RemoveAnchor find it
            // again.
            dragged = std::move(hit);
        } else {
            InsertAnchor(layer->live, std::make_shared<QPointF>(layer->x_axis->SceneXToTick(pos.x()),
                                                                layer->y_axis->YToPitch(pos.y())));
        }
        layer->UpdateScene();
    }

    QString StepName() const override { return QStringLiteral("编辑锚点"); }
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers) override {
        if (dragged && layer) {
            layer->DragAnchor(dragged, pos);
        }
    }
    // The right button's release deletes the held anchor.
    void DeleteHeld() {
        // An anchor placed by this same press is not held, so a right click on an empty spot
        // leaves its new anchor standing.
        if (dragged && layer) {
            RemoveAnchor(layer->live, dragged);
            layer->UpdateScene();
        }
    }
    void AddCommands(QUndoCommand* parent) override {
        if (layer) {
            // The state after the edit is copied too, so later drags cannot reach into the
            // command. The parent command owns this one.
            new AnchorCommand(layer, std::make_shared<const AnchorState>(before),
                              std::make_shared<const AnchorState>(CopyAnchorState(layer->live)), parent);
        }
    }
    void Restore() override {
        if (layer) {
            layer->ShowAnchors(before);
        }
    }

private:
    // Turns null if the layer is destroyed while the gesture still exists, hence the checks before
    // each use outside the constructor.
    QPointer<AnchorLayer> layer;
    // The anchors shown at the press.
    const AnchorState before;
    // The held anchor (one of the shown ones).
    std::shared_ptr<QPointF> dragged;
};

// Samples the anchor curve into the pitch curve at commit time. It never receives a move: PitchOf
// supplies no pointer mapping, and ApplyAnchors finishes it right after it begins.
class AnchorLayer::Apply : public CurveStroke {
public:
    // Writes pattern ticks lo .. hi.
    Apply(AnchorLayer* layer, std::shared_ptr<SingPattern> pattern, int lo, int hi)
        : CurveStroke(layer->state, PitchOf(std::move(pattern)), QStringLiteral("提交锚点")),
          layer(layer),
          lo(lo),
          hi(hi) {}

    void Restore() override {
        CurveStroke::Restore();
        // `shown` is set once AddOwnCommands has cleared the anchors; before that they are still
        // on screen and need no return.
        if (layer && shown) {
            layer->ShowAnchors(*shown);
        }
    }

protected:
    // CurveStroke::AddCommands calls this before it adds the record's command, so the values must
    // be written here to be part of the step.
    void AddOwnCommands(QUndoCommand* parent) override {
        if (!layer) {
            return;
        }
        const int pos = curve.pattern->GetRealPos();
        QList<float> values;
        // Both ends are written: lo 10 and hi 20 make 11 values.
        values.reserve(hi - lo + 1);
        for (int i = lo; i <= hi; ++i) {
            // Curve indexes count from the pattern's start while anchors hold song ticks, so index
            // i reads tick pos + i. The clamp matters for anchors placed outside the pitch range.
            values.append(
                static_cast<float>(std::clamp<double>(PitchOnCurve(layer->live, pos + i), kLowestPitch, kHighestPitch)));
        }
        // Must follow the sampling and precede ClearLive, which empties the points both of them
        // read.
        shown = std::make_shared<const AnchorState>(CopyAnchorState(layer->live));
        layer->ClearLive();
        new AnchorCommand(layer, shown, std::make_shared<const AnchorState>(CopyAnchorState(layer->live)), parent);
        Write(lo, values);
    }

private:
    QPointer<AnchorLayer> layer;
    const int lo;
    const int hi;
    std::shared_ptr<const AnchorState> shown;
};

bool AnchorLayer::IsPressing() const {
    // Matches the owner passed to Begin, so a gesture begun for another owner does not count as a
    // press here.
    return state->Gestures()->IsRunningFor(this);
}

// ---- Mouse ----

void AnchorLayer::MousePress(QGraphicsSceneMouseEvent* event) {
    GestureHost* host = state->Gestures();
    if (IsPressing()) {
        // Masks out the button just pressed. With left held and right pressed, left remains and
        // the press goes on; with no other button down, the running gesture is stale.
        if (event->buttons() & ~event->button()) {
            return;  // a second button joins the press that is on
        }
        host->Abort();  // the release of the last press never came
    }
    const QPointF pos = event->scenePos();
    // The buttons are tested before the anchors, so an anchor lying under a button cannot be
    // grabbed there.
    if (ApplyRect().contains(pos)) {
        ApplyAnchors();
        return;
    }
    const bool cancel = CancelRect().contains(pos);
    host->Begin([this, pos, cancel] { return std::make_unique<Edit>(this, pos, cancel); }, this);
}

void AnchorLayer::MouseMove(QGraphicsSceneMouseEvent* event) {
    const QPointF pos = event->scenePos();
    if (!IsPressing()) {
        const bool over_button = ApplyRect().contains(pos) || CancelRect().contains(pos);
        SetViewportCursor(over_button || AnchorAt(pos) ? Qt::PointingHandCursor : Qt::CrossCursor);
        return;
    }
    state->Gestures()->MoveTo(pos);
}

void AnchorLayer::DragAnchor(const std::shared_ptr<QPointF>& dragged, QPointF pos) {
    SetViewportCursor(Qt::PointingHandCursor);
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    const int tick = x_axis->SceneXToTick(pos.x());
    // For a pattern at tick 480 lasting 960, ticks 481 to 1439 are accepted. Outside them the
    // pitch does not follow the pointer either.
    if (!pattern || tick <= pattern->GetRealPos() || tick >= pattern->GetRealPos() + pattern->GetRealDur()) {
        return;  // the anchor stays strictly inside the pattern
    }
    // Removed before its tick changes and then inserted again, because changing it in place could
    // break the order the binary searches rely on. The gesture's own pointer keeps the object
    // alive meanwhile.
    RemoveAnchor(live, dragged);
    dragged->setX(tick);
    dragged->setY(y_axis->YToPitch(pos.y()));
    InsertAnchor(live, dragged);
    UpdateScene();
}

void AnchorLayer::MouseRelease(QGraphicsSceneMouseEvent* event) {
    if (!IsPressing()) {
        return;  // its press went elsewhere
    }
    GestureHost* host = state->Gestures();
    // The deletion has to come before Finish, so that the state copied for the step lacks the
    // anchor. Any button's release ends the press: with left held, clicking right deletes the
    // anchor and the later left release finds no gesture.
    if (auto* edit = dynamic_cast<Edit*>(host->Running()); edit && event->button() == Qt::RightButton) {
        edit->DeleteHeld();
    }
    host->Finish();
}

// ---- Apply and cancel ----

void AnchorLayer::ApplyAnchors() {
    const std::shared_ptr<SingPattern> pattern = state->GetPattern();
    if (!pattern) {
        return;
    }
    const int pos = pattern->GetRealPos();
    const int dur = std::max(0, pattern->GetRealDur());
    int first = 0;
    int last = 0;
    // With fewer than two anchors first and last both stay 0, which leads to the clearing branch
    // below.
    if (live.points.size() >= 2) {
        first = static_cast<int>(live.points.first()->x());
        last = static_cast<int>(live.points.last()->x());
    }
    // Limits the anchors' span to the pattern, as curve indexes. For a pattern at 480 lasting 960,
    // anchors at 400 and 1000 give 0 to 520; anchors at 100 and 300 give 0 to -180, an empty
    // range.
    const int lo = std::max(0, first - pos);
    const int hi = std::min(dur, last - pos);
    GestureHost* host = state->Gestures();
    if (first == last || lo > hi) {
        // Nothing to write: the anchors go as with the cancel button, and
        // the release pushes that step.
        host->Begin([this] { return std::make_unique<Edit>(this, QPointF(), true); }, this);
        return;
    }
    // Finish runs only if Begin succeeded. The captures by reference rely on Begin calling the
    // function before it returns.
    host->Begin([&] { return std::make_unique<Apply>(this, pattern, lo, hi); }, this) && host->Finish();
}

void AnchorLayer::ClearAnchors() {
    // Aborting gives back the anchors of the press, so it must come before the clearing or they
    // would reappear.
    if (IsPressing()) {
        state->Gestures()->Abort();
    }
    ClearLive();
}

void AnchorLayer::ClearLive() {
    ClearAnchorState(live);
    UpdateScene();
}

void AnchorLayer::ShowAnchors(const AnchorState& anchors) {
    // `anchors` must not be `live` itself, which is emptied here before the copy.
    ClearAnchorState(live);
    live = CopyAnchorState(anchors);
    // The layer's own axes replace those of the saved state, and the path is rebuilt because the
    // scales may differ from when it was saved.
    live.x_axis = x_axis;
    live.y_axis = y_axis;
    RebuildAnchorPath(live);
    UpdateScene();
}

}  // namespace vynoa
