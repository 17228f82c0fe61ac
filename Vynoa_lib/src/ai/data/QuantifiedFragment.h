#pragma once
// A run of syllables of a quantified score that is synthesised as one unit.

#include "ai/data/QuantifiedSyllable.h"

#include <QList>
#include <QString>

#include <memory>

namespace vynoa {

class CurveContainer;
struct QuantifiedScore;

// Built by SplitQuantifiedScore and completed by SplitToFragmentFeatures on
// the rendering thread; no other thread sees it. Times are seconds from the
// pattern start. Syllables are shared with the score; two neighbouring
// fragments share two syllables where a cut fell inside a sung syllable.
struct QuantifiedFragment {
    static constexpr double kTail = 0.3;

    void SetStartTime(double start) { start_time_ = start; }
    void SetHeadFade(double start, double end);
    void SetTailFade(double start, double end);
    // start_time_ plus the syllables' durations, without a trailing rest.
    double GetSungEndTime() const;
    // start_time_ - lead_in_.
    double GetLeadStartTime() const { return start_time_ - lead_in_; }
    // GetSungEndTime() + 0.3.
    double GetTailEndTime() const { return GetSungEndTime() + kTail; }
    // curves_ = `count` values per curve (every one -1), into which the
    // score's curves from index `first` are copied as far as they reach.
    void MakeCurveSegment(const QuantifiedScore& score, int first, int count);
    // Hands over curves_ and leaves the fragment without curves.
    std::shared_ptr<CurveContainer> TakeCurves();
    // The non-empty head lyrics of the syllables, joined; without its last
    // character when `drop_last` is true.
    QString GetLyricText(bool drop_last) const;

    QList<std::shared_ptr<QuantifiedSyllable>> syllables_;
    double start_time_ = 0.0;  // start of the first syllable
    double lead_in_ = 0.0;     // silence rendered before it
    double fade_start1_ = 0.0;  // head fade window: the syllable shared with the fragment before
    double fade_end1_ = 0.0;
    double fade_start2_ = 0.0;  // tail fade window: the syllable shared with the fragment after
    double fade_end2_ = 0.0;
    std::shared_ptr<CurveContainer> curves_;  // 5 ms per value
};

}  // namespace vynoa
