/*
 * Draws the curves of the open pattern as one y value per pixel column and turns mouse input into
 * strokes on the edited curve. A paint fills the line buffers, smooths them, then derives the
 * fader's range and handles from the selected notes; a later fader press uses the range left by
 * the last paint. Strokes run in the state's GestureHost, and their changes come back as
 * PianoState signals that repaint the canvases. The tool is held here, but the cursor follows the
 * palette, so the palette has to be set before SetToolType() is called.
 */
#include "view/piano/params/RightWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "models/works/WorkServices.h"
#include "view/common/MenuEditObj.h"
#include "view/common/ThinLines.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditableCurvePattern.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/params/FaderStroke.h"
#include "view/undo/GestureHost.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {

const QColor kCentreLine(255, 255, 255, 102);  // white at 0.4
const QColor kLimitLine(190, 56, 23);
constexpr qreal kLimitOpacity = 0.4;
constexpr int kLimitDash = 4;  // pixels drawn, then as many left
// The dashed lines lie 15 % of the height in from the top and the bottom.
constexpr double kLimitInset = 15.0 / 100.0;
constexpr qreal kNoteLineOpacity = 0.5;
const QColor kPreviewFill(255, 255, 255, 0x1A);
const QColor kReferenceColor(192, 192, 192);
const QColor kHandleRed(QStringLiteral("#FF3A3A"));
constexpr double kHandleSize = 8.0;
// Line entries are y positions from 0 at the top downwards, so a negative number can mark a column
// without a value. Present() is the matching test, also handed to `runs`.
constexpr float kAbsent = -1.0f;
constexpr float kNeutralVolume = 1.0f;
// The fader starts this many ticks before a note at least (its consonant
// when longer).
constexpr int kFaderLeadTicks = 5;
// Columns beside the exposed ones that a paint works the lines out over: the
// smoothing's reach and the segment into the first exposed column.
constexpr int kExposedMargin = 4;
// Pixels beside a stroke's columns that it repaints: the smoothing's reach
// and the line's width.
constexpr int kStrokeMargin = 5;

bool Present(float y) {
    return y >= 0.0f;
}

// The result depends on the order of the calls, so the notes have to be sorted before they are
// hashed.
quint64 CombineHash(quint64 hash, qint64 identity) {
    // FNV-style mixing of the notes' identities in note order.
    return (hash ^ static_cast<quint64>(identity)) * 0x100000001b3ULL;
}

}  // namespace

// `state` must not be null here, as its gestures and scene are used at once; later code checks the
// guarded member instead.
RightWidget::RightWidget(QWidget* parent, PianoState* state, ScaledXAxis* x_axis)
    : QWidget(parent), state(state), x_axis(x_axis), runs(&Present) {
    setMouseTracking(true);
    UpdateCursor();
    connect(state, &PianoState::SnParamsWidgetChanged, this, qOverload<>(&QWidget::update));
    connect(state, &PianoState::SnCurveTicksChanged, this, &RightWidget::UpdateTicks);
    // The fader's range is drawn apart while its stroke runs.
    connect(state->Gestures(), &GestureHost::Ended, this, [this] {
        if (tool == kToolFader) {
            update();
        }
    });
    // A new selection of notes may switch the tool and moves the handles.
    if (PianoScene* scene = state->GetScene()) {
        connect(scene, &QGraphicsScene::selectionChanged, this, qOverload<>(&QWidget::update));
    }
}

// The host belongs to the state and can outlive this widget, so a stroke begun here is ended
// before its owner goes.
RightWidget::~RightWidget() {
    if (IsStroking()) {
        state->Gestures()->Abort();
    }
}

bool RightWidget::IsStroking() const {
    return state && state->Gestures()->IsRunningFor(this);
}

// Null for a pen or eraser stroke and for a gesture begun by another widget, so callers can take a
// result as this canvas's own fader stroke.
const FaderStroke* RightWidget::RunningFader() const {
    return IsStroking() ? dynamic_cast<const FaderStroke*>(state->Gestures()->Running()) : nullptr;
}

int RightWidget::FaderStart() const {
    const FaderStroke* fader = RunningFader();
    return fader ? fader->Start() : fader_start;
}

int RightWidget::FaderEnd() const {
    const FaderStroke* fader = RunningFader();
    return fader ? fader->End() : fader_end;
}

void RightWidget::UpdateTicks(int first, int last) {
    const std::shared_ptr<SingPattern>& pattern = state ? state->GetPattern() : nullptr;
    if (!pattern || !x_axis) {
        return;
    }
    // `first` and `last` are pattern ticks, both included; adding the pattern's position gives the
    // axis its track ticks. For ticks 10 to 20, if tick 10 lies at x 100 and tick 21 at x 120, the
    // margin of 5 gives columns 95 to 125, a width of 31.
    const int left = x_axis->TickToViewX(pattern->GetRealPos() + first) - kStrokeMargin;
    const int right = x_axis->TickToViewX(pattern->GetRealPos() + last + 1) + kStrokeMargin;
    update(QRect(left, 0, right - left + 1, height()));
}

void RightWidget::SetToolType(ToolType type) {
    tool = type;
    UpdateCursor();
}

void RightWidget::UpdateCursor() {
    QString image;
    // The palette's tool decides, not `tool`. An anchor chosen through the toolbar is not in the
    // palette, so the cursor stays that of the palette's last tool.
    switch (MenuEditObj::GetInstance()->GetTool(MenuEditObj::kParamsKind)) {
        case kToolPen:
            image = QStringLiteral(":/cursor/cursor_pen");
            break;
        case kToolEraser:
            image = QStringLiteral(":/cursor/cursor_eraser");
            break;
        case kToolFader:
            image = QStringLiteral(":/cursor/cursor_move_vertical");
            break;
        default:
            break;
    }
    // The piano view keeps the tool cursors (same size and hot spot).
    if (!image.isEmpty() && state && state->GetView()) {
        setCursor(state->GetView()->ToolCursor(image));
    }
    // Runs even when no cursor was set, because the handles and the drawing of the line depend on
    // the tool as well.
    update();
}

// At height 150 a volume of 1.0 out of 2.0 gives y 75, and a power of 0.25 gives 112.5. Values
// outside 0 to the maximum land outside 0 to `h`, which BuildLine() uses to reject them.
double RightWidget::ValueToY(CurveType kind, double value, double h) {
    return (1.0 - value / MaxValue(kind)) * h;
}

float RightWidget::MaxValue(CurveType kind) {
    switch (kind) {
        case kCurvePower:
            return 1.0f;
        case kCurveVolume:
            return 2.0f;
        default:
            return static_cast<float>(kHighestPitch);
    }
}

std::shared_ptr<SingPattern> RightWidget::EditablePattern() const {
    return EditableCurvePattern(state);
}

int RightWidget::ClampedTick(const SingPattern& pattern, int x) const {
    return std::clamp(x_axis->ViewportXToTick(x) - pattern.GetRealPos(), 0, std::max(0, pattern.GetRealDur()));
}

// ---- Painting ----

void RightWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const int h = height();
    // Lines across the canvas are thin fills (see ThinLines), over the
    // exposed columns only.
    const int left = event->rect().left();
    // QRect::right() is the last column inside the rectangle; one more makes `right` an exclusive
    // end.
    const int right = event->rect().right() + 1;
    // Volume needs no centre line, as its own unedited curve runs along that height.
    if (edit_type != kCurveVolume) {
        ThinLines::Fill(painter, QRect(left, h / 2, right - left, 1), kCentreLine);
    }
    painter.save();
    painter.setOpacity(kLimitOpacity);
    // At height 150 the inset is 22.5, which puts the dashed lines on rows 22 and 127.
    const double inset = h * kLimitInset;
    ThinLines::Dashed(painter, static_cast<int>(std::floor(inset)), left, right, kLimitDash, kLimitDash, kLimitLine);
    ThinLines::Dashed(painter, static_cast<int>(std::floor(h - inset)), left, right, kLimitDash, kLimitDash,
                      kLimitLine);
    painter.restore();

    // Cleared ahead of the early return, so that no handles of an earlier pattern stay behind when
    // there is nothing to draw.
    handles.clear();
    const std::shared_ptr<SingPattern> pattern = EditablePattern();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!pattern || !work || !x_axis) {
        return;
    }
    PaintCurves(painter, *pattern, *work, event->rect());
}

// Called in two layers over the same buffer. With `user` false every column is written, with the
// rendered value or with `base`. With `user` true only columns whose drawn value fits the canvas
// are overwritten, so the first layer shows through wherever the user's curve has nothing to show.
void RightWidget::BuildLine(QVector<float>& line, const SingPattern& pattern, const Work& work, CurveType kind,
                            int x0, float base, bool user) const {
    const int pos = pattern.GetRealPos();
    const int dur = std::max(0, pattern.GetRealDur());
    const double h = height();
    const float max = MaxValue(kind);
    const int columns = static_cast<int>(line.size());
    if (!user) {
        // The rendered value (power only has one) where it lies in range.
        const PatternID id = pattern.GetPatternId();
        for (int c = 0; c < columns; ++c) {
            const int tick = std::clamp(x_axis->ViewportXToTick(x0 + c) - pos, 0, dur);
            const float r = work.GetParameterValue(id, kind, tick);
            line[c] = r >= 0.0f && r <= max ? static_cast<float>((1.0 - r) * h) : base;
        }
        return;
    }
    const QList<float>& curve = pattern.GetCurves()->GetCurve(kind);
    const int last = static_cast<int>(curve.size()) - 1;
    if (last < 0) {
        return;
    }
    for (int c = 0; c < columns; ++c) {
        // The curve is indexed by pattern tick, and columns before its start or past its end take
        // the first or last sample.
        const int tick = std::clamp(x_axis->ViewportXToTick(x0 + c) - pos, 0, last);
        float u = curve[tick];
        // An out-of-range volume counts as 1.0 and so lies at mid height. Power gets no such
        // substitute: a sample of -1 gives y = 2h, fails the range test below and leaves the
        // rendered value in place.
        if (kind == kCurveVolume && (u < 0.0f || u > max)) {
            u = kNeutralVolume;
        }
        const double y = ValueToY(kind, u, h);
        if (y >= 0.0 && y <= h) {
            line[c] = static_cast<float>(y);
        }
    }
}

// The order of the steps matters: the edited line must be built and smoothed before
// FollowSelection() places handles on it, and FollowSelection() may switch the tool that the
// drawing after it depends on.
void RightWidget::PaintCurves(QPainter& painter, const SingPattern& pattern, const Work& work,
                              const QRect& exposed) {
    const int w = width();
    const int h = height();
    const int pos = pattern.GetRealPos();
    const int window = pos + pattern.GetPlayPos();
    // The lines are worked out over the exposed columns and the smoothing's
    // reach beside them, within the audible window (only it is drawn).
    const int x0 = std::max({0, x_axis->TickToViewX(window), exposed.left() - kExposedMargin});
    const int x1 =
        std::min({w, x_axis->TickToViewX(window + pattern.GetPlayDur()), exposed.right() + 1 + kExposedMargin});
    // With no audible column exposed, the paint stops here and the fader's range and the selection
    // hash stay as the last full paint left them.
    if (x0 >= x1) {
        return;
    }
    const int columns = x1 - x0;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::white, 1));

    // Note starts in the track's colour.
    if (const std::shared_ptr<SingTrack>& track = state->GetTrack()) {
        painter.save();
        painter.setOpacity(kNoteLineOpacity);
        const QColor colour(track->GetColor());
        // The notes are sorted by start: only those starting on the columns
        // are visited.
        const QList<std::shared_ptr<Note>>& notes = pattern.GetNotes();
        // The tick range is one column wider on either side, so that rounding between ticks and
        // pixels loses no note at the edges; the test on `x` below drops what falls outside.
        const int first_tick = x_axis->ViewportXToTick(x0 - 1) - pos;
        const int last_tick = x_axis->ViewportXToTick(x1 + 1) - pos;
        auto note = std::partition_point(notes.cbegin(), notes.cend(), [first_tick](const std::shared_ptr<Note>& n) {
            return n->GetStart() < first_tick;
        });
        for (; note != notes.cend() && (*note)->GetStart() <= last_tick; ++note) {
            const int x = x_axis->TickToViewX(pos + (*note)->GetStart());
            if (x >= x0 && x <= x1) {
                ThinLines::Fill(painter, QRect(x, 0, 1, h), colour);
            }
        }
        painter.restore();
    }

    if (preview_type != kCurveNone) {
        preview_line.fill(kAbsent, columns);
        BuildLine(preview_line, pattern, work, preview_type, x0, kAbsent, false);
        BuildLine(preview_line, pattern, work, preview_type, x0, kAbsent, true);
        // Smoothing writes to a second buffer, because each result has to come from unsmoothed
        // neighbours.
        PitchLineEditor::Smooth(preview_line, smoothed);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPreviewFill);
        runs.FillBelow(painter, smoothed, x0, h);
        painter.restore();
    }

    edit_line.clear();
    if (edit_type != kCurveNone) {
        // Unedited volume is its neutral 1.0 at mid height; unedited power
        // shows the rendered power.
        const float base = edit_type == kCurveVolume ? static_cast<float>(h / 2.0) : kAbsent;
        reference_line.fill(base, columns);
        BuildLine(reference_line, pattern, work, edit_type, x0, base, false);
        // The edited line starts as a copy of the unsmoothed reference, so where the user drew
        // nothing the two coincide. Smoothing comes after the layers are joined, which also rounds
        // the joints between rendered and drawn stretches.
        edit_line = reference_line;
        BuildLine(edit_line, pattern, work, edit_type, x0, base, true);
        PitchLineEditor::Smooth(reference_line, smoothed);
        // The swap keeps the smoothed line and hands the old buffer back as scratch space without
        // copying.
        std::swap(reference_line, smoothed);
        PitchLineEditor::Smooth(edit_line, smoothed);
        std::swap(edit_line, smoothed);
        painter.setPen(QPen(kReferenceColor, 1));
        DrawSegments(painter, reference_line, x0, x0, x1 - 1);
    }

    FollowSelection(pattern, x0, x1);
    // Without a selection the only handle is the one on the note under the pointer, the same note
    // a press there would move.
    if (tool == kToolFader && !has_fader_range && hover_x >= 0) {
        if (const std::shared_ptr<Note> note = pattern.GetNoteAt(x_axis->ViewportXToTick(hover_x) - pos)) {
            AddHandle(note->GetStart(), pattern, x0, x1);
        }
    }

    if (!edit_line.isEmpty()) {
        const QPen white(Qt::white, 1);
        // While the fader runs, the line is drawn in three parts that share their boundary
        // columns. With columns 100 to 499 and a range from 200 to 300, grey covers 100 to 200 and
        // 300 to 499, and white covers 200 to 300.
        if (const FaderStroke* fader = RunningFader()) {
            const int from =
                std::clamp(static_cast<int>(std::lround(x_axis->TickToViewXF(pos + fader->Start()))), 0, w);
            const int to = std::clamp(x_axis->TickToViewX(pos + fader->End()), 0, w);
            painter.setPen(QPen(kReferenceColor, 1));
            DrawSegments(painter, edit_line, x0, x0, from);
            DrawSegments(painter, edit_line, x0, to, x1 - 1);
            painter.setPen(white);
            DrawSegments(painter, edit_line, x0, from, to);
        } else {
            painter.setPen(white);
            DrawSegments(painter, edit_line, x0, x0, x1 - 1);
        }
    }

    if (tool != kToolFader) {
        handles.clear();
        return;
    }
    if (IsStroking()) {
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(kHandleRed);
    } else {
        painter.setPen(QPen(kHandleRed, 1));
        painter.setBrush(Qt::white);
    }
    for (const QPointF& centre : std::as_const(handles)) {
        painter.drawEllipse(centre, kHandleSize / 2, kHandleSize / 2);
    }
}

void RightWidget::FollowSelection(const SingPattern& pattern, int x0, int x1) {
    const int pos = pattern.GetRealPos();
    bool any = false;
    int first = INT_MAX;
    int last = INT_MIN;
    int consonant = 0;
    quint64 hash = 0;
    // The selected notes come from the scene's selection, in note order: a
    // paint (one per move of a stroke) costs the selection, not the pattern.
    QList<std::shared_ptr<Note>> selected;
    if (state) {
        selected = state->SelectedNotesInSceneOrder();
        // Identity breaks ties between equal starts, so the same selection gives the same hash
        // whatever order the scene lists it in.
        std::sort(selected.begin(), selected.end(), [](const std::shared_ptr<Note>& a, const std::shared_ptr<Note>& b) {
            return a->GetStart() != b->GetStart() ? a->GetStart() < b->GetStart()
                                                  : a->GetIdentity() < b->GetIdentity();
        });
    }
    for (const std::shared_ptr<Note>& note : std::as_const(selected)) {
        if (!note->IsSelected()) {
            continue;
        }
        if (!any) {
            // Only the earliest selected note's consonant matters, since it alone can reach before
            // the start of the range.
            consonant = note->GetConsonantLen();
            any = true;
        }
        first = std::min(first, pos + note->GetStart());
        last = std::max(last, pos + note->GetStart() + note->GetWidth());
        hash = CombineHash(hash, note->GetIdentity());
        AddHandle(note->GetStart(), pattern, x0, x1);
    }
    has_fader_range = any;
    if (!any) {
        // The same notes selected again later count as a new selection.
        selection_hash = 0;
        return;
    }
    // Only a changed selection switches to the fader. With the same notes still selected, the user
    // can go back to the pen and later paints leave that choice alone.
    if (hash != selection_hash) {
        selection_hash = hash;
        if (tool != kToolFader) {
            // Set before the emit, because the signal runs through the toolbar and comes back into
            // SetToolType() on this canvas.
            tool = kToolFader;
            emit NoteSelected();
        }
        if (state && state->GetScene()) {
            state->GetScene()->update();
        }
    }
    if (IsStroking()) {
        return;  // the stroke keeps the range it started with
    }
    const int dur = std::max(0, pattern.GetRealDur());
    // `first` and `last` are track ticks, and the stored range is in pattern ticks. With the
    // pattern at 1920, a note from 480 to 960 and a consonant of 3, `first` is 2400 and `last`
    // 2880, so the range is 475 to 960. A note starting at 2 would begin at -3 and is held at 0.
    fader_start = std::clamp(first - std::max(kFaderLeadTicks, consonant) - pos, 0, dur);
    fader_end = std::clamp(last - pos, 0, dur);
}

void RightWidget::AddHandle(int note_start, const SingPattern& pattern, int x0, int x1) {
    const int x = x_axis->TickToViewX(pattern.GetRealPos() + note_start);
    // The line has x1 - x0 entries, so the bounds must be tested before it is indexed. A note
    // whose column has no value gets no handle.
    if (x < x0 || x >= x1 || edit_line.isEmpty() || !Present(edit_line[x - x0])) {
        return;
    }
    handles.append(QPointF(x, edit_line[x - x0]));
}

// Turns widget columns into indexes of `line`, whose entry 0 is column x0. `to` is the last column
// included, which is why callers pass x1 - 1 for the right end.
void RightWidget::DrawSegments(QPainter& painter, const QVector<float>& line, int x0, int from, int to) {
    runs.DrawPolylines(painter, line, x0, std::max(from, x0) - x0, to - x0);
}

// ---- Strokes ----

CurveStroke::Curve RightWidget::CanvasCurve(std::shared_ptr<SingPattern> pattern) const {
    CurveStroke::Curve curve;
    curve.type = edit_type;
    // Read before the move below, which leaves `pattern` null.
    const int pos = pattern->GetRealPos();
    curve.pattern = std::move(pattern);
    ScaledXAxis* x = x_axis;
    curve.index_at = [x, pos](double view_x) { return x->ViewportXToTick(static_cast<int>(view_x)) - pos; };
    // The panel's height is 0 .. the kind's maximum, upwards.
    const double h = height();
    const float max = MaxValue(edit_type);
    curve.value_at = [h, max](double y) { return (h - y) / h * max; };
    curve.lowest = 0.0f;
    curve.highest = max;
    // Every panel repaints the columns a stroke changed.
    PianoState* owner = state.data();
    curve.written = [owner](int first, int last) { emit owner->SnCurveTicksChanged(first, last); };
    return curve;
}

// Takes the range of the selection as the last paint left it, or else that of the note under `at`.
// Returns null when there is no open work, no note to move or an empty range.
std::unique_ptr<EditGesture> RightWidget::MakeFader(const std::shared_ptr<SingPattern>& pattern, QPoint at) const {
    const int x = at.x();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return nullptr;
    }
    const int dur = std::max(0, pattern->GetRealDur());
    int start = fader_start;
    int end = fader_end;
    if (!has_fader_range) {
        // The note under the press; without one the fader has nothing to move.
        const std::shared_ptr<Note> note = pattern->GetNoteAt(x_axis->ViewportXToTick(x) - pattern->GetRealPos());
        if (!note) {
            return nullptr;
        }
        // Note starts are already pattern ticks, so unlike in FollowSelection() no position is
        // subtracted.
        start = std::clamp(note->GetStart() - std::max(kFaderLeadTicks, note->GetConsonantLen()), 0, dur);
        end = std::clamp(note->GetStart() + note->GetWidth(), 0, dur);
    }
    if (end <= start) {
        return nullptr;
    }
    CurveStroke::Curve curve = CanvasCurve(pattern);
    // A shift repaints every panel (the handles move with it).
    PianoState* owner = state.data();
    // Replaces the callback that CanvasCurve() set, which would repaint only the changed columns.
    curve.written = [owner](int, int) { emit owner->SnParamsWidgetChanged(); };
    return std::make_unique<FaderStroke>(owner, std::move(curve), QPointF(at), start, end, height(), *work);
}

void RightWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    hover_x = at.x();
    GestureHost* host = state ? state->Gestures() : nullptr;
    // On a press, buttons() already includes the new button, so it is masked out to see what was
    // held before. A second left press leaves nothing and aborts the old stroke; a middle press
    // with the left button still down leaves the left button, and the stroke goes on.
    if (IsStroking() && (event->button() == Qt::RightButton || !(event->buttons() & ~event->button() & Qt::LeftButton))) {
        // The release of the last stroke never came, or the palette is
        // about to take the pointer.
        host->Abort();
    }
    if (event->button() == Qt::RightButton) {
        // The palette opens and never draws.
        menu_open = MenuEditObj::GetInstance()->PopupAt(MenuEditObj::kParamsKind, event->globalPosition());
        event->accept();
        return;
    }
    std::shared_ptr<SingPattern> pattern = EditablePattern();
    if (host && event->button() == Qt::LeftButton && edit_type != kCurveNone && pattern && height() > 0) {
        const ToolType chosen = tool;
        // The factory captures locals by reference and is valid only during this call. For a tool
        // other than pen, eraser or fader it returns null, and the same holds when the fader finds
        // nothing to move.
        const bool began = host->Begin(
            [&]() -> std::unique_ptr<EditGesture> {
                if (chosen == kToolPen || chosen == kToolEraser) {
                    return std::make_unique<CurveStroke>(
                        state, CanvasCurve(pattern),
                        chosen == kToolPen ? CurveStroke::Tool::kPen : CurveStroke::Tool::kEraser, QPointF(at));
                }
                return chosen == kToolFader ? MakeFader(pattern, at) : nullptr;
            },
            this);
        if (began) {
            event->accept();
            if (chosen == kToolFader) {
                update();  // the moved range is drawn apart
            }
            return;
        }
    }
    // The base class ignores the press, which lets it travel on to the parent widget.
    QWidget::mousePressEvent(event);
}

void RightWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (menu_open) {
        MenuEditObj::GetInstance()->HoverAt(event->globalPosition());
        event->accept();
        return;
    }
    // Outside the width, hover_x keeps its last inside value and a running stroke gets no new
    // point, though the event is still accepted.
    const bool inside = at.x() >= 0 && at.x() <= width();
    if (inside) {
        hover_x = at.x();
    }
    if (IsStroking()) {
        event->accept();
        if (inside && (event->buttons() & Qt::LeftButton)) {
            state->Gestures()->MoveTo(at);
        }
        return;
    }
    if (tool == kToolFader && !has_fader_range && state && state->GetPattern()) {
        // The handle follows the note under the pointer.
        const SingPattern& pattern = *state->GetPattern();
        const Note* note = pattern.GetNoteAt(x_axis->ViewportXToTick(hover_x) - pattern.GetRealPos()).get();
        // The stored pointer is only compared here, never followed; it saves a repaint for moves
        // within the same note.
        if (note != hovered_note) {
            hovered_note = note;
            update();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void RightWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (menu_open) {
        // Releasing any button ends the palette's turn, and the flag is cleared first so that
        // later moves reach the canvas again.
        menu_open = false;
        MenuEditObj* palette = MenuEditObj::GetInstance();
        if (palette->CloseAndApply()) {
            // The palette of this kind offers the pen, the eraser and the
            // fader only.
            const int chosen = palette->GetTool(MenuEditObj::kParamsKind);
            if (MenuEditObj::ToolsOfKind(MenuEditObj::kParamsKind).contains(chosen) && chosen != tool) {
                // `tool` is not set here: the toolbar checks its button, sets the palette and then
                // calls back through SetToolType().
                emit ToolTypeChanged(static_cast<ToolType>(chosen));
            }
        }
        event->accept();
        return;
    }
    if (IsStroking() && event->button() == Qt::LeftButton) {
        state->Gestures()->Finish();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vynoa
