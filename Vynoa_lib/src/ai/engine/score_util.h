#pragma once
// A singing pattern to a quantified score: syllables with durations,
// consonants and breaths in seconds, and the curves sampled every 5 ms.

#include "ai/data/QuantifiedScore.h"

#include <memory>

namespace vynoa {

class Pattern;
class Work;

// Constants of quantifying (seconds).
struct ScoreLimits {
    static constexpr double kMinNote = 0.045;       // shortest note; smallest carried remainder
    static constexpr double kMinRestGap = 0.105;    // a longer gap may become a rest
    static constexpr double kMinRestOnset = 0.3;    // ... when the onsets are further apart
    static constexpr double kMaxConsonant = 0.755;  // longest consonant
    static constexpr double kMaxSyllable = 6.1;     // longest syllable
};

// Quantifies one singing pattern of `work`. Works on a consistent copy of the
// pattern (SingPattern::TakeRenderSnapshot), so the UI thread may go on
// editing it. Returns:
//  - an empty, non-null score when no usable note overlaps the audible window;
//  - null when `work` is null or `pattern` is not a singing pattern;
//  - otherwise a score whose first and last syllables are sung.
// Rendering thread; keeps no state.
std::shared_ptr<QuantifiedScore> QuantifySingPattern(const std::shared_ptr<Work>& work,
                                                     const std::shared_ptr<Pattern>& pattern);

}  // namespace vynoa
