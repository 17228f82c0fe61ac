#pragma once
// Sample guards shared by every reverb stage.
//
// A decaying tail sinks towards zero for ever; without help its feedback
// states end up as subnormal floats, which are slow on most CPUs and which a
// host may not expect. Every recursive state therefore goes through
// flushDenormal, and every stage input through sanitize, so a stray NaN or
// Inf from upstream can never lock a feedback loop into NaN.

#include <cmath>

namespace audio::reverb {

// About -360 dBFS: far below anything audible, far above the subnormal range.
inline constexpr float kFlushBelow = 1e-18f;
// Largest input magnitude a stage accepts (+100 dBFS); keeps the output of a
// bounded stage finite whatever comes in.
inline constexpr float kLargestInput = 1e5f;

inline float flushDenormal(float v)
{
    return std::fabs(v) < kFlushBelow ? 0.0f : v;
}

inline double flushDenormal(double v)
{
    return std::fabs(v) < double(kFlushBelow) ? 0.0 : v;
}

// 0 for NaN and for tiny values, the value clamped to +-kLargestInput
// otherwise (Inf included).
inline float sanitize(float v)
{
    const float a = std::fabs(v);
    if (!(a >= kFlushBelow)) {
        return 0.0f;
    }
    return a > kLargestInput ? std::copysign(kLargestInput, v) : v;
}

}  // namespace audio::reverb
