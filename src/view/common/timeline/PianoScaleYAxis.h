#pragma once
// The pitch axis of the piano roll: keys of 19 pixels at factor 1, between
// 8 and 128 pixels, with pitch 128 at the top of the scene (y 0) and lower
// pitches further down.

#include "view/common/timeline/BaseScale.h"
#include "works/bean/note/Note.h"

namespace vynoa {

class PianoScaleYAxis : public BaseScale {
    Q_OBJECT
public:
    static constexpr double kUnitSize = 19.0;
    static constexpr double kMinKeyHeight = 8.0;
    static constexpr double kMaxKeyHeight = 128.0;
    // The top edge of the highest pitch's row.
    static constexpr double kTopPitch = kPitchCount;

    PianoScaleYAxis(QObject* parent, double scale_factor);

    // Scene y of the lower edge of the row of `pitch`.
    double PitchToY(double pitch) const;
    // The pitch at scene y, not rounded.
    double YToPitch(double y) const;
    double KeyHeight() const;
};

}  // namespace vynoa
