/*
 * Rebuilds a work top down: CloneWork hands each track to CopyTrack, which picks the singing or
 * audio routine by type, and that routine passes its patterns through CopyPattern in the same way,
 * down to CopyNote for singing patterns. Each object is filled before its new owner receives it,
 * and no state is kept between calls. A kind that neither switch knows comes back as null and the
 * loops leave it out, so a copy can hold fewer tracks or patterns than its source.
 */
#include "works/bean/DeepCopy.h"

#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

#include <QList>

namespace vynoa {
namespace {

// Takes the base class so that both track kinds share it; colour, singer and reverb differ between
// the kinds and stay with the callers.
void CopyMixerSettings(const Track& from, Track& to) {
    to.SetSolo(from.IsSolo());
    to.SetMute(from.IsMute());
    to.SetPan(from.GetPan());
    to.SetVolume(from.GetVolume());
    to.SetName(from.GetName());
}

// Null results are not added: a list of singing, null and audio patterns gives the copy two
// patterns, not three with a gap.
void CopyPatterns(const PatternTrack& from, PatternTrack& to) {
    for (const auto& pattern : from.GetPatterns()) {
        if (auto copy = CopyPattern(pattern)) {
            to.AddPattern(std::move(copy));
        }
    }
}

}  // namespace

std::shared_ptr<Note> CopyNote(const Note& note) {
    auto copy = std::make_shared<Note>(note.GetStart(), note.GetWidth(), note.GetKey());
    copy->SetLyric(note.GetLyric());
    copy->SetPronouncing(note.GetPronouncing());
    copy->SetUserConsonantLen(note.GetUserConsonantLen());
    copy->SetComputedConsonantLen(note.GetComputedConsonantLen());
    // The values go into the vibrato the new note already owns. Handing over the source's object
    // instead would let a later edit of one note change the other.
    copy->GetVibrato()->CopyFrom(note.GetVibrato());
    copy->SetUserSpLen(note.GetUserSpLen());
    return copy;
}

std::shared_ptr<SingPattern> CopySingPattern(const SingPattern& pattern) {
    // The curves go in at construction: a new pattern would otherwise fill
    // three unedited curves only to have them replaced.
    auto copy = std::make_shared<SingPattern>(pattern.GetName(), pattern.GetRealPos(), pattern.GetRealDur(),
                                              pattern.GetPlayPos(), pattern.GetPlayDur(), pattern.ShareCurves());
    copy->SetSingerId(pattern.GetSingerId());
    copy->SetMute(pattern.IsMute());
    // CopyNote takes a reference, so the list must hold no null note; unlike CopyPatterns, this
    // loop does not test for one.
    for (const auto& note : pattern.GetNotes()) {
        copy->AddNote(CopyNote(*note));
    }
    return copy;
}

std::shared_ptr<AudioPattern> CopyAudioPattern(const AudioPattern& pattern) {
    auto copy = std::make_shared<AudioPattern>(pattern.GetAudioFilePath(), pattern.GetName(), pattern.GetRealPos(),
                                               pattern.GetRealDur(), pattern.GetPlayPos(), pattern.GetPlayDur());
    copy->SetWavePeaksReady(pattern.HasWavePeaks());
    // The seconds are carried over as stored, next to the geometry given to the constructor,
    // because no tempo is at hand here to work one out from the other.
    copy->SetStartTime(pattern.GetStartTime());
    copy->SetRealDurTime(pattern.GetRealDurTime());
    copy->SetPlayPosTime(pattern.GetPlayPosTime());
    copy->SetPlayDurTime(pattern.GetPlayDurTime());
    copy->SetSharedWavePeaks(pattern.GetSharedWavePeaks());
    copy->SetRisingFallingTone(pattern.GetRisingFallingTone());
    copy->SetMute(pattern.IsMute());
    // Comes last, so the source's flag stands whatever the setters above did to the copy's own.
    copy->SetChanged(pattern.IsChanged());
    return copy;
}

std::shared_ptr<Pattern> CopyPattern(const std::shared_ptr<Pattern>& pattern) {
    if (!pattern) {
        return nullptr;
    }
    // The type value alone justifies the static_cast, which checks nothing at run time: a class
    // must report kSing or kAudio only if it really is that pattern class.
    switch (pattern->GetType()) {
        case Track::kSing:
            return CopySingPattern(static_cast<const SingPattern&>(*pattern));
        case Track::kAudio:
            return CopyAudioPattern(static_cast<const AudioPattern&>(*pattern));
        default:
            return nullptr;
    }
}

std::shared_ptr<SingTrack> CopySingTrack(const SingTrack& track) {
    auto copy = std::make_shared<SingTrack>(track.GetColor(), track.GetAiSingerId());
    copy->SetReverbDb(track.GetReverbDb());
    copy->SetReverbType(track.GetReverbType());
    copy->SetReverbOpen(track.IsReverbOpen());
    CopyMixerSettings(track, *copy);
    CopyPatterns(track, *copy);
    return copy;
}

std::shared_ptr<AudioTrack> CopyAudioTrack(const AudioTrack& track) {
    auto copy = std::make_shared<AudioTrack>();
    copy->SetColor(track.GetColor());
    CopyMixerSettings(track, *copy);
    CopyPatterns(track, *copy);
    return copy;
}

std::shared_ptr<Track> CopyTrack(const std::shared_ptr<Track>& track) {
    if (!track) {
        return nullptr;
    }
    switch (track->GetType()) {
        case Track::kSing:
            return CopySingTrack(static_cast<const SingTrack&>(*track));
        case Track::kAudio:
            return CopyAudioTrack(static_cast<const AudioTrack&>(*track));
        default:
            return nullptr;
    }
}

std::shared_ptr<Tempo> CopyTempo(const Tempo& tempo) {
    return std::make_shared<Tempo>(tempo.GetTick(), tempo.GetBpm());
}

std::shared_ptr<Beat> CopyBeat(const Beat& beat) {
    // The constructor takes the values as they are, without the setters' refusal of numbers below
    // 1.
    return std::make_shared<Beat>(beat.GetBar(), beat.GetNumerator(), beat.GetDenominator());
}

std::shared_ptr<Tone> CopyTone(const Tone& tone) {
    return std::make_shared<Tone>(tone.GetBar(), tone.GetKey());
}

std::shared_ptr<Work> CloneWork(const std::shared_ptr<Work>& work) {
    if (!work) {
        return nullptr;
    }
    auto copy = std::make_shared<Work>();
    copy->SetPianoCells(work->GetPianoCells());
    copy->SetTriplets(work->IsTriplets());
    copy->SetOpenAdsorb(work->IsOpenAdsorb());
    copy->SetDuration(work->GetDuration());
    copy->SetLoop(work->IsLoop());
    copy->SetLoopEnd(work->GetLoopEnd());
    copy->SetLoopStart(work->GetLoopStart());
    copy->SetLastPlay(work->IsLastPlay());
    copy->GetMaster().SetVolume(work->GetMaster().GetVolume());
    copy->SetProjectFilePath(work->GetProjectFilePath());
    copy->SetVersion(work->GetVersion());
    copy->SetWorkId(work->GetWorkId());
    // Keeps the copy comparable with other states of its session: with session 7 and generation 12
    // carried over, it covers generation 10 of session 7, but not generation 13.
    copy->SetEditStamp(work->GetEditStamp());
    copy->SetBaseStamp(work->GetBaseStamp());

    for (const auto& track : work->GetTracks()) {
        if (auto track_copy = CopyTrack(track)) {
            copy->AddTrack(std::move(track_copy));
        }
    }
    // One sort and one time-map rebuild for the whole list, not one per mark.
    QList<std::shared_ptr<Tempo>> tempos;
    tempos.reserve(work->GetTempoCount());
    for (int i = 0; i < work->GetTempoCount(); ++i) {
        tempos.append(CopyTempo(*work->GetTempo(i)));
    }
    copy->AddTempos(tempos);
    // Beats go in one at a time, and AddBeat refuses a mark whose numerator or denominator is
    // below 1.
    for (int i = 0; i < work->GetBeatCount(); ++i) {
        copy->AddBeat(CopyBeat(*work->GetBeat(i)));
    }
    for (int i = 0; i < work->GetToneCount(); ++i) {
        copy->AddTone(CopyTone(*work->GetTone(i)));
    }
    return copy;
}

}  // namespace vynoa
