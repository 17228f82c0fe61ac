/*
 * Converts between pitch numbers and Hz and between seconds and frames. The second-to-frame
 * functions differ only in how they round, and they share one clamp, so NaN gives frame 0 and huge
 * times stick at the int limits. Nothing is kept between calls.
 */
#include "util/PitchUtil.h"

#include <cmath>
#include <limits>

namespace vynoa {
namespace {

constexpr double kLn2 = 0.69314718056;

// Frame numbers of absurd times are pinned to the int range instead of
// overflowing the conversion.
int ToFrame(double frames) {
    if (std::isnan(frames)) {
        return 0;
    }
    constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
    if (frames >= kMax) {
        return std::numeric_limits<int>::max();
    }
    if (frames <= kMin) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(frames);
}

}  // namespace

// Each 12 units double the result: 69.5 gives exp(ln2) = 2, so 440 Hz. Only exactly -1 means
// silence; -1.5 is converted like any pitch.
float MidiToHz(double pitch) {
    if (pitch == -1.0) {
        return 0.0f;
    }
    const double e = std::exp((pitch - 57.5) * kLn2 / 12.0);
    return static_cast<float>(e) * 220.0f;
}

double HzToMidi(float hz) {
    if (!(hz > 0.0f)) {
        return -1.0;
    }
    const float semitones = static_cast<float>(std::log(hz / 220.0) * 12.0 / kLn2);
    return static_cast<double>(semitones + 57.5f);
}

int SecondToFrameCeil(double seconds) {
    return ToFrame(std::ceil(seconds * static_cast<double>(kFramesPerSecond)));
}

int SecondToFrameFloor(double seconds) {
    return ToFrame(std::floor(seconds * static_cast<double>(kFramesPerSecond)));
}

int SecondToFrameRound(double seconds) {
    // Narrowing absorbs tiny double errors, so a product just under a half still rounds up: 0.0125
    // s is 2.5 frames and gives 3.
    const float product = static_cast<float>(seconds * static_cast<double>(kFramesPerSecond));
    return ToFrame(static_cast<double>(std::round(product)));
}

double FrameToSecond(int frame) {
    return frame / static_cast<double>(kFramesPerSecond);
}

}  // namespace vynoa
