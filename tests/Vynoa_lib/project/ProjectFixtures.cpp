/*
 * Supplies project data for tests, as protobuf messages, as a filled Work and as raw bytes on
 * disk. ValidModel builds a small complete message, and Damaged lets a callback change a new copy
 * of it before turning it into bytes. MakeRichWork builds the in-memory counterpart with many
 * settings, two singing tracks and an audio track. WriteBytes and ReadBytes move byte arrays to
 * and from files, and WriteBytes also hands its data to CopyToCorpus. The functions keep no state
 * between calls.
 */
#include "ProjectFixtures.h"

#include "support/FuzzCorpus.h"

#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

#include <QFile>

namespace vynoa::test {
namespace {

// Writes a straight line into the half-open range from..to and leaves the rest of the curve alone.
// The list must already hold at least "to" values, as indexing does not make it grow. With 100,
// 200, 60 and 0.01 it sets 60 at index 100 and about 60.99 at 199.
void FillRun(QList<float>& curve, int from, int to, float start, float step) {
    for (int i = from; i < to; ++i) {
        curve[i] = start + step * float(i - from);
    }
}

}  // namespace

proto::AppModel ValidModel() {
    proto::AppModel model;
    model.set_version("3.0.1");
    model.set_duration(7680);
    model.mutable_master()->set_volume(1.0f);
    model.set_piano_cells(8);
    auto* tempo = model.add_tempo_list();
    tempo->set_pos(0);
    tempo->set_tempo(12000);
    auto* beat = model.add_beat_list();
    beat->set_pos(0);
    beat->mutable_beat_size()->set_numerator(4);
    beat->mutable_beat_size()->set_denominator(4);
    auto* tone = model.add_tone_list();
    tone->set_pos(0);
    tone->set_tone("C大调");

    proto::SingingTrack track;
    track.set_volume(0.7f);
    track.set_name("track");
    track.set_color("#ff0000");
    track.set_type(proto::Singing_Track);
    track.set_ai_singer_id("singer-1");
    auto* pattern = track.add_pattern_list();
    pattern->set_name("p");
    pattern->set_type(proto::Singing_Pattern);
    pattern->set_real_dur(1920);
    pattern->set_play_dur(1920);
    auto* note = pattern->add_note_list();
    note->set_start_pos(0);
    note->set_width_pos(480);
    note->set_key_index(60);
    note->set_lyric("啊");
    note->set_pronouncing("a");
    // Gives the points 10, 11 and 12 the values 60, 60 and -1.
    for (int i = 0; i < 3; ++i) {
        auto* point = pattern->add_edited_pitch_line();
        point->set_pos(10 + i);
        point->set_value(i < 2 ? 60.0f : -1.0f);
    }
    // PackFrom serialises the track at this moment, so it has to come after the last change to the
    // track; later changes would not reach the model.
    model.add_track_list()->PackFrom(track);
    return model;
}

// Starts from a new ValidModel each time, so one damage cannot leak into the next call.
QByteArray Damaged(const std::function<void(proto::AppModel&)>& damage) {
    proto::AppModel model = ValidModel();
    damage(model);
    const std::string bytes = model.SerializeAsString();
    // The length is passed because serialised messages may contain zero bytes. QByteArray copies
    // the data, so the local string may go.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::shared_ptr<Work> MakeRichWork(const QString& audio_path) {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddTempo(1920, 97.5f);
    work->AddBeat(0, 4, 4);
    work->AddBeat(4, 3, 8);
    work->AddTone(0, QStringLiteral("C大调"));
    work->AddTone(8, QStringLiteral("D大调"));
    work->SetDuration(30720);
    work->SetPianoCells(16);
    work->SetLoopStart(960);
    work->SetLoopEnd(3840);
    work->SetLoop(true);
    work->SetTriplets(true);
    work->SetOpenAdsorb(false);
    work->SetLastPlay(true);
    work->GetMaster().SetVolume(0.8f);

    auto lead = std::make_shared<SingTrack>(QStringLiteral("#12ab34"), QStringLiteral("singer-a"));
    lead->SetName(QStringLiteral("主唱"));
    lead->SetVolume(0.5f);
    lead->SetPan(-0.25f);
    lead->SetSolo(true);
    lead->SetReverbOpen(true);
    lead->SetReverbType(2);
    lead->SetReverbDb(-12.5f);
    auto verse = std::make_shared<SingPattern>(QStringLiteral("主歌"), 480, 1920, 0, 1920);
    const QStringList lyrics{QStringLiteral("你"), QStringLiteral("好"), QStringLiteral("-"), QStringLiteral("世")};
    for (int i = 0; i < lyrics.size(); ++i) {
        // Places the notes end to end at 0, 480, 960 and 1440 with keys 60 to 63; the last one
        // ends at 1920, the length given to the pattern.
        auto note = std::make_shared<Note>(i * 480, 480, 60 + i);
        note->SetLyric(lyrics[i]);
        // The third note has the lyric "-" and gets the same mark as its pronunciation; the others
        // get "ni" whatever their lyric is.
        note->SetPronouncing(i == 2 ? QStringLiteral("-") : QStringLiteral("ni"));
        note->SetUserConsonantLen(i * 10);
        note->SetUserSpLen(i == 1 ? -1 : 0);
        verse->AddNote(note);
    }
    verse->GetNote(0)->GetVibrato()->Set(0.2f, 0.9f, 5.0f, 0.5f, 0.0f, 0.2f, 1.0f, 0.2f, 1.0f);
    FillRun(verse->GetCurveList(0), 100, 200, 60.0f, 0.01f);
    FillRun(verse->GetCurveList(0), 300, 310, 62.0f, 0.0f);
    // The last index written is 1920, so the curve needs 1921 values for a pattern of 1920 ticks.
    // The value there is 64 + 20 * 0.5 = 74.
    FillRun(verse->GetCurveList(0), 1900, 1921, 64.0f, 0.5f);  // reaches the last tick
    FillRun(verse->GetCurveList(1), 0, 50, 0.0f, 0.0f);        // zeros from the first tick
    FillRun(verse->GetCurveList(1), 60, 70, -0.5f, 0.0f);      // edited values below 0
    FillRun(verse->GetCurveList(1), 80, 90, 0.8f, 0.01f);
    FillRun(verse->GetCurveList(2), 500, 700, 1.2f, 0.001f);
    lead->AddPattern(verse);
    // A pattern without a name, notes or edited curves, which is also muted.
    auto empty_named = std::make_shared<SingPattern>(QString(), 3840, 960, 120, 600);
    empty_named->SetMute(true);
    lead->AddPattern(empty_named);
    work->AddTrack(lead);

    auto harmony = std::make_shared<SingTrack>(QStringLiteral("#00ffee"), QStringLiteral("singer-b"));
    harmony->SetName(QStringLiteral("和声"));
    harmony->SetMute(true);
    work->AddTrack(harmony);  // no patterns

    auto audio = std::make_shared<AudioTrack>();
    audio->SetName(QStringLiteral("伴奏"));
    audio->SetVolume(0.9f);
    auto clip = std::make_shared<AudioPattern>(audio_path, QStringLiteral("伴奏"), 0, 3840, 240, 3000);
    clip->SetRisingFallingTone(-3.0f);
    audio->AddPattern(clip);
    work->AddTrack(audio);
    return work;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    // Runs before the file is opened, so the bytes are offered to the corpus even if writing
    // fails.
    CopyToCorpus("VYNOA_PROJECT_CORPUS", bytes);
    QFile file(path);
    // Opening with WriteOnly drops any earlier content. A short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array, so callers cannot
    // tell them apart by the result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vynoa::test
