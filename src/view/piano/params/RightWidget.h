#pragma once
// The curve canvas of one parameter panel: the open singing pattern's power
// or volume curve against the piano roll's time axis (its x is the piano
// view's viewport x through the shared ScaledXAxis), with the rendered
// reference and a translucent preview of a second kind.
//
// Value mapping (height h, y downwards): power v at (1 - v) h, volume v at
// (1 - v / 2) h, so volume's neutral 1.0 sits at mid height. Unedited power
// (-1) shows the rendered power, unedited volume 1.0.
//
// Painted within the pattern's audible window: the note starts in the
// track's colour, the preview kind filled below its line, the rendered
// reference in grey, the edit line in white (all smoothed over seven
// columns), and with the fader the handles at the notes it moves.
//
// Strokes (left button; the right button opens the parameter palette of
// MenuEditObj, whose choice comes out as ToolTypeChanged):
// - the pen writes the straight line between successive pointer positions,
//   kept in the kind's range; the eraser writes -1 (unedited);
// - the fader shifts the range of the selected notes (or of the note under
//   the press) up and down: values stop at the limits and regain their
//   shape when the pointer comes back; unrendered power is left alone.
// Each is a CurveStroke (the fader a FaderStroke) in the piano roll's
// gesture host: every write goes through SingPattern::SetCurveValues at
// once, after the stroke saved what it had not touched yet there; the
// release makes one "编辑曲线" step (CurveEditCommand) over every tick the
// stroke wrote, and after a power stroke asks for rendering. A stroke costs
// what it touches, however long the pattern. Escape, a rendering pass about
// to start, the right button's palette and the next press of a stroke whose
// release never came give the stroke's ticks back.
//
// A new selection of notes, seen when painting, makes the fader the tool
// (NoteSelected). Nothing but the background lines is drawn, and no stroke
// starts, without an open pattern or while it waits for a running pass.
// Repaints whenever any panel changes (PianoState::SnParamsWidgetChanged),
// the columns a pen or eraser stroke changed (SnCurveTicksChanged) and when
// the piano scene's selection changes; a paint works out only the exposed
// columns and visits only the notes that start on them and the selected ones
// (taken from the scene's selection). UI thread only.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QPointF>
#include <QVector>
#include <QWidget>

#include <memory>

#include "view/piano/CurveStroke.h"
#include "view/piano/LineRuns.h"
#include "view/piano/params/ParamsTypes.h"

class QPainter;

namespace vynoa {

class EditGesture;
class FaderStroke;
class PianoState;
class ScaledXAxis;
class SingPattern;
class Work;

class RightWidget : public QWidget {
    Q_OBJECT
public:
    RightWidget(QWidget* parent, PianoState* state, ScaledXAxis* x_axis);
    ~RightWidget() override;

    void SetEditType(CurveType type) { edit_type = type; }
    void SetPreviewType(CurveType type) { preview_type = type; }
    // Also shows the tool's cursor.
    void SetToolType(ToolType type);

    CurveType EditType() const { return edit_type; }
    CurveType PreviewType() const { return preview_type; }
    ToolType Tool() const { return tool; }

    // The cursor of the parameter panels' current palette tool (pen, eraser
    // or fader; another tool keeps the cursor), then a repaint.
    void UpdateCursor();

    // A left-button stroke is in progress.
    bool IsStroking() const;
    // The pattern ticks [start, end) the fader moves (from the selected
    // notes, or from the pressed note during a stroke).
    int FaderStart() const;
    int FaderEnd() const;
    bool HasFaderRange() const { return has_fader_range; }
    // Widget points of the fader's handles at the last paint.
    const QVector<QPointF>& Handles() const { return handles; }

    // The y of value `value` of `kind` in a widget of height `h`.
    static double ValueToY(CurveType kind, double value, double h);
    // The highest value of `kind` (1 for power, 2 for volume, 127 for none).
    static float MaxValue(CurveType kind);

signals:
    // The selection of notes made the fader the tool.
    void NoteSelected();
    // The tool palette chose another tool.
    void ToolTypeChanged(vynoa::ToolType type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The open pattern, when its curves may be shown and edited now.
    std::shared_ptr<SingPattern> EditablePattern() const;
    // Pattern tick under widget x, clamped to 0 .. real_dur.
    int ClampedTick(const SingPattern& pattern, int x) const;

    // Over the columns of `exposed` (and those the smoothing needs beside).
    void PaintCurves(QPainter& painter, const SingPattern& pattern, const Work& work, const QRect& exposed);
    // Writes into `line` (one entry per column from x0) the y of `kind`:
    // without `user`, the rendered value where it lies in the kind's range
    // and `base` elsewhere; with `user`, the user's value (volume outside
    // its range counts as 1.0) where its y lies inside the widget.
    void BuildLine(QVector<float>& line, const SingPattern& pattern, const Work& work, CurveType kind, int x0,
                   float base, bool user) const;
    void FollowSelection(const SingPattern& pattern, int x0, int x1);
    void AddHandle(int note_start, const SingPattern& pattern, int x0, int x1);
    void DrawSegments(QPainter& painter, const QVector<float>& line, int x0, int from, int to);

    // Repaints the columns of pattern ticks first .. last.
    void UpdateTicks(int first, int last);
    // The edited kind of `pattern` as this panel's pointer draws it.
    CurveStroke::Curve CanvasCurve(std::shared_ptr<SingPattern> pattern) const;
    // The fader's stroke pressed at `at`; null without a range to move.
    std::unique_ptr<EditGesture> MakeFader(const std::shared_ptr<SingPattern>& pattern, QPoint at) const;
    // This panel's running fader stroke, null otherwise.
    const FaderStroke* RunningFader() const;

    // The owner may delete the state first.
    QPointer<PianoState> state;
    ScaledXAxis* x_axis = nullptr;
    CurveType edit_type = kCurvePower;
    CurveType preview_type = kCurveVolume;
    ToolType tool = kToolPen;

    // The palette opened by a right press.
    bool menu_open = false;
    // Where the pointer last was over the canvas (the fader's note).
    int hover_x = -1;
    // The note under it when the fader has no range (compared, never used).
    const void* hovered_note = nullptr;

    // The fader.
    int fader_start = 0;
    int fader_end = 0;
    quint64 selection_hash = 0;
    bool has_fader_range = false;

    // Work lists of the painting, kept between paints.
    QVector<float> preview_line;
    QVector<float> edit_line;
    QVector<float> reference_line;
    QVector<float> smoothed;
    LineRuns runs;
    QVector<QPointF> handles;
};

}  // namespace vynoa
