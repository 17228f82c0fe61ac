/*
 * Turns the notes of a singing pattern into a timed score of syllables. Quantifier converts note
 * ticks to seconds once, picks the first singable note inside the window, then emits notes and
 * rests whose durations join end to end, so an onset is the first start plus the durations before
 * it. BuildSyllables groups that list, limits long syllables and hands the excess on to hold the
 * later timing. QuantifySingPattern runs these steps in order on one snapshot and samples the
 * curves last.
 */
#include "ai/engine/score_util.h"

#include "works/bean/TempoMap.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

#include <glog/logging.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace vynoa {
namespace {

using Limits = ScoreLimits;

// Times of the snapshot's notes, computed once: s(n) and e(n) on the tempo
// map, and whether the note can be sung at all.
struct NoteTimes {
    double start = 0.0;
    double end = 0.0;
    bool usable = false;
};

// Holds the map and the snapshot by reference, so both have to outlive it. The constructor fills
// times_ in step with snapshot_.notes, so one index serves both lists.
class Quantifier {
public:
    Quantifier(const TempoMap& map, const SingPattern::RenderSnapshot& snapshot)
        : map_(map), snapshot_(snapshot), pattern_start_(map.TickToTime(snapshot.real_pos)) {
        const auto& notes = snapshot_.notes;
        times_.resize(static_cast<size_t>(notes.size()));
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const Note& note = *notes[i];
            NoteTimes& t = times_[static_cast<size_t>(i)];
            t.start = Time(note.GetStart());
            t.end = Time(static_cast<qint64>(note.GetStart()) + note.GetWidth());
            // A note under 0.045 s is as unusable as one with a bad status or an empty lyric. The
            // scans below pass over it, leaving its time to the neighbouring gap.
            t.usable = note.IsStatusOk() && !note.IsEmptyLyric() && t.end - t.start >= Limits::kMinNote;
        }
    }

    double PatternStart() const { return pattern_start_; }
    // s(n) of note i.
    double NoteStart(int i) const { return times_[static_cast<size_t>(i)].start; }

    // Index of the first usable head note that overlaps the audible window; -1 when none.
    int FirstSungNote() const {
        const qint64 pos = snapshot_.real_pos;
        const qint64 w0 = pos + snapshot_.play_pos;
        const qint64 w1 = w0 + snapshot_.play_dur;
        for (int i = 0; i < snapshot_.notes.size(); ++i) {
            const Note& note = *snapshot_.notes[i];
            if (!times_[static_cast<size_t>(i)].usable || note.IsContinuation()) {
                continue;
            }
            const qint64 start = pos + note.GetStart();
            // Both ranges are half-open, so touching the window is not enough: with a window of
            // 480 to 960, a note from 0 to 480 is passed over and one from 0 to 481 is taken.
            if (std::max(w0, start) < std::min(w1, start + note.GetWidth())) {
                return i;
            }
        }
        return -1;
    }

    // The note pass: the sung notes with the durations they take in the
    // score, and the rests between them, in time order.
    QList<std::shared_ptr<QuantifiedNote>> EmitNotes(int first) const {
        QList<std::shared_ptr<QuantifiedNote>> emitted;
        const auto& notes = snapshot_.notes;
        const qint64 window_end = static_cast<qint64>(snapshot_.play_pos) + snapshot_.play_dur;
        double last = 0.0;  // duration of the note or rest emitted last
        int q = first;
        // Both sides are pattern ticks, so real_pos is left out. A note starting exactly at
        // window_end is still emitted. The index stays valid because the loop breaks when no r is
        // found.
        while (notes[q]->GetStart() <= window_end) {
            const NoteTimes& tq = times_[static_cast<size_t>(q)];
            int r = q + 1;
            // Finds the next usable note starting at or after the end of q; one that overlaps q is
            // dropped, not shortened.
            while (r < notes.size() &&
                   !(times_[static_cast<size_t>(r)].usable && times_[static_cast<size_t>(r)].start >= tq.end)) {
                ++r;
            }
            if (r >= notes.size()) {
                emitted.append(Emit(q, tq.end - tq.start, last));
                break;
            }
            const double next_start = times_[static_cast<size_t>(r)].start;
            const double gap = next_start - tq.end;
            const double span = next_start - tq.start;
            // A continuation belongs to the same syllable, so q is stretched up to it across a gap
            // of any size; a rest here would split the syllable.
            if (notes[r]->IsContinuation()) {
                emitted.append(Emit(q, span, last));
                last = span;
            } else if (gap > Limits::kMinRestGap && span > Limits::kMinRestOnset) {
                // With q from 1.0 to 1.5 s and the next note at 1.7 s, the gap is 0.2 and the
                // onset distance 0.7, giving a note of 0.5 s and a rest of 0.2 s.
                emitted.append(Emit(q, tq.end - tq.start, last));
                emitted.append(MakeRestNote(gap));
                last = gap;
            } else {
                // The gap is sung through: with q from 1.0 to 1.5 s and the next note at 1.58 s, q
                // takes 0.58 s.
                emitted.append(Emit(q, span, last));
                last = span;
            }
            q = r;
        }
        return emitted;
    }

private:
    // Ticks from a project file may lie anywhere in the int range: the sums
    // are taken in 64 bits and pinned to the range the tempo map takes.
    double Time(qint64 pattern_tick) const {
        const qint64 tick = snapshot_.real_pos + pattern_tick;
        return map_.TickToTime(static_cast<int>(
            std::clamp<qint64>(tick, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    }

    // Note q with duration d; `last` is the duration emitted before it.
    std::shared_ptr<QuantifiedNote> Emit(int q, double duration, double last) const {
        const Note& note = *snapshot_.notes[q];
        const double start = times_[static_cast<size_t>(q)].start;
        double consonant = 0.0;
        if (note.GetUserConsonantLen() > 0) {
            // A tick has no fixed length in seconds, so two converted times are subtracted,
            // following the tempo just before the note.
            consonant = start - Time(static_cast<qint64>(note.GetStart()) - note.GetUserConsonantLen());
            consonant = std::min(consonant, Limits::kMaxConsonant);
            if (last > 0.0) {
                // Leaves at least 0.045 s of the entry before: after one of 0.2 s, a consonant of
                // 0.3 s becomes 0.155 s. The first note comes with a last of 0 and skips this cap.
                consonant = std::min(consonant, last - Limits::kMinNote);
            }
            consonant = std::max(consonant, 0.0);
        }
        double breath = 0.0;
        if (note.GetSpLen() > 0) {
            breath = start - Time(static_cast<qint64>(note.GetStart()) - note.GetSpLen());
        }
        const qint64 id = q < snapshot_.note_ids.size() ? snapshot_.note_ids[q] : note.GetIdentity();
        return MakeQuantifiedNote(note, id, duration, consonant, breath);
    }

    const TempoMap& map_;
    const SingPattern::RenderSnapshot& snapshot_;
    const double pattern_start_;
    std::vector<NoteTimes> times_;
};

// Groups the emitted notes into syllables (a head note and the continuation
// notes after it), caps sung syllables at 6.1 s and carries what was cut off
// to the next syllable.
QList<std::shared_ptr<QuantifiedSyllable>> BuildSyllables(const QList<std::shared_ptr<QuantifiedNote>>& emitted) {
    QList<std::shared_ptr<QuantifiedSyllable>> syllables;
    bool has_carry = false;
    double carry = 0.0;
    qsizetype i = 0;
    while (i < emitted.size()) {
        const std::shared_ptr<QuantifiedNote>& head = emitted[i];
        if (has_carry) {
            // A remainder under 0.045 s is too short for a rest of its own, and an existing rest
            // can simply grow: 0.9 s before a rest of 0.5 s makes 1.4 s. This precedes the length
            // test below, so a lengthened head can itself be cut.
            if (carry < Limits::kMinNote || head->IsRest()) {
                head->duration_ += carry;
            } else {
                auto rest = std::make_shared<QuantifiedSyllable>();
                rest->notes_.append(MakeRestNote(carry));
                syllables.append(rest);
            }
            has_carry = false;
        }
        auto syllable = std::make_shared<QuantifiedSyllable>();
        syllable->notes_.append(head);
        for (++i; i < emitted.size() && emitted[i]->IsContinuation(); ++i) {
            syllable->notes_.append(emitted[i]);
        }
        const double duration = syllable->GetDuration();
        if (syllable->IsRest() || duration <= Limits::kMaxSyllable) {
            syllables.append(syllable);
            continue;
        }
        // Takes notes until the limit is crossed, shortens the crossing note in place and leaves
        // out those after it. Notes of 4.0 and 3.0 s become 4.0 and 2.1 s, with 0.9 s carried.
        auto taken = std::make_shared<QuantifiedSyllable>();
        double sum = 0.0;
        for (const auto& note : syllable->notes_) {
            taken->notes_.append(note);
            sum += note->duration_;
            if (sum > Limits::kMaxSyllable) {
                note->duration_ -= sum - Limits::kMaxSyllable;
                break;
            }
        }
        syllables.append(taken);
        carry = duration - Limits::kMaxSyllable;
        has_carry = true;
    }
    return syllables;
}

}  // namespace

std::shared_ptr<QuantifiedScore> QuantifySingPattern(const std::shared_ptr<Work>& work,
                                                     const std::shared_ptr<Pattern>& pattern) {
    const auto sing = std::dynamic_pointer_cast<SingPattern>(pattern);
    if (!work || !sing) {
        LOG(ERROR) << "vynoa::QuantifySingPattern" << ", work or singing pattern is nullptr";
        return nullptr;
    }
    // The curves are resampled from the pattern below: the snapshot needs only the notes.
    const SingPattern::RenderSnapshot snapshot = sing->TakeRenderSnapshot(SingPattern::SnapshotCurves::kWithout);
    const std::shared_ptr<const TempoMap> map = work->GetTempoMap();
    const Quantifier quantifier(*map, snapshot);

    auto score = std::make_shared<QuantifiedScore>();
    score->pattern_id_ = snapshot.pattern_id;
    score->phone_align_font_id_ = sing->GetSingerPhoneAlignFontId();
    score->pitch_font_id_ = sing->GetSingerPitchFontId();
    score->spare_font_id_ = sing->GetEmptyFontId();
    score->power_font_id_ = sing->GetSingerPowerFontId();
    score->wave_font_name_ = sing->GetSingerWaveFontId();
    score->pattern_start_time_ = quantifier.PatternStart();
    score->song_end_time_ = map->TickToTime(work->GetDuration());
    score->real_pos_ = snapshot.real_pos;
    score->real_dur_ = snapshot.real_dur;

    const int first = quantifier.FirstSungNote();
    if (first < 0) {
        LOG(INFO) << "Quantified score is empty";
        return score;
    }
    const double first_start = quantifier.NoteStart(first);
    LOG(INFO) << "Score common note start time: " << first_start;
    // Relative to the pattern's start, whereas pattern_start_time_ and song_end_time_ are song
    // times.
    score->start_time_ = first_start - score->pattern_start_time_;

    score->syllables_ = BuildSyllables(quantifier.EmitNotes(first));
    if (score->syllables_.isEmpty()) {
        LOG(INFO) << "Quantified score is empty";
        return nullptr;
    }
    // EmitNotes adds a rest before looking at whether the next note still starts within the
    // window; when it does not, the rest is left at the end.
    if (score->syllables_.last()->IsRest()) {
        score->syllables_.removeLast();
    }
    // The range is asked of the score itself, so its start and final syllables have to be in place
    // first.
    score->SetCurves(sing->ResampleCurves(work, score->GetCurveStartTime(), score->GetEndTime(),
                                          QuantifiedScore::kCurveStep));
    score->Dump();
    return score;
}

}  // namespace vynoa
