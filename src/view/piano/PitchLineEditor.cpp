#include "view/piano/PitchLineEditor.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>

#include "models/works/WorkServices.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/AnchorLayer.h"
#include "view/piano/CurveStrokeRecord.h"
#include "view/piano/EditableCurvePattern.h"
#include "view/piano/PianoState.h"
#include "view/piano/RequestCurveRendering.h"
#include "view/piano/VibratoLayer.h"
#include "view/undo/EditStep.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {
constexpr float kAbsent = -1.0f;
constexpr int kSmoothReach = 3;  // columns on each side of the moving average
// Pixels beside the changed columns that a stroke repaints: the pen's
// width and its antialiasing.
constexpr double kRepaintMargin = 2.0;
const QColor kRenderedColor(192, 192, 192);
constexpr double kRenderedWidth = 1.0;
constexpr double kEffectiveWidth = 1.5;

bool Present(float y) {
    return y > 0.0f;
}
}  // namespace

PitchLineEditor::PitchLineEditor(PianoState* state, QObject* parent)
    : QObject(parent),
      state(state),
      x_axis(state->GetXAxis()),
      y_axis(state->GetYAxis()),
      tool(kToolPen),
      anchors(new AnchorLayer(parent, state, x_axis, y_axis)),
      vibrato_layer(new VibratoLayer(parent, state)) {}

PitchLineEditor::~PitchLineEditor() = default;

bool PitchLineEditor::IsStroking() const {
    return pressing || vibrato_layer->IsDragging();
}

bool PitchLineEditor::IsAnchorPressing() const {
    return anchors->IsPressing();
}

bool PitchLineEditor::TakesPressAt(QPointF pos) const {
    return MenuEditObj::GetInstance()->GetTool(MenuEditObj::kPitchKind) == kToolAnchor &&
           anchors->IsOverControl(pos);
}

std::shared_ptr<SingPattern> PitchLineEditor::EditablePattern() const {
    return EditableCurvePattern(state);
}

int PitchLineEditor::ClampedIndex(const SingPattern& pattern, double scene_x) const {
    return std::clamp(x_axis->SceneXToTick(scene_x) - pattern.GetRealPos(), 0, std::max(0, pattern.GetRealDur()));
}

// ---- Painting ----

void PitchLineEditor::Smooth(const QVector<float>& raw, QVector<float>& smoothed) {
    // Copied into the caller's buffer, which keeps its storage between
    // paints.
    const int n = static_cast<int>(raw.size());
    smoothed.resize(n);
    std::copy(raw.cbegin(), raw.cend(), smoothed.begin());
    if (n < 2 * kSmoothReach + 1) {
        return;
    }
    // Sum and count of the present values among raw[k - 3 .. k + 3], moved
    // along as k grows.
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < 2 * kSmoothReach + 1; ++i) {
        if (Present(raw[i])) {
            sum += raw[i];
            ++count;
        }
    }
    for (int k = kSmoothReach;; ++k) {
        if (Present(raw[k])) {
            smoothed[k] = static_cast<float>(sum / count);
        }
        if (k + 1 >= n - kSmoothReach) {
            break;
        }
        const float leaving = raw[k - kSmoothReach];
        const float entering = raw[k + kSmoothReach + 1];
        if (Present(leaving)) {
            sum -= leaving;
            --count;
        }
        if (Present(entering)) {
            sum += entering;
            ++count;
        }
    }
}

void PitchLineEditor::Paint(QPainter* painter, const QRectF& rect) {
    if (!state->IsPitchMode() || !EditablePattern()) {
        return;
    }
    PaintLines(painter, rect);
    if (tool == kToolAnchor) {
        anchors->Paint(painter);  // also where the lines are not drawn
    } else if (tool == kToolVibrato) {
        vibrato_layer->Paint(painter);
    }
}

void PitchLineEditor::PaintLines(QPainter* painter, const QRectF& rect) {
    if (static_cast<int>(rect.width()) < 1) {
        return;
    }
    const std::shared_ptr<SingPattern> pattern = EditablePattern();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!pattern || !work) {
        return;
    }
    const int pos = pattern->GetRealPos();
    const int dur = std::max(0, pattern->GetRealDur());
    const int window = pos + pattern->GetPlayPos();
    const int first = static_cast<int>(std::lround(std::max(rect.left(), x_axis->TickToSceneX(window))));
    const int end = static_cast<int>(
        std::lround(std::min(rect.right(), x_axis->TickToSceneX(window + pattern->GetPlayDur()))));
    if (first >= end) {
        return;  // only the audible window is drawn
    }
    const int columns = end - first;
    const PatternID id = pattern->GetPatternId();
    const std::shared_ptr<const CurveContainer> curves = pattern->GetCurves();
    const QList<float>& user = curves->GetCurve(kCurvePitch);
    const int user_size = static_cast<int>(user.size());

    // One entry per column: the rendered pitch's y, then the sung pitch's
    // (the user's pitch where edited), absent where there is none.
    rendered_line.resize(columns);
    effective_line.resize(columns);
    for (int c = 0; c < columns; ++c) {
        const int tick = x_axis->SceneXToTick(first + c) - pos;
        const float rendered = work->GetParameterValue(id, kCurvePitch, std::clamp(tick, 0, dur));
        rendered_line[c] = rendered > 0.0f ? static_cast<float>(y_axis->PitchToY(rendered)) : kAbsent;
        effective_line[c] = tick >= 0 && tick < user_size && user[tick] > 0.0f
                                ? static_cast<float>(y_axis->PitchToY(user[tick]))
                                : rendered_line[c];
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(kRenderedColor, kRenderedWidth));
    Smooth(rendered_line, smoothing);
    DrawLine(painter, smoothing, first);
    painter->setPen(QPen(QBrush(Qt::white), kEffectiveWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    Smooth(effective_line, smoothing);
    DrawLine(painter, smoothing, first);
    painter->restore();
}

void PitchLineEditor::DrawLine(QPainter* painter, const QVector<float>& line, int first_column) {
    // Neighbouring present columns are joined; each run is one polyline.
    const int n = static_cast<int>(line.size());
    int c = 0;
    while (c < n) {
        if (!Present(line[c])) {
            ++c;
            continue;
        }
        points.clear();
        for (; c < n && Present(line[c]); ++c) {
            points.append(QPointF(first_column + c, line[c]));
        }
        if (points.size() > 1) {
            painter->drawPolyline(points.constData(), static_cast<int>(points.size()));
        }
    }
}

// ---- Strokes ----

void PitchLineEditor::MousePress(QGraphicsSceneMouseEvent* event) {
    if (!pressing &&
        MenuEditObj::GetInstance()->GetTool(MenuEditObj::kPitchKind) == kToolAnchor) {
        // Either button: the right one deletes the anchor it drags.
        tool = kToolAnchor;
        if (EditablePattern() && EditStep::GateOpen()) {
            anchors->MousePress(event);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (pressing) {
        // The release of the last stroke never came (the grab was lost).
        EndStroke(EditStep::GateOpen());
    }
    tool = MenuEditObj::GetInstance()->GetTool(MenuEditObj::kPitchKind);
    if (tool == kToolVibrato) {
        if (EditablePattern() && EditStep::GateOpen()) {
            vibrato_layer->MousePress(event);
        }
        return;
    }
    if (tool != kToolPen && tool != kToolEraser) {
        return;
    }
    std::shared_ptr<SingPattern> pattern = EditablePattern();
    if (!pattern || !EditStep::GateOpen()) {
        return;
    }
    pressing = true;
    last_point = event->scenePos();
    const int index = ClampedIndex(*pattern, last_point.x());
    record.Begin(std::move(pattern), kCurvePitch, index);
}

void PitchLineEditor::MouseMove(QGraphicsSceneMouseEvent* event) {
    tool = MenuEditObj::GetInstance()->GetTool(MenuEditObj::kPitchKind);
    if (!pressing && (tool == kToolAnchor || anchors->IsPressing())) {
        anchors->MouseMove(event);  // also without a button: the cursor follows
        return;
    }
    if (tool == kToolVibrato) {
        // Also without a button: the handles answer the hovering pointer.
        if (state->HasPattern()) {
            vibrato_layer->MouseMove(event);
        }
        return;
    }
    if (!pressing || !(event->buttons() & Qt::LeftButton) || !EditStep::GateOpen() ||
        (tool != kToolPen && tool != kToolEraser)) {
        return;
    }
    WriteSegment(last_point, event->scenePos());
}

void PitchLineEditor::WriteSegment(QPointF from, QPointF to) {
    SingPattern& pattern = *record.Pattern();
    const int i = ClampedIndex(pattern, from.x());
    const int j = std::min(x_axis->SceneXToTick(to.x()) - pattern.GetRealPos(), pattern.GetRealDur());
    if (j < 0) {
        return;  // left of the pattern: the previous point stays
    }
    const int lo = std::min(i, j);
    const int hi = std::max(i, j);
    QList<float> values(hi - lo + 1, CurveContainer::kNotEdited);
    if (tool == kToolPen) {
        // The straight line through (i, a) and (j, b), the same whichever
        // way the stroke runs; one tick takes the previous point's pitch.
        const double a = std::clamp<double>(y_axis->YToPitch(from.y()), kLowestPitch, kHighestPitch);
        const double b = std::clamp<double>(y_axis->YToPitch(to.y()), kLowestPitch, kHighestPitch);
        for (int k = lo; k <= hi; ++k) {
            const double v = i == j ? a : a + (b - a) * (k - i) / (j - i);
            values[k - lo] = static_cast<float>(v);
        }
    }
    record.Cover(lo, hi);
    pattern.SetCurveValues(kCurvePitch, lo, values);
    last_point = to;
    if (QGraphicsScene* scene = qobject_cast<QGraphicsScene*>(parent())) {
        // Only the columns whose smoothed line the segment changed, and the
        // width of the pen beside them.
        const double margin = kSmoothReach + kRepaintMargin;
        const double left = x_axis->TickToSceneX(pattern.GetRealPos() + lo) - margin;
        const double right = x_axis->TickToSceneX(pattern.GetRealPos() + hi + 1) + margin;
        const QRectF all = scene->sceneRect();
        scene->update(QRectF(left, all.top(), right - left, all.height()));
    }
}

void PitchLineEditor::MouseRelease(QGraphicsSceneMouseEvent* event) {
    if (anchors->IsPressing()) {
        anchors->MouseRelease(event);
        return;
    }
    if (pressing && event->button() == Qt::LeftButton) {
        EndStroke(EditStep::GateOpen());
    }
    if (tool == kToolVibrato) {
        vibrato_layer->MouseRelease(event);
    }
}

void PitchLineEditor::EndStroke(bool push) {
    pressing = false;
    if (!push) {
        // A rendering pass started during the stroke: the stroke is dropped.
        if (record.Restore()) {
            state->CurvesChanged();
        }
        return;
    }
    if (record.Commit(state, state->seams.push_command)) {
        RequestCurveRendering();
    }
}

}  // namespace vynoa
