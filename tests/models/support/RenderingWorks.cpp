/*
 * Builds songs with fixed timing, and service replies computed from a fragment, so that a
 * rendering test knows the expected numbers beforehand. MakeSingingWork lays out tracks, patterns,
 * phrases and notes in ticks. The reply makers read a fragment's times, and for the base and
 * addition replies its frame count, so these must be settled before FillReplies attaches the
 * results.
 */
#include "models/support/RenderingWorks.h"

#include <QFile>

#include "ai/data/FragmentFeature.h"
#include "fastspeech_singing.pb.h"
#include "support/AudioFixtures.h"
#include "util/pinyin/phone_map.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa::test {
namespace {

// Two beats a second at 480 ticks each; it has to change together with the tempo MakeSingingWork
// sets.
constexpr int kTicksPerSecond = 960;  // at 120 BPM
constexpr int kNoteTicks = kTicksPerSecond / 2;
constexpr int kRestTicks = kTicksPerSecond * 3 / 2;

}  // namespace

bool LoadPhoneTables() {
    // Runs once per process, and a failure is kept too: later calls return false without trying
    // again.
    static const bool loaded = [] {
        QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
        QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
        return LoadPhoneMap(&map_file) && LoadPhoneSet(&set_file) && LoadPinyinDictionary();
    }();
    return loaded;
}

std::shared_ptr<Work> MakeSingingWork(const SongSpec& spec) {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    const int phrase_ticks = spec.notes_per_phrase * spec.note_ticks;
    // The rest after the last phrase counts too. By default a phrase is 3 x 480 = 1440 ticks and a
    // pattern 2 x (1440 + 1440) = 5760, or 6 s.
    const int pattern_ticks = spec.phrases * (phrase_ticks + kRestTicks);
    int end = 0;
    for (int t = 0; t < spec.tracks; ++t) {
        auto track = std::make_shared<SingTrack>(QStringLiteral("#336699"), QStringLiteral("singer%1").arg(t));
        work->AddTrack(track);
        int pos = kNoteTicks;
        for (int p = 0; p < spec.patterns_per_track; ++p) {
            auto pattern = std::make_shared<SingPattern>(pos, pattern_ticks);
            pattern->SetSingerId(track->GetAiSingerId());
            for (int phrase = 0; phrase < spec.phrases; ++phrase) {
                for (int n = 0; n < spec.notes_per_phrase; ++n) {
                    // Counted from the pattern's start, not the song's: by default the third note
                    // of the second phrase is at 2880 + 960 = 3840.
                    auto note = std::make_shared<Note>(phrase * (phrase_ticks + kRestTicks) + n * spec.note_ticks,
                                                       spec.note_ticks, 60 + n);
                    note->SetLyric(QStringLiteral("啦"));
                    note->SetPronouncing(QStringLiteral("la"));
                    note->SetStatus(Note::kOk);
                    pattern->AddNote(note);
                }
            }
            track->AddPattern(pattern);
            PatternID ids = pattern->GetPatternId();
            ids.audio_track_id = t + 1;
            // Unique only below 100 patterns a track: pattern 100 of track 0 would get 200, the id
            // of track 1's first.
            ids.audio_pattern_id = 100 * (t + 1) + p;
            pattern->SetPatternId(ids);
            pos += pattern_ticks + kNoteTicks;
        }
        end = std::max(end, pos);
    }
    work->SetDuration(end);
    return work;
}

void EditFirstNote(SingPattern& pattern) {
    // The pattern must hold at least one note.
    const auto& note = pattern.GetNote(0);
    note->SetKey(note->GetKey() + 1);
    pattern.MarkChanged();
}

std::shared_ptr<ZR::Singing::MetadataReply> MakeBaseReply(const FragmentFeature& fragment) {
    auto reply = std::make_shared<ZR::Singing::MetadataReply>();
    const double origin = fragment.GetStartTime();
    for (const auto& syllable : fragment.syllables) {
        // Phone times count from the fragment's start: for a fragment at 2.0 s, a sung syllable at
        // 2.5 s gives 0.5, 0.6 and 0.7.
        const double start = syllable->GetStartTime() - origin;
        const int phones = syllable->IsSilence() ? 1 : 3;
        for (int i = 0; i < phones && i < syllable->phoneIds.size(); ++i) {
            auto* phone = reply->add_predictedphones();
            phone->set_phonename(std::to_string(syllable->phoneIds[i]));
            phone->set_starttimeinsec(static_cast<float>(start + 0.1 * i));
        }
    }
    // Three values more than the frames, so 100 frames get 103; the two counts are not meant to
    // match.
    for (int i = 0; i < fragment.GetFrameCount() + 3; ++i) {
        reply->add_f0s(220.0f);
    }
    return reply;
}

std::shared_ptr<ZR::Singing::MetadataReply> MakeAdditionReply(const FragmentFeature& fragment) {
    auto reply = std::make_shared<ZR::Singing::MetadataReply>();
    for (int i = 0; i < fragment.GetFrameCount() + 3; ++i) {
        reply->add_pows(0.5f);
    }
    return reply;
}

std::shared_ptr<ZR::Singing::WaveReply> MakeWaveReply(const FragmentFeature& fragment) {
    ToneSpec tone;
    tone.seconds = fragment.GetEndTime() - fragment.GetStartTime();
    tone.hz = 220.0;
    return MakeWaveReply(ToneWavBytes(tone));
}

std::shared_ptr<ZR::Singing::WaveReply> MakeWaveReply(const QByteArray& bytes) {
    auto reply = std::make_shared<ZR::Singing::WaveReply>();
    // The bytes are wrapped unchecked, zero bytes included, so a test can also pass data that is
    // no valid wave.
    reply->set_wavedata(bytes.toStdString());
    return reply;
}

void FillReplies(FragmentFeature& fragment) {
    fragment.base_reply_ = MakeBaseReply(fragment);
    fragment.addition_reply_ = MakeAdditionReply(fragment);
    fragment.wave_reply_ = MakeWaveReply(fragment);
}

}  // namespace vynoa::test
