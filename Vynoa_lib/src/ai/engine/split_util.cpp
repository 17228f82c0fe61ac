#include "ai/engine/split_util.h"

#include "util/PitchUtil.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/note/CurveContainer.h"

#include <gflags/gflags.h>

#include <algorithm>
#include <cmath>
#include <optional>

DEFINE_double(min_insert_breath_in_sec, 0.3, "Min second to insert breath");

namespace vynoa {

double BreathThresholdSeconds() {
    return std::min(FLAGS_min_insert_breath_in_sec, 0.3);
}

QList<std::shared_ptr<QuantifiedFragment>> SplitQuantifiedScore(const std::shared_ptr<QuantifiedScore>& score) {
    if (!score || score->syllables_.isEmpty()) {
        return {};
    }
    return CutSubScoresIntoFragments(SplitScoreAtRests(score));
}

QList<std::shared_ptr<QuantifiedScore>> SplitScoreAtRests(const std::shared_ptr<QuantifiedScore>& score) {
    QList<std::shared_ptr<QuantifiedScore>> sub_scores;
    if (!score) {
        return sub_scores;
    }
    auto open_sub_score = [&sub_scores](double start) {
        auto sub = std::make_shared<QuantifiedScore>();
        sub->start_time_ = start;
        sub_scores.append(sub);
    };
    double x = score->start_time_;
    const auto& syllables = score->syllables_;
    for (qsizetype i = 0; i < syllables.size(); ++i) {
        const auto& syllable = syllables[i];
        if (sub_scores.isEmpty()) {
            open_sub_score(x);
        }
        const double duration = syllable->GetDuration();
        x += duration;
        if (syllable->IsRest() && duration > SplitLimits::kMaxInnerRest) {
            if (i + 1 < syllables.size()) {
                open_sub_score(x);
            }
        } else {
            sub_scores.last()->syllables_.append(syllable);
        }
    }
    return sub_scores;
}

namespace {

// Cuts one sub-score of more than one syllable that lasts 6.2 s or longer.
// The current fragment is always the last one of `result`.
void CutLongSubScore(const QuantifiedScore& sub, QList<std::shared_ptr<QuantifiedFragment>>& result) {
    const auto& s = sub.syllables_;
    const qsizetype n = s.size();
    auto current = [&result]() -> QuantifiedFragment& { return *result.last(); };
    auto next_fragment = [&result]() { result.append(std::make_shared<QuantifiedFragment>()); };

    double f = sub.start_time_;                 // start of s[i]
    double g = f + SplitLimits::kMaxSinging;    // the cut limit
    qsizetype i = 0;
    // Ends the current fragment and goes on with a new one from `resume`
    // seconds, `skip` syllables further.
    auto cut_and_resume = [&](double resume, qsizetype skip) {
        current().SetStartTime(g - SplitLimits::kMaxSinging);
        next_fragment();
        g = resume + SplitLimits::kMaxSinging;
        f = resume;
        i += skip;
    };
    while (i < n) {
        current().syllables_.append(s[i]);
        if (i == n - 1) {
            if (s[i]->IsRest()) {
                current().syllables_.removeLast();
            }
            current().SetStartTime(g - SplitLimits::kMaxSinging);
            return;
        }
        const double t = f + s[i]->GetDuration();
        if (!(f <= g && g <= t)) {
            f = t;
            ++i;
            continue;
        }
        if (s[i]->IsRest()) {
            current().syllables_.removeLast();
            cut_and_resume(t, 1);
            continue;
        }
        // The limit falls inside a sung syllable: look back for a rest to cut
        // at, never at the fragment's first syllable.
        auto& syllables = current().syllables_;
        double sum = 0.0;
        qsizetype k = 0;
        qsizetype rest_at = -1;
        for (qsizetype j = syllables.size() - 2; j >= 1; --j) {
            if (syllables[j]->IsRest()) {
                rest_at = j;
                break;
            }
            sum += syllables[j]->GetDuration();
            ++k;
        }
        if (rest_at >= 0) {
            // Back to the first syllable after that rest.
            syllables.erase(syllables.begin() + rest_at, syllables.end());
            cut_and_resume(f - sum, -k);
            continue;
        }
        const auto& after = s[i + 1];
        if (i + 1 == n - 1) {
            if (!after->IsRest()) {
                syllables.append(after);
            }
            current().SetStartTime(g - SplitLimits::kMaxSinging);
            return;
        }
        if (after->IsRest()) {
            cut_and_resume(t + after->GetDuration(), 2);
            continue;
        }
        if (syllables.size() == 1) {
            // A syllable longer than the limit that already begins its
            // fragment (only in a hand-made score): cutting it again would
            // begin the same fragment forever, so it stays a fragment of its own.
            cut_and_resume(t, 1);
            continue;
        }
        // Cross-fade: both fragments take s[i] and s[i + 1].
        current().SetStartTime(g - SplitLimits::kMaxSinging);
        syllables.append(after);
        current().SetTailFade(f, t);
        next_fragment();
        current().SetHeadFade(f, t);
        g = f + SplitLimits::kMaxSinging;
    }
}

}  // namespace

QList<std::shared_ptr<QuantifiedFragment>> CutSubScoresIntoFragments(
    const QList<std::shared_ptr<QuantifiedScore>>& sub_scores) {
    QList<std::shared_ptr<QuantifiedFragment>> result;
    for (const auto& sub : sub_scores) {
        const auto& s = sub->syllables_;
        const qsizetype n = s.size();
        if (n == 0) {
            continue;
        }
        result.append(std::make_shared<QuantifiedFragment>());
        QuantifiedFragment& fragment = *result.last();
        if (n == 1) {
            fragment.syllables_.append(s[0]);
            fragment.SetStartTime(sub->start_time_);
        } else if (sub->GetDuration() < SplitLimits::kMaxSinging) {
            for (qsizetype i = 0; i < n; ++i) {
                if (!(s[i]->IsRest() && (i == 0 || i == n - 1))) {
                    fragment.syllables_.append(s[i]);
                }
            }
            fragment.SetStartTime(sub->start_time_);
        } else {
            CutLongSubScore(*sub, result);
        }
    }
    // Only a hand-made score (a rest where a sung syllable belongs) can
    // leave a fragment without syllables.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](const auto& fragment) { return fragment->syllables_.isEmpty(); }),
                 result.end());
    return result;
}

namespace {

// Lengths compared below are differences of two tick times and carry
// rounding noise that depends on where the notes lie. The tolerance is far
// above that noise and far below one tick at 400 BPM (0.3 ms), so a length
// of exactly the limit never exceeds it, wherever it lies.
constexpr double kLengthTolerance = 1e-6;

bool Exceeds(double length, double limit) {
    return length > limit + kLengthTolerance;
}

int NearestFrame(double seconds) {
    return static_cast<int>(std::round(seconds * kFramesPerSecond));
}

// Phone ids of a lyric or a typed pinyin; "la" for text without phones.
class PhoneLookup {
public:
    PhoneIds Of(const QString& text) {
        const QChar first = text.front();
        const bool pinyin = first.isLetter() && first.unicode() < 0x80;
        const PhoneIds ids = pinyin ? PinyinToPhoneIds(text) : LyricToPhoneIds(text);
        if (ids[0] != 0) {
            return ids;
        }
        if (!la_) {
            la_ = PinyinToPhoneIds(QStringLiteral("la"));
        }
        return *la_;
    }

private:
    std::optional<PhoneIds> la_;
};

// Room before syllable j of fragment k, for a breath.
double BreathRoom(const QuantifiedFragment& fragment, const QuantifiedFragment* previous, qsizetype j,
                  const FragmentFeature& feature) {
    if (j > 0) {
        return fragment.syllables_[j - 1]->GetDuration();
    }
    if (!previous) {
        return fragment.start_time_ - feature.syllables.first()->GetStartTime();
    }
    return std::min(SplitLimits::kMaxLeadIn, fragment.start_time_ - previous->GetSungEndTime());
}

}  // namespace

QList<std::shared_ptr<FragmentFeature>> SplitToFragmentFeatures(
    const std::shared_ptr<QuantifiedScore>& score, const QList<std::shared_ptr<QuantifiedFragment>>& fragments) {
    QList<std::shared_ptr<FragmentFeature>> result;
    if (!score) {
        return result;
    }
    const double breath_threshold = BreathThresholdSeconds();
    const int curve_origin = NearestFrame(score->GetCurveStartTime());
    // The lead-ins and the curve slices first, in a pass of their own: the
    // slices are the only large blocks, and allocated back to back they do
    // not make the allocator sweep the small blocks the feature pass frees
    // before each of them.
    for (qsizetype k = 0; k < fragments.size(); ++k) {
        QuantifiedFragment& fragment = *fragments[k];
        double lead_in = SplitLimits::kMaxLeadIn;
        if (k > 0) {
            const double gap = fragment.start_time_ - fragments[k - 1]->GetSungEndTime();
            if (gap >= 0.0 && gap < SplitLimits::kMaxLeadIn) {
                lead_in = gap;
            }
        }
        fragment.lead_in_ = lead_in;
        const int first_frame = NearestFrame(fragment.GetLeadStartTime());
        const int count =
            static_cast<int>(std::floor((fragment.GetTailEndTime() - fragment.GetLeadStartTime()) * kFramesPerSecond)) +
            1;
        fragment.MakeCurveSegment(*score, std::max(first_frame - curve_origin, 0), count);
    }
    PhoneLookup phones;
    result.reserve(fragments.size());
    for (qsizetype k = 0; k < fragments.size(); ++k) {
        QuantifiedFragment& fragment = *fragments[k];
        const QuantifiedFragment* previous = k > 0 ? fragments[k - 1].get() : nullptr;
        const int first_frame = NearestFrame(fragment.GetLeadStartTime());

        auto feature = std::make_shared<FragmentFeature>();
        feature->phone_align_font_id_ = score->phone_align_font_id_;
        feature->pitch_font_id_ = score->pitch_font_id_;
        feature->spare_font_id_ = score->spare_font_id_;
        feature->power_font_id_ = score->power_font_id_;
        feature->wave_font_name_ = score->wave_font_name_;
        feature->pattern_id_ = score->pattern_id_;
        feature->curves_ = fragment.TakeCurves();
        feature->SetHeadFade(fragment.fade_start1_, fragment.fade_end1_);
        feature->SetTailFade(fragment.fade_start2_, fragment.fade_end2_);
        feature->real_start_time = score->pattern_start_time_;
        feature->real_duration = score->song_end_time_;
        feature->real_pos_ = score->real_pos_;
        feature->real_dur_ = score->real_dur_;

        feature->syllables.append(SyllableFeature::CreatePause(SyllableFeature::kSilencePhone, first_frame));
        double g = fragment.start_time_;
        for (qsizetype j = 0; j < fragment.syllables_.size(); ++j) {
            const QuantifiedSyllable& y = *fragment.syllables_[j];
            auto syllable = SyllableFeature::Create();
            syllable->note_ = y.notes_.isEmpty() ? 0 : y.notes_.first()->note_;
            if (!y.IsRest()) {
                syllable->consonant_duration = SecondToFrameRound(y.GetConsonantLen());
            }

            const double breath = y.GetBreathLen();
            if (Exceeds(breath, breath_threshold) && Exceeds(breath - y.GetConsonantLen(), SplitLimits::kMinPause)) {
                const double room = BreathRoom(fragment, previous, j, *feature);
                if (Exceeds(room - breath, SplitLimits::kMinPause)) {
                    feature->syllables.append(
                        SyllableFeature::CreatePause(SyllableFeature::kShortPausePhone, SecondToFrameRound(g - breath)));
                } else if (Exceeds(room, breath_threshold)) {
                    SyllableFeature& before = *feature->syllables.last();
                    const bool relabel = j == 0 ? before.IsSilence() : fragment.syllables_[j - 1]->IsRest();
                    if (relabel && !before.phoneIds.isEmpty()) {
                        before.phoneIds.first() = SyllableFeature::kShortPausePhone;
                    }
                }
            }

            for (const auto& z : y.notes_) {
                if (!z->IsContinuation()) {
                    if (!z->pronunciation_.isEmpty() || !z->lyric_.isEmpty()) {
                        const PhoneIds ids = phones.Of(z->pronunciation_.isEmpty() ? z->lyric_ : z->pronunciation_);
                        syllable->phoneIds.append(ids[0]);
                        syllable->phoneIds.append(ids[1]);
                        syllable->phoneIds.append(ids[2]);
                    } else {
                        syllable->phoneIds.append(SyllableFeature::kSilencePhone);
                    }
                }
                syllable->notes.append(std::make_shared<NoteFeature>(NoteFeature{SecondToFrameRound(g), z->key_}));
                g += z->duration_;
            }
            feature->syllables.append(syllable);
        }
        feature->syllables.append(SyllableFeature::CreatePause(SyllableFeature::kSilencePhone, SecondToFrameRound(g)));
        feature->pattern_info_ = fragment.GetLyricText(feature->fade_start2 != 0.0);
        result.append(feature);
    }
    return result;
}

}  // namespace vynoa
