/*
 * Builds the songs that several benchmarks share. MakeLargeWork fills many tracks with identical
 * patterns, optionally with edited curves, while SteppedSong makes a single pattern through
 * AddSteppedNotes, which also serves callers that bring their own pattern.
 */
#include "LargeWork.h"

#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa::bench {

std::shared_ptr<Work> MakeLargeWork(bool with_curves) {
    constexpr int kNoteTicks = 240;
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddTempo(19200, 96.0f);
    work->AddBeat(0, 4, 4);
    work->AddTone(0, QStringLiteral("C大调"));
    // 250 * 240 = 60,000 ticks, so a track's patterns start at 0, 60,000 and so on up to 240,000,
    // end to end.
    const int pattern_ticks = kLargeWorkNotesPerPattern * kNoteTicks;
    for (int t = 0; t < kLargeWorkTracks; ++t) {
        auto track = std::make_shared<SingTrack>(QStringLiteral("#336699"), QStringLiteral("singer"));
        track->SetName(QStringLiteral("轨道%1").arg(t));
        for (int p = 0; p < kLargeWorkPatternsPerTrack; ++p) {
            auto pattern = std::make_shared<SingPattern>(p * pattern_ticks, pattern_ticks);
            for (int n = 0; n < kLargeWorkNotesPerPattern; ++n) {
                // Note ticks count from the pattern's start, not the song's, so p plays no part
                // here.
                auto note = std::make_shared<Note>(n * kNoteTicks, kNoteTicks, 48 + n % 24);
                note->SetLyric(QStringLiteral("啦"));
                note->SetPronouncing(QStringLiteral("la"));
                pattern->AddNote(note);
            }
            if (!with_curves) {
                track->AddPattern(pattern);
                continue;
            }
            // Edited runs: pitch on every other note, power and volume on
            // every fourth, each run closed before the next note.
            QList<float>& pitch = pattern->GetCurveList(0);
            // The runs below write by index, so the lists must already span the pattern: the
            // highest index, in note 249, is 249 * 240 + 219 = 59,979.
            QList<float>& power = pattern->GetCurveList(1);
            QList<float>& volume = pattern->GetCurveList(2);
            for (int n = 0; n < kLargeWorkNotesPerPattern; ++n) {
                const int from = n * kNoteTicks;
                // The last 20 ticks of each note stay unwritten, which keeps runs apart: note 0
                // has pitch on ticks 0 to 219, note 1 power and volume on 240 to 459, and note 3
                // nothing.
                for (int i = from; i < from + kNoteTicks - 20; ++i) {
                    if (n % 2 == 0) {
                        pitch[i] = 60.0f + float(i % 100) * 0.01f;
                    }
                    if (n % 4 == 1) {
                        power[i] = 0.5f;
                        volume[i] = 1.0f + float(i % 7) * 0.1f;
                    }
                }
            }
            track->AddPattern(pattern);
        }
        work->AddTrack(track);
    }
    return work;
}

// A length below step leaves a gap (step 120 and length 100 give 20 ticks), an equal one makes the
// notes touch. A count of 0 adds nothing.
void AddSteppedNotes(SingPattern& pattern, int notes, int step, int length) {
    for (int i = 0; i < notes; ++i) {
        auto note = std::make_shared<Note>(i * step, length, 60 + (i % 12));
        note->SetLyric(QStringLiteral("啦"));
        note->SetPronouncing(QStringLiteral("la"));
        pattern.AddNote(note);
    }
}

// ticks is not derived from the notes, so the caller must make it long enough: the last note ends
// at (notes - 1) * step + length.
SteppedSong::SteppedSong(int notes, int step, int length, int ticks) : work(std::make_shared<Work>()) {
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->SetDuration(ticks);
    work->SetPianoCells(16);
    track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
    pattern = std::make_shared<SingPattern>(0, ticks);
    AddSteppedNotes(*pattern, notes, step, length);
    track->AddPattern(pattern);
    work->AddTrack(track);
    // Comes last, when the pattern holds its notes and its track belongs to the work.
    work->CheckPatternNotes(pattern);
}

}  // namespace vynoa::bench
