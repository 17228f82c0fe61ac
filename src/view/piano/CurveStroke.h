#pragma once
// One stroke on a user curve of the open singing pattern, the one gesture of
// every curve editor: the pen and the eraser of the pitch line and of a
// parameter panel, and (as subclasses) a panel's fader, a vibrato baked into
// the pitch curve and anchors applied to it. What it draws is its Curve: the
// pattern and the curve, and how the view's pointer maps onto them (x to a
// curve index, y to a value, the value's range, what to repaint).
//
//     press    the stroke's CurveStrokeRecord begins at the press's index
//     move     the pen writes the straight line from the previous point
//              (values kept in the curve's range), the eraser -1 (not
//              edited), after the record saved what the stroke had not
//              touched yet of that line; a point left of the pattern writes
//              nothing and the previous point stays; nothing once another
//              pattern is open
//     release  one step "编辑曲线" (or the subclass's name) with its own
//              commands and a CurveEditCommand over every tick written;
//              then, the rule of every curve edit: a written pitch or power
//              curve asks for rendering (RequestCurveRendering), volume
//              reaches the engine through the command
//     abort    the saved values are written back
//
// A stroke costs what it touches, however long the pattern. It runs in the
// piano roll's GestureHost (PianoState::Gestures), which decides when it
// begins, commits and ends. UI thread only.

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

#include "view/piano/CurveStrokeRecord.h"
#include "view/undo/EditGesture.h"
#include "works/bean/note/CurveContainer.h"

namespace vynoa {

class PianoState;
class SingPattern;

class CurveStroke : public EditGesture {
public:
    enum class Tool { kPen, kEraser };

    // The curve a stroke draws, seen through one view.
    struct Curve {
        std::shared_ptr<SingPattern> pattern;
        CurveType type = kCurvePitch;
        // The curve index (pattern tick) under pointer x, not clamped.
        std::function<int(double x)> index_at;
        // The value the pen writes for pointer y; a line between two points
        // is kept within lowest .. highest point by point.
        std::function<double(double y)> value_at;
        float lowest = 0.0f;
        float highest = 0.0f;
        // Repaints what the stroke wrote at indexes first .. last; empty
        // when the view shows the values only after the step (the step's
        // push repaints then).
        std::function<void(int first, int last)> written;
    };

    // The pitch curve of `pattern`, values kept in the piano's range, with
    // neither pointer mapping (for a stroke that writes at once) nor repaint
    // of its own (the step's push shows the values).
    static Curve PitchOf(std::shared_ptr<SingPattern> pattern);

    // A pen or eraser stroke pressed at `press` (the view's coordinates).
    CurveStroke(PianoState* state, Curve curve, Tool tool, QPointF press);
    ~CurveStroke() override;

    QString StepName() const override { return name; }
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers) override;
    void AddCommands(QUndoCommand* parent) override;
    void Restore() override;
    void AfterCommit() override;

    const std::shared_ptr<SingPattern>& Pattern() const { return curve.pattern; }
    CurveType Type() const { return curve.type; }

protected:
    // A stroke of another kind named `name`, pressed at `press`, which
    // writes through Write; nothing is saved yet.
    CurveStroke(PianoState* state, Curve curve, QString name, QPointF press = QPointF());

    // Writes `values` from index `lo` on, after the record saved what was
    // there; repaints through the curve's `written`.
    void Write(int lo, const QList<float>& values);
    // Writes the stroke from pointer `from` to `to`; false when nothing was
    // written (the previous point stays).
    virtual bool WriteSegment(QPointF from, QPointF to);
    // Commands of the step that come before the curve's.
    virtual void AddOwnCommands(QUndoCommand* parent);

    PianoState* const state;
    const Curve curve;
    CurveStrokeRecord record;

private:
    const QString name;
    const Tool tool = Tool::kPen;
    QPointF last_point;
};

}  // namespace vynoa
