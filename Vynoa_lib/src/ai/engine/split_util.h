#pragma once
// Splitting quantified scores into fragments and fragment features, and its
// one tuning value.

#include "ai/data/FragmentFeature.h"
#include "ai/data/QuantifiedFragment.h"
#include "ai/data/QuantifiedScore.h"

#include <gflags/gflags_declare.h>

#include <QList>

#include <memory>

// Breath threshold in seconds: a breath syllable is inserted only where the
// tested length exceeds min(this flag, 0.3) (by more than rounding noise: a
// breath of exactly the threshold never gets one). The program never
// parses its command line for flags, so this keeps its default.
DECLARE_double(min_insert_breath_in_sec);

namespace vynoa {

// Constants of splitting (seconds).
struct SplitLimits {
    static constexpr double kMaxInnerRest = 0.99;  // longer rests end a fragment
    static constexpr double kMaxSinging = 6.2;     // longer singing is cut
    static constexpr double kMaxLeadIn = 0.8;      // silence rendered before a fragment
    static constexpr double kMinPause = 0.105;     // shortest breath and room left beside it
};

// The threshold the splitter uses: min(FLAGS_min_insert_breath_in_sec, 0.3).
double BreathThresholdSeconds();

// All functions below run on the rendering thread on objects no other thread
// sees, and keep no state.

// Fragments of a score in time order: SplitScoreAtRests, then
// CutSubScoresIntoFragments. Empty for a null score or one without syllables.
// Every fragment holds at least one syllable and begins and ends with a sung
// one; neighbours share two syllables only where a cut fell inside a sung
// syllable (both fade windows then cover the first of them).
QList<std::shared_ptr<QuantifiedFragment>> SplitQuantifiedScore(const std::shared_ptr<QuantifiedScore>& score);

// Cuts the score at rests longer than 0.99 s; the rests belong to no
// sub-score. Sub-scores hold only syllables_ and start_time_.
QList<std::shared_ptr<QuantifiedScore>> SplitScoreAtRests(const std::shared_ptr<QuantifiedScore>& score);

// Cuts every sub-score into fragments of at most about 6.2 s of singing,
// preferably at a rest, otherwise inside a sung syllable with a cross-fade.
QList<std::shared_ptr<QuantifiedFragment>> CutSubScoresIntoFragments(
    const QList<std::shared_ptr<QuantifiedScore>>& sub_scores);

// One feature per fragment, in order: leading silence, the fragment's sung,
// rest and breath syllables as phone ids and note frames, trailing silence.
// Sets each fragment's lead_in_ and takes over its curves. Needs the loaded
// phone tables (lyrics without phones are sung as "la").
QList<std::shared_ptr<FragmentFeature>> SplitToFragmentFeatures(
    const std::shared_ptr<QuantifiedScore>& score, const QList<std::shared_ptr<QuantifiedFragment>>& fragments);

}  // namespace vynoa
