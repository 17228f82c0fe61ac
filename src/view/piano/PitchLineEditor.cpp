/*
 * Draws the open pattern's pitch lines over the piano roll in pitch mode and turns mouse input on
 * them into edits. Painting samples one value per pixel column, averages neighbouring columns and
 * draws the runs of present values, with the anchor or vibrato layer on top. A press takes the
 * tool from the palette and goes to the anchor layer, the vibrato layer or a pen or eraser stroke
 * run by the state's gesture host; moves and the release follow it there. What a stroke writes
 * comes back as a range of ticks, and only that strip is repainted.
 */
#include "view/piano/PitchLineEditor.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>

#include "models/works/WorkServices.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/AnchorLayer.h"
#include "view/piano/CurveStroke.h"
#include "view/piano/EditableCurvePattern.h"
#include "view/piano/PianoState.h"
#include "view/piano/PixelSpace.h"
#include "view/piano/VibratoLayer.h"
#include "view/undo/GestureHost.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {
// Marks a column without a pitch. Present tests for values above zero, so the same test serves the
// smoothing and the drawing of runs.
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

// The axes are read once, so the state must have them before this runs; PianoWidget sets them
// before it makes its scene. Both layers get this object's parent rather than this object. The pen
// stands in as tool until a mouse event reads the palette.
PitchLineEditor::PitchLineEditor(PianoState* state, QObject* parent)
    : QObject(parent),
      state(state),
      x_axis(state->GetXAxis()),
      y_axis(state->GetYAxis()),
      tool(kToolPen),
      anchors(new AnchorLayer(parent, state, x_axis, y_axis)),
      vibrato_layer(new VibratoLayer(parent, state)),
      runs(&Present) {}

PitchLineEditor::~PitchLineEditor() = default;

// Pen and eraser strokes run in the host under this object's address, while a vibrato drag is
// known only to its layer. An anchor press is not counted here.
bool PitchLineEditor::IsStroking() const {
    return state->Gestures()->IsRunningFor(this) || vibrato_layer->IsDragging();
}

bool PitchLineEditor::IsAnchorPressing() const {
    return anchors->IsPressing();
}

// Asks the palette directly, since the tool member is only as fresh as the last mouse event.
// PianoWidget leaves its palette closed on a right press when this is true, so the press goes on
// to the scene.
bool PitchLineEditor::TakesPressAt(QPointF pos) const {
    return MenuEditObj::GetInstance()->GetTool(MenuEditObj::kPitchKind) == kToolAnchor &&
           anchors->IsOverControl(pos);
}

std::shared_ptr<SingPattern> PitchLineEditor::EditablePattern() const {
    return EditableCurvePattern(state);
}

// With the pattern at tick 1440 and 960 ticks long, tick 1200 gives 0 and tick 3000 gives 960. The
// inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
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
    // Fewer than seven columns hold no full window, so they stay as copied. In longer lines the
    // first and last three columns stay raw too.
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
        // Absent columns stay absent, so smoothing never closes a gap, yet values beyond a gap
        // still count: 100, 100, absent, 110, 110, 120, 120 gives 660 / 6 = 110. The present
        // middle value is itself in the window, so count is at least 1 here.
        if (Present(raw[k])) {
            smoothed[k] = static_cast<float>(sum / count);
        }
        // Must come before the window moves: the entering value is four columns ahead, and past
        // this check that index is at most n - 1.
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
    // The columns run from first up to but not including end. A rect from 100 to 500 over a window
    // from 250 to 400 gives 150 columns starting at 250.
    const int first = static_cast<int>(std::lround(std::max(rect.left(), x_axis->TickToSceneX(window))));
    const int end = static_cast<int>(
        std::lround(std::min(rect.right(), x_axis->TickToSceneX(window + pattern->GetPlayDur()))));
    if (first >= end) {
        return;  // only the audible window is drawn
    }
    const int columns = end - first;
    const PatternID id = pattern->GetPatternId();
    // Holds the container for as long as the reference below may point into it.
    const std::shared_ptr<const CurveContainer> curves = pattern->GetCurves();
    const QList<float>& user = curves->GetCurve(kCurvePitch);
    const int user_size = static_cast<int>(user.size());

    // One entry per column: the rendered pitch's y, then the sung pitch's
    // (the user's pitch where edited), absent where there is none.
    rendered_line.resize(columns);
    effective_line.resize(columns);
    for (int c = 0; c < columns; ++c) {
        const int tick = x_axis->SceneXToTick(first + c) - pos;
        // The rendered value is asked for at a tick clamped into the pattern, whereas the user's
        // curve is read only where it has an entry; a value of 0 or less there means unedited and
        // falls back to the rendered line.
        const float rendered = work->GetParameterValue(id, kCurvePitch, std::clamp(tick, 0, dur));
        rendered_line[c] = rendered > 0.0f ? static_cast<float>(y_axis->PitchToY(rendered)) : kAbsent;
        effective_line[c] = tick >= 0 && tick < user_size && user[tick] > 0.0f
                                ? static_cast<float>(y_axis->PitchToY(user[tick]))
                                : rendered_line[c];
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    // Pixel widths whatever the key height (the view scales the rows).
    painter->setPen(CosmeticPen(kRenderedColor, kRenderedWidth));
    Smooth(rendered_line, smoothing);
    runs.DrawPolylines(*painter, smoothing, first, 0, columns - 1);
    painter->setPen(CosmeticPen(Qt::white, kEffectiveWidth));
    // Reuses the buffer of the grey line, which must be drawn by now. The white line goes second
    // and so covers the grey one where nothing was edited.
    Smooth(effective_line, smoothing);
    runs.DrawPolylines(*painter, smoothing, first, 0, columns - 1);
    painter->restore();
}

// ---- Strokes ----

CurveStroke::Curve PitchLineEditor::PitchCurve(std::shared_ptr<SingPattern> pattern) const {
    // Read before the pattern is moved away below.
    const int pos = pattern->GetRealPos();
    CurveStroke::Curve curve = CurveStroke::PitchOf(std::move(pattern));
    ScaledXAxis* x = x_axis;
    PianoScaleYAxis* y = y_axis;
    curve.index_at = [x, pos](double scene_x) { return x->SceneXToTick(scene_x) - pos; };
    // Pitches kept in the piano's range at both ends of a line.
    curve.value_at = [y](double scene_y) {
        return std::clamp<double>(y->YToPitch(scene_y), kLowestPitch, kHighestPitch);
    };
    // Only the columns the write changed.
    QPointer<const PitchLineEditor> self(this);
    curve.written = [self](int first, int last) {
        if (self) {
            self->RepaintTicks(first, last);
        }
    };
    return curve;
}

// Both ticks are inclusive and relative to the pattern. With the pattern at 1440, ticks 480 to 490
// repaint from the x of 1920 less 5 pixels to the x of 1931 plus 5: three columns whose average
// may have changed and two for the pen. The full height is taken because the old line may lie
// anywhere above or below the new one.
void PitchLineEditor::RepaintTicks(int first, int last) const {
    auto* scene = qobject_cast<QGraphicsScene*>(parent());
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    if (!scene || !pattern || !x_axis) {
        return;
    }
    const int pos = pattern->GetRealPos();
    const double margin = kSmoothReach + kRepaintMargin;
    const double left = x_axis->TickToSceneX(pos + first) - margin;
    const double right = x_axis->TickToSceneX(pos + last + 1) + margin;
    const QRectF all = scene->sceneRect();
    scene->update(QRectF(left, all.top(), right - left, all.height()));
}

void PitchLineEditor::MousePress(QGraphicsSceneMouseEvent* event) {
    GestureHost* host = state->Gestures();
    // The pressed button is masked out of the held ones. A new left press leaves no left button,
    // so the old stroke is aborted; a right press during a stroke leaves the left one held, and
    // the stroke goes on.
    if (host->IsRunningFor(this) && !(event->buttons() & ~event->button() & Qt::LeftButton)) {
        host->Abort();  // the release of the last stroke never came
    }
    const int chosen = MenuEditObj::GetInstance()->GetTool(MenuEditObj::kPitchKind);
    if (chosen == kToolAnchor && !host->IsRunningFor(this)) {
        // Either button: the right one deletes the anchor it drags.
        tool = kToolAnchor;
        if (EditablePattern()) {
            anchors->MousePress(event);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    tool = chosen;
    if (tool == kToolVibrato) {
        if (EditablePattern()) {
            vibrato_layer->MousePress(event);
        }
        return;
    }
    if (tool != kToolPen && tool != kToolEraser) {
        return;
    }
    const QPointF press = event->scenePos();
    const CurveStroke::Tool stroke_tool = tool == kToolPen ? CurveStroke::Tool::kPen : CurveStroke::Tool::kEraser;
    // The pattern is looked up when the host calls the factory, and a null gesture means there is
    // nothing to edit. The second argument is the owner that IsRunningFor compares.
    host->Begin(
        [this, press, stroke_tool]() -> std::unique_ptr<EditGesture> {
            std::shared_ptr<SingPattern> pattern = EditablePattern();
            if (!pattern) {
                return nullptr;
            }
            return std::make_unique<CurveStroke>(state, PitchCurve(std::move(pattern)), stroke_tool, press);
        },
        this);
}

void PitchLineEditor::MouseMove(QGraphicsSceneMouseEvent* event) {
    GestureHost* host = state->Gestures();
    tool = MenuEditObj::GetInstance()->GetTool(MenuEditObj::kPitchKind);
    const bool stroking = host->IsRunningFor(this);
    // A press the anchor layer has taken keeps its moves even if the palette's tool changes
    // meanwhile, and a running stroke is not handed to the anchors.
    if (!stroking && (tool == kToolAnchor || anchors->IsPressing())) {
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
    if (stroking && (event->buttons() & Qt::LeftButton) && (tool == kToolPen || tool == kToolEraser)) {
        host->MoveTo(event->scenePos());
    }
}

void PitchLineEditor::MouseRelease(QGraphicsSceneMouseEvent* event) {
    if (anchors->IsPressing()) {
        anchors->MouseRelease(event);
        return;
    }
    GestureHost* host = state->Gestures();
    // Asks the host, not the tool, so a stroke is finished even if the tool changed on the way.
    if (host->IsRunningFor(this) && event->button() == Qt::LeftButton) {
        host->Finish();
    }
    if (tool == kToolVibrato) {
        vibrato_layer->MouseRelease(event);
    }
}

}  // namespace vynoa
