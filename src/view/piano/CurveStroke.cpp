/*
 * Turns pointer moves, or values handed over by a subclass, into writes on one pattern curve that
 * can be undone. Moves go through WriteSegment to Write, which has the record save the old values
 * before it overwrites them; AddCommands and Restore then work from that record.
 */
#include "view/piano/CurveStroke.h"

#include <algorithm>
#include <utility>

#include "view/piano/PianoState.h"
#include "view/piano/RequestCurveRendering.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

// `index_at` and `value_at` stay empty, and calling them would throw, so such a stroke must use
// Write and not MoveTo.
CurveStroke::Curve CurveStroke::PitchOf(std::shared_ptr<SingPattern> pattern) {
    Curve curve;
    curve.pattern = std::move(pattern);
    curve.type = kCurvePitch;
    curve.lowest = kLowestPitch;
    curve.highest = kHighestPitch;
    return curve;
}

CurveStroke::CurveStroke(PianoState* state, Curve curve, Tool tool, QPointF press)
    : state(state), curve(std::move(curve)), name(QStringLiteral("编辑曲线")), tool(tool), last_point(press) {
    // `this->curve` is needed because the parameter of the same name has been moved from.
    const int dur = std::max(0, this->curve.pattern->GetRealDur());
    record.Begin(this->curve.pattern, this->curve.type, std::clamp(this->curve.index_at(press.x()), 0, dur));
}

CurveStroke::CurveStroke(PianoState* state, Curve curve, QString name, QPointF press)
    : state(state), curve(std::move(curve)), name(std::move(name)), last_point(press) {}

CurveStroke::~CurveStroke() = default;

void CurveStroke::MoveTo(const QPointF& pos, Qt::KeyboardModifiers) {
    if (state->GetPattern() != curve.pattern) {
        return;  // another pattern was opened meanwhile
    }
    if (WriteSegment(last_point, pos)) {
        last_point = pos;
    }
}

bool CurveStroke::WriteSegment(QPointF from, QPointF to) {
    const int dur = curve.pattern->GetRealDur();
    // The start is clamped at both ends but `j` only at the top, so that a negative `j` still
    // shows a pointer left of the pattern.
    const int i = std::clamp(curve.index_at(from.x()), 0, std::max(0, dur));
    const int j = std::min(curve.index_at(to.x()), dur);
    if (j < 0) {
        return false;  // left of the pattern
    }
    const int lo = std::min(i, j);
    const int hi = std::max(i, j);
    QList<float> values(hi - lo + 1, CurveContainer::kNotEdited);
    if (tool == Tool::kPen) {
        // The straight line through (i, a) and (j, b), the same whichever
        // way the stroke runs; one index takes the previous point's value.
        const double a = curve.value_at(from.y());
        const double b = curve.value_at(to.y());
        for (int k = lo; k <= hi; ++k) {
            // From (10, 60) to (14, 64), index 11 gets 61, and so it does drawn backwards. Testing
            // i == j avoids a division by zero.
            const double v = i == j ? a : a + (b - a) * (k - i) / (j - i);
            values[k - lo] = std::clamp(static_cast<float>(v), curve.lowest, curve.highest);
        }
    }
    Write(lo, values);
    return true;
}

void CurveStroke::Write(int lo, const QList<float>& values) {
    if (values.isEmpty()) {
        return;
    }
    const int hi = lo + static_cast<int>(values.size()) - 1;
    if (!record.IsOpen()) {
        record.Begin(curve.pattern, curve.type, lo);
    }
    // Must precede SetCurveValues, or the record would save the new values as the old ones.
    record.Cover(lo, hi);
    curve.pattern->SetCurveValues(curve.type, lo, values);
    if (curve.written) {
        curve.written(lo, hi);
    }
}

void CurveStroke::AddOwnCommands(QUndoCommand*) {}

void CurveStroke::AddCommands(QUndoCommand* parent) {
    // Comes first because a subclass may still call Write here, and the record's command must
    // cover that.
    AddOwnCommands(parent);
    // A view that repainted every write has shown the values already.
    record.AddCommand(state, parent, static_cast<bool>(curve.written));
}

void CurveStroke::Restore() {
    if (record.Restore()) {
        state->CurvesChanged();
    }
}

void CurveStroke::AfterCommit() {
    // Pitch and power are heard through rendering; volume reaches the engine
    // through the command.
    if ((curve.type == kCurvePitch || curve.type == kCurvePower) && !record.Before().isEmpty()) {
        RequestCurveRendering();
    }
}

}  // namespace vynoa
