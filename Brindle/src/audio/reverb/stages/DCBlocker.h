#pragma once
// DC blocker: y[n] = x[n] - x[n-1] + R·y[n-1], a zero at DC and a pole just
// inside it. Keeps offsets out of long feedback loops, where a DC level
// would only build up and waste headroom.

#include "audio/reverb/stages/Denormals.h"

namespace audio::reverb {

class DCBlocker {
public:
    // Cut-off of the high-pass edge (a few Hz).
    void setCutoff(double hz, double sampleRate);
    double cutoff() const { return hz_; }
    void clear()
    {
        x1_ = 0.0f;
        y1_ = 0.0f;
    }

    float process(float x)
    {
        const float y = flushDenormal(x - x1_ + r_ * y1_);
        x1_ = x;
        y1_ = y;
        return y;
    }

private:
    float r_ = 0.995f;
    float x1_ = 0.0f;
    float y1_ = 0.0f;
    double hz_ = 0.0;
};

}  // namespace audio::reverb
