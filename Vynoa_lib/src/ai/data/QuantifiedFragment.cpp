#include "ai/data/QuantifiedFragment.h"

#include "ai/data/QuantifiedScore.h"
#include "works/bean/note/CurveContainer.h"

#include <algorithm>

namespace vynoa {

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
    if (!syllables_.isEmpty() && syllables_.last()->IsRest()) {
        end -= syllables_.last()->GetDuration();
    }
    return end;
}

void QuantifiedFragment::MakeCurveSegment(const QuantifiedScore& score, int first, int count) {
    curves_ = std::make_shared<CurveContainer>(std::max(count, 0));
    for (int type = 0; type < CurveContainer::kCount; ++type) {
        const QList<float>& source = score.GetCurve(type);
        QList<float>& target = curves_->GetCurve(type);
        const qsizetype begin = std::clamp<qsizetype>(first, 0, source.size());
        const qsizetype end = std::min<qsizetype>(source.size(), begin + target.size());
        std::copy(source.cbegin() + begin, source.cbegin() + end, target.begin());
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
        text.chop(pair ? 2 : 1);
    }
    return text;
}

}  // namespace vynoa
