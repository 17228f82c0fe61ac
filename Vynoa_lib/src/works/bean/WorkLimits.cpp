/*
 * Measures a song against the limits of WorkLimits and reports the first breach met as an enum
 * value, which Text turns into a message for the user. Check looks at the master volume, then the
 * mark lists, then the tracks with their patterns; CheckWhole runs Check and, if that passes,
 * walks the notes too. The work is only read: a value out of range is reported, not corrected. The
 * pattern count and the curve tick total run across the whole song, so CheckTracks holds both and
 * hands the tick total to CheckPattern by pointer.
 */
#include "works/bean/WorkLimits.h"

#include "common/Constants.h"
#include "works/bean/Beat.h"
#include "works/bean/Master.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/PatternTrack.h"
#include "works/bean/track/SingTrack.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace vynoa {
namespace {

using Breach = WorkLimits::Breach;

// False for NaN and both infinities; a finite value of any size passes.
bool AllFinite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

Breach CheckMarks(const Work& work) {
    // The count is tested before the walk, so an overlong list is refused without reading its
    // marks. Exactly kMaxTempoMarks passes.
    if (work.GetTempoCount() > WorkLimits::kMaxTempoMarks) {
        return Breach::kTempoMarks;
    }
    for (int i = 0; i < work.GetTempoCount(); ++i) {
        const auto tempo = work.GetTempo(i);
        if (!WorkLimits::IsTick(tempo->GetTick())) {
            return Breach::kLength;
        }
        if (!WorkLimits::IsBpm(tempo->GetBpm())) {
            return Breach::kTempo;
        }
    }
    for (int i = 0; i < work.GetBeatCount(); ++i) {
        const auto beat = work.GetBeat(i);
        if (!WorkLimits::IsMarkBar(beat->GetBar())) {
            return Breach::kMarkBar;
        }
        if (!WorkLimits::IsTimeSignature(beat->GetNumerator(), beat->GetDenominator())) {
            return Breach::kTimeSignature;
        }
    }
    for (int i = 0; i < work.GetToneCount(); ++i) {
        if (!WorkLimits::IsMarkBar(work.GetTone(i)->GetBar())) {
            return Breach::kMarkBar;
        }
    }
    return Breach::kNone;
}

// curve_ticks is the caller's running total over the patterns seen so far; a singing pattern adds
// to it, other types leave it alone.
Breach CheckPattern(const Pattern& pattern, qint64* curve_ticks) {
    qint64 play_pos = pattern.GetPlayPos();
    qint64 play_dur = pattern.GetPlayDur();
    if (pattern.GetType() == Track::kAudio) {
        if (!std::isfinite(static_cast<const AudioPattern&>(pattern).GetRisingFallingTone())) {
            return Breach::kValue;
        }
        // Audio is judged by the window OpenedAudioWindow gives, not by the stored one; the
        // pattern itself keeps its values.
        std::tie(play_pos, play_dur) = WorkLimits::OpenedAudioWindow(play_pos, play_dur);
    }
    if (!WorkLimits::IsPatternGeometry(pattern.GetRealPos(), pattern.GetRealDur(), play_pos, play_dur)) {
        return Breach::kLength;
    }
    // The extra 1 matches the real_dur + 1 entries of a pattern's result vectors: durations of 480
    // and 960 add 481 + 961 = 1442. The geometry test above comes first, so a refused duration
    // never enters the total.
    if (pattern.GetType() == Track::kSing) {
        *curve_ticks += qint64(pattern.GetRealDur()) + 1;
        if (*curve_ticks > WorkLimits::kMaxCurveTicks) {
            return Breach::kCurveTicks;
        }
    }
    return Breach::kNone;
}

Breach CheckTracks(const Work& work) {
    qint64 curve_ticks = 0;
    qint64 patterns = 0;
    for (const auto& track : work.GetTracks()) {
        if (!AllFinite({track->GetVolume(), track->GetPan()})) {
            return Breach::kValue;
        }
        // The type test has to stay in front, because the static_cast to SingTrack checks nothing
        // itself.
        if (track->GetType() == Track::kSing && !std::isfinite(static_cast<const SingTrack&>(*track).GetReverbDb())) {
            return Breach::kValue;
        }
        const auto* holder = dynamic_cast<const PatternTrack*>(track.get());
        if (!holder) {
            continue;
        }
        for (const auto& pattern : holder->GetPatterns()) {
            // Counts over all tracks, not per track. Pattern number kMaxPatterns still passes; the
            // next one is refused before it is examined.
            if (++patterns > WorkLimits::kMaxPatterns) {
                return Breach::kPatterns;
            }
            const Breach breach = CheckPattern(*pattern, &curve_ticks);
            if (breach != Breach::kNone) {
                return breach;
            }
        }
    }
    return Breach::kNone;
}

// Saves run off the UI thread while the user edits: the notes are read under
// each pattern's lock, as the save's own snapshot reads them.
Breach CheckNotes(const Work& work) {
    // Start and width are tested separately, not their sum.
    const auto within = [](const Note& note) {
        return WorkLimits::IsTick(note.GetStart()) && WorkLimits::IsTick(note.GetWidth());
    };
    for (const auto& pattern : work.GetAllSingPatterns()) {
        if (!pattern->AllNotes(within)) {
            return Breach::kLength;
        }
    }
    return Breach::kNone;
}

}  // namespace

bool WorkLimits::IsBeatDenominator(int denominator) {
    return BEAT_DENOMINATORS.contains(denominator);
}

// real_pos may be negative as long as play_pos brings the sum back into range: -480 with 480 gives
// 0. The 64-bit parameters keep that sum from overflowing.
bool WorkLimits::IsPatternGeometry(qint64 real_pos, qint64 real_dur, qint64 play_pos, qint64 play_dur) {
    return real_pos >= -kMaxTick && real_pos <= kMaxTick && IsTick(real_dur) && IsTick(play_pos) && IsTick(play_dur) &&
           IsTick(real_pos + play_pos);
}

// A negative start moves to 0 and the length loses the part before it: (-100, 300) becomes (0,
// 200), and (-500, 300) becomes (0, 0). The upper bound is one past kMaxTick, so an overlong
// length is not trimmed to kMaxTick itself.
std::pair<qint64, qint64> WorkLimits::OpenedAudioWindow(qint64 play_pos, qint64 play_dur) {
    if (play_pos >= 0) {
        return {play_pos, play_dur};
    }
    return {0, std::clamp<qint64>(play_pos + play_dur, 0, qint64(kMaxTick) + 1)};
}

WorkLimits::Breach WorkLimits::Check(const Work& work) {
    if (!std::isfinite(work.GetMaster().GetVolume())) {
        return Breach::kValue;
    }
    const Breach marks = CheckMarks(work);
    return marks != Breach::kNone ? marks : CheckTracks(work);
}

WorkLimits::Breach WorkLimits::CheckWhole(const Work& work) {
    const Breach breach = Check(work);
    return breach != Breach::kNone ? breach : CheckNotes(work);
}

QString WorkLimits::Text(Breach breach) {
    switch (breach) {
        case Breach::kNone:
            return QString();
        case Breach::kLength:
            return QStringLiteral("超出工程可容纳的时长");
        case Breach::kCurveTicks:
            return QStringLiteral("歌声分片的总长度超出工程可容纳的上限");
        case Breach::kPatterns:
            return QStringLiteral("分片数量超出工程可容纳的上限（%1个）").arg(kMaxPatterns);
        case Breach::kTempoMarks:
            return QStringLiteral("曲速数量超出工程可容纳的上限（%1个）").arg(kMaxTempoMarks);
        case Breach::kTempo:
            return QStringLiteral("曲速范围为%1~%2").arg(kMinBpm).arg(kMaxBpm);
        case Breach::kMarkBar:
            // Bars count from 0 in the code but from 1 in the message, hence the + 1.
            return QStringLiteral("拍号和调号只能放在第1~%1小节").arg(kMaxBar + 1);
        case Breach::kTimeSignature:
            // The denominators are spelled out here, so a change to BEAT_DENOMINATORS needs this
            // text changed too.
            return QStringLiteral("拍号分子范围为%1~%2，分母只支持1、2、4、8、16").arg(kMinBeatNumerator).arg(kMaxBeatNumerator);
        case Breach::kValue:
            return QStringLiteral("音量、声像、混响或升降调的数值无效");
    }
    // Reached only by a value without a case above; its empty text reads the same as kNone.
    return QString();
}

}  // namespace vynoa
