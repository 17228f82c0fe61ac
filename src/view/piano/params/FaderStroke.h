#pragma once
// The fader of a parameter panel: a CurveStroke that shifts pattern ticks
// [start, end) of the panel's curve up and down with the pointer's height
// (one panel height is 1.0 of the value, down lowers). At the press the
// unedited ticks of the range take a real value (volume its neutral 1.0,
// power the rendered power; unrendered power stays unedited). Values stop at
// the curve's limits and regain their shape when the pointer comes back:
// each tick remembers its unclamped value for the stroke. The range is
// saved for undo at the press; the release makes one "编辑曲线" step over it.
// UI thread only.

#include <QList>

#include "view/piano/CurveStroke.h"

namespace vynoa {

class Work;

class FaderStroke : public CurveStroke {
public:
    // Pressed at `press` on a panel `height` pixels high; `curve`: the
    // panel's curve (its `written` repaints after a shift); `work` gives the
    // rendered power.
    FaderStroke(PianoState* state, Curve curve, QPointF press, int start, int end, double height, const Work& work);

    int Start() const { return start; }
    int End() const { return end; }

protected:
    bool WriteSegment(QPointF from, QPointF to) override;

private:
    const int start;
    const int end;
    const double height;
    // Per tick of the range, the value before clamping; 0 means none yet.
    QList<float> remembered;
};

}  // namespace vynoa
