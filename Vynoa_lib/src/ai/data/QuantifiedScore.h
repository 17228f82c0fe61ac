#pragma once
// A singing pattern as contiguous syllables in seconds, ready to be cut into
// synthesis fragments.

#include "ai/data/QuantifiedSyllable.h"
#include "works/bean/PatternID.h"

#include <QList>

#include <memory>
#include <string>

namespace vynoa {

class CurveContainer;

// Built by QuantifySingPattern on the rendering thread and not changed after
// it returns; no other thread sees it. Times are seconds from the pattern
// start (the time of its real_pos on the tempo map).
//
// What holds for a score built from a pattern: syllables are contiguous (a
// syllable begins where the previous one ends), the first and the last are
// sung, two rests are never adjacent and no sung syllable lasts over 6.1 s.
struct QuantifiedScore {
    static constexpr double kCurveStep = 0.005;     // curve sampling step
    static constexpr double kCurveLead = 0.8;       // curve lead before the first sung note
    static constexpr double kTail = 0.3;            // tail after the last syllable

    // Sum of the syllables' durations.
    double GetDuration() const;
    // start_time_ + GetDuration() + 0.3.
    double GetEndTime() const;
    // start_time_ - 0.8.
    double GetCurveStartTime() const;
    // Curve `type` of curves_ (0 pitch, 1 power, 2 volume); an empty list
    // when the score has no curves.
    const QList<float>& GetCurve(int type) const;
    void SetCurves(std::shared_ptr<CurveContainer> curves);
    // One info line "[start, end, lyric], ..." per score, written only at
    // verbose level 1 (--v=1); nothing without syllables.
    void Dump() const;
    // The text Dump logs.
    std::string DumpText() const;

    QList<std::shared_ptr<QuantifiedSyllable>> syllables_;
    std::shared_ptr<CurveContainer> curves_;  // 5 ms samples from GetCurveStartTime; pitch in Hz
    double start_time_ = 0.0;                 // start of the first sung note
    double pattern_start_time_ = 0.0;         // time of the pattern's real_pos
    double song_end_time_ = 0.0;              // time of the work's duration
    int real_pos_ = 0;
    int real_dur_ = 0;
    PatternID pattern_id_;
    std::string phone_align_font_id_;
    std::string pitch_font_id_;
    std::string power_font_id_;
    std::string spare_font_id_;  // always empty
    std::string wave_font_name_;
};

}  // namespace vynoa
