/*
 * Shifts a range of a parameter curve by the pointer's vertical travel. The constructor first
 * opens the undo record and then gives the range's unedited ticks real values, so that there is
 * something to shift. Each WriteSegment call then reads the curve back, applies one move's
 * difference and writes the result, while `remembered` carries the unclamped values from one call
 * to the next.
 */
#include "view/piano/params/FaderStroke.h"

#include <algorithm>
#include <utility>

#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {
constexpr float kAbsent = -1.0f;
constexpr float kNeutralVolume = 1.0f;
// A value this close to a limit sits at it.
constexpr float kLimitEpsilon = 1.1920929e-7f;
}  // namespace

FaderStroke::FaderStroke(PianoState* state, Curve curve, QPointF press, int start, int end, double height,
                         const Work& work)
    : CurveStroke(state, std::move(curve), QStringLiteral("编辑曲线"), press),
      start(start),
      end(end),
      height(height),
      remembered(end - start + 1, 0.0f) {
    // The parameter `curve` has been moved into the base by now, so the member is read through
    // `this->`.
    SingPattern& pattern = *this->curve.pattern;
    const CurveType type = this->curve.type;
    // The record has to cover the range before the fill below, or undo would bring back the filled
    // values instead of the unedited ones.
    record.Begin(this->curve.pattern, type, start);
    record.Cover(start, end);
    // Unedited ticks take a real value first.
    const float max = this->curve.highest;
    const PatternID id = pattern.GetPatternId();
    QList<float> values = record.Before().mid(0, end - start);
    bool filled = false;
    for (int k = 0; k < values.size(); ++k) {
        if (values[k] >= 0.0f && values[k] <= max) {
            continue;
        }
        float real = kAbsent;
        if (type == kCurveVolume) {
            real = kNeutralVolume;
        } else {
            // Rendered power above the curve's highest value is capped; a negative one means no
            // rendering at this tick, which keeps kAbsent.
            const float rendered = work.GetParameterValue(id, kCurvePower, start + k);
            if (rendered >= 0.0f) {
                real = std::min(rendered, max);
            }
        }
        if (real != values[k]) {
            values[k] = real;
            filled = true;
        }
    }
    if (filled) {
        pattern.SetCurveValues(type, start, values);
    }
}

bool FaderStroke::WriteSegment(QPointF from, QPointF to) {
    if (height <= 0.0) {
        return false;
    }
    // Scene y grows downwards, so a downward move gives a positive d, which is subtracted: 20 down
    // on a height of 200 lowers values by 0.1.
    const float d = static_cast<float>((to.y() - from.y()) / height);
    const float max = curve.highest;
    QList<float> values = curve.pattern->GetCurves()->GetCurve(curve.type).mid(start, end - start);
    for (int k = 0; k < values.size() && k < remembered.size(); ++k) {
        const float v = values[k];
        if (v < 0.0f || v > max) {
            continue;  // unrendered power stays unedited
        }
        float& unclamped = remembered[k];
        // With a height of 200, a value of 0.05 moved down by 20 remembers -0.05 and writes 0.
        // Moving up by 30 then takes the other branch: -0.05 + 0.15 = 0.10, just what the
        // unclamped shift gives.
        if (unclamped == 0.0f || (v > kLimitEpsilon && v < max - kLimitEpsilon)) {
            unclamped = v - d;
            values[k] = std::clamp(unclamped, 0.0f, max);
        } else {
            // At a limit: the value follows again once the remembered one
            // is back in range, so the shape comes back.
            unclamped -= d;
            if (unclamped >= 0.0f && unclamped <= max) {
                values[k] = unclamped;
            }
        }
    }
    Write(start, values);
    return true;
}

}  // namespace vynoa
