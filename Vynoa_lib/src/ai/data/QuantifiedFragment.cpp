/*
 * Handles the timing, curve slice and lyric text of a run of score syllables. End times are summed
 * from start_time_ and the durations on each call, so the start must be set before an end is asked
 * for. MakeCurveSegment copies the score's curves into a container of the fragment's own, which
 * TakeCurves moves out.
 */
#include "ai/data/QuantifiedFragment.h"

#include "ai/data/QuantifiedScore.h"
#include "works/bean/note/CurveContainer.h"

#include <algorithm>

namespace vynoa {

// Stores the window as given; the order test and length limit are in FragmentFeature's setter.
void QuantifiedFragment::SetHeadFade(double start, double end) {
    fade_start1_ = start;
    fade_end1_ = end;
}

void QuantifiedFragment::SetTailFade(double start, double end) {
    fade_start2_ = start;
    fade_end2_ = end;
}

double QuantifiedFragment::GetSungEndTime() const {
    double end = start_time_;
    for (const auto& syllable : syllables_) {
        end += syllable->GetDuration();
    }
    // Removes one trailing rest: start 1.0 with durations 0.5, 0.4 and a rest of 0.2 gives 2.1 -
    // 0.2 = 1.9.
    if (!syllables_.isEmpty() && syllables_.last()->IsRest()) {
        end -= syllables_.last()->GetDuration();
    }
    return end;
}

void QuantifiedFragment::MakeCurveSegment(const QuantifiedScore& score, int first, int count) {
    // Every fragment takes a few kilobytes of fresh memory per curve: each
    // value is written once, copied where the score reaches and -1 beyond.
    const qsizetype n = std::max(count, 0);
    curves_ = std::make_shared<CurveContainer>();
    for (int type = 0; type < kCurveCount; ++type) {
        const QList<float>& source = score.GetCurve(type);
        // Keeps the copy inside the source. With 100 values, first 90 and count 20, 10 are copied
        // and 10 filled; a first past the end fills all 20, and a negative first reads from 0.
        const qsizetype begin = std::clamp<qsizetype>(first, 0, source.size());
        const auto from = source.cbegin() + begin;
        QList<float>& target = curves_->GetCurve(type);
        target = QList<float>(from, from + std::min(n, source.size() - begin));
        if (target.size() < n) {
            target.insert(target.size(), n - target.size(), CurveContainer::kNotEdited);
        }
    }
}

std::shared_ptr<CurveContainer> QuantifiedFragment::TakeCurves() {
    return std::move(curves_);
}

QString QuantifiedFragment::GetLyricText(bool drop_last) const {
    QString text;
    for (const auto& syllable : syllables_) {
        if (!syllable->notes_.isEmpty()) {
            text += syllable->notes_.first()->lyric_;
        }
    }
    if (drop_last && !text.isEmpty()) {
        // Never leave half of a surrogate pair behind.
        const bool pair = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
        // chop counts UTF-16 units, and a character stored as a surrogate pair takes two.
        text.chop(pair ? 2 : 1);
    }
    return text;
}

}  // namespace vynoa
