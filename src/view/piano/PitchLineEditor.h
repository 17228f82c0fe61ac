#pragma once
// The pitch line of the open singing pattern, drawn over the piano roll in
// pitch mode: the pitch the synthesis service rendered in grey, the pitch
// that will be sung (the user's pitch curve where it is edited, else the
// rendered one) in white, both smoothed over seven columns and only within
// the pattern's audible window.
//
// The pen and the eraser of the pitch mode's palette edit the user's pitch
// curve (one value per tick of the pattern, in the piano's pitch units, -1
// where not edited) with a CurveStroke in the piano roll's gesture host: a
// left press begins it; each move with the left button held writes the
// straight line from the previous point (the pen, pitches kept in 0..127)
// or -1 (the eraser), repainting only the columns it changed; the release
// makes one undo step "编辑曲线" over every tick it wrote and asks for
// rendering. Escape, a rendering pass about to start and the next press of
// a stroke whose release never came give the stroke's ticks back.
//
// With the vibrato tool the editor hands its presses, releases, paint and
// moves (with or without a button) to the VibratoLayer it owns.
//
// Nothing is drawn and no stroke starts without an open pattern, or while
// the open pattern waits for a running pass (dirty while the editing gate is
// closed). The scene hands the editor its paint and, in pitch mode, the
// mouse events it does not keep for the note items.
//
// With the control point tool the editor hands the mouse, and after the
// lines the painting, to its anchor layer (AnchorLayer). UI thread only.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QVector>

#include <memory>

#include "view/piano/CurveStroke.h"
#include "view/piano/LineRuns.h"

class QGraphicsSceneMouseEvent;
class QPainter;
class QRectF;

namespace vynoa {

class AnchorLayer;
class PianoScaleYAxis;
class PianoState;
class ScaledXAxis;
class SingPattern;
class VibratoLayer;

class PitchLineEditor : public QObject {
    Q_OBJECT
public:
    PitchLineEditor(PianoState* state, QObject* parent);
    ~PitchLineEditor() override;

    // Draws the two lines over the exposed scene rectangle `rect`, then
    // the anchors while the control point tool is in use.
    void Paint(QPainter* painter, const QRectF& rect);
    // Repaints the columns whose smoothed line ticks first .. last of the
    // open pattern reach, and the pen's width beside them.
    void RepaintTicks(int first, int last) const;
    void MousePress(QGraphicsSceneMouseEvent* event);
    void MouseMove(QGraphicsSceneMouseEvent* event);
    // The left button's release ends a stroke.
    void MouseRelease(QGraphicsSceneMouseEvent* event);

    // A pen or eraser stroke, or a drag of a vibrato handle, is in
    // progress.
    bool IsStroking() const;
    // The vibrato tool (tool 6), which the editor feeds while it is chosen.
    VibratoLayer* GetVibratoLayer() const { return vibrato_layer; }

    // The control point tool's anchors.
    AnchorLayer* GetAnchorLayer() const { return anchors; }
    // A press of the control point tool waits for its release.
    bool IsAnchorPressing() const;
    // With the control point tool, scene position `pos` lies on an anchor
    // or on a button of the anchors' panel (a press there belongs to the
    // anchors even outside the pattern, and with the right button).
    bool TakesPressAt(QPointF pos) const;

    // A centred moving average over seven entries: `smoothed` becomes
    // `raw`, except that every present entry (> 0) from index 3 up to
    // size - 4 takes the mean of the present entries of `raw` at k - 3 ..
    // k + 3. The first and last three entries and the absent ones keep their
    // values.
    static void Smooth(const QVector<float>& raw, QVector<float>& smoothed);

private:
    // The open pattern, when its line may be shown and edited now.
    std::shared_ptr<SingPattern> EditablePattern() const;
    // Curve index of scene x, clamped to the pattern's ticks 0 .. real_dur.
    int ClampedIndex(const SingPattern& pattern, double scene_x) const;
    void PaintLines(QPainter* painter, const QRectF& rect);
    // The pitch curve of `pattern` as the scene's pointer draws it.
    CurveStroke::Curve PitchCurve(std::shared_ptr<SingPattern> pattern) const;

    PianoState* state;
    ScaledXAxis* x_axis;
    PianoScaleYAxis* y_axis;
    int tool;
    AnchorLayer* anchors;

    // Work lists of the painting, kept between paints.
    QVector<float> rendered_line;
    QVector<float> effective_line;
    QVector<float> smoothing;

    VibratoLayer* vibrato_layer;
    LineRuns runs;
};

}  // namespace vynoa
