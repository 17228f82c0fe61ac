// Deep copies of the works model: every copied field arrives, nothing is
// shared that an edit could reach, and the copy keeps its values when every
// field of the source changes afterwards.
#include "works/bean/Beat.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

#include <QtTest>

using namespace vynoa;

namespace {

// One line per copied field, "<object path>.<field>=<value>", in model order.
class Description {
public:
    void Add(const QString& path, const char* field, const QVariant& value) {
        // Values are compared as text, so a change counts only if it shows in the string form of
        // the QVariant.
        lines_ << QStringLiteral("%1.%2=%3").arg(path, QLatin1String(field), value.toString());
    }
    const QStringList& Lines() const { return lines_; }

private:
    QStringList lines_;
};

QString Floats(const QList<float>& values) {
    QStringList parts;
    for (float v : values) {
        // QString::number prints six significant digits by default; smaller differences between
        // two floats would go unnoticed.
        parts << QString::number(v);
    }
    return parts.join(QLatin1Char(','));
}

// Covers the fields that a copy takes over. The computed SP length, status, selection and
// consonant flag are left out, because a copy starts with fresh values for them.
void DescribeNote(const QString& path, const Note& note, Description& d) {
    d.Add(path, "start", note.GetStart());
    d.Add(path, "width", note.GetWidth());
    d.Add(path, "key", note.GetKey());
    d.Add(path, "lyric", note.GetLyric());
    d.Add(path, "pronouncing", note.GetPronouncing());
    d.Add(path, "user_consonant", note.GetUserConsonantLen());
    d.Add(path, "consonant", note.GetComputedConsonantLen());
    d.Add(path, "user_sp", note.GetUserSpLen());
    const Vibrato& v = *note.GetVibrato();
    // Nine vibrato values share one line, so a change in any one of them makes the line differ.
    d.Add(path, "vibrato",
          Floats({v.GetStartPercent(), v.GetEndPercent(), v.GetFreq(), v.GetAmp(), v.GetPhase(), v.GetAttackLen(),
                  v.GetAttackVol(), v.GetReleaseLen(), v.GetReleaseVol()}));
}

void DescribePatternBase(const QString& path, const Pattern& pattern, Description& d) {
    d.Add(path, "name", pattern.GetName());
    d.Add(path, "real_pos", pattern.GetRealPos());
    d.Add(path, "real_dur", pattern.GetRealDur());
    d.Add(path, "play_pos", pattern.GetPlayPos());
    d.Add(path, "play_dur", pattern.GetPlayDur());
    d.Add(path, "mute", pattern.IsMute());
}

void DescribePattern(const QString& path, const std::shared_ptr<Pattern>& pattern, Description& d) {
    DescribePatternBase(path, *pattern, d);
    // A pattern that is not of the sing kind is cast to AudioPattern without a further check, so
    // patterns of other kinds must not be passed in here.
    if (pattern->GetType() == Track::kSing) {
        const auto& sing = static_cast<const SingPattern&>(*pattern);
        d.Add(path, "singer", sing.GetSingerId());
        // The lines of the different curves have the same label; their order tells them apart.
        for (int type = 0; type < kCurveCount; ++type) {
            d.Add(path, "curve", Floats(sing.GetCurve(type)));
        }
        for (int i = 0; i < sing.GetNoteCount(); ++i) {
            DescribeNote(QStringLiteral("%1.note%2").arg(path).arg(i), *sing.GetNotes()[i], d);
        }
    } else {
        const auto& audio = static_cast<const AudioPattern&>(*pattern);
        d.Add(path, "file", audio.GetAudioFilePath());
        d.Add(path, "peaks_ready", audio.HasWavePeaks());
        d.Add(path, "start_time", audio.GetStartTime());
        d.Add(path, "real_dur_time", audio.GetRealDurTime());
        d.Add(path, "play_pos_time", audio.GetPlayPosTime());
        d.Add(path, "play_dur_time", audio.GetPlayDurTime());
        QStringList peaks;
        for (const auto& channel : audio.GetWavePeaks()) {
            peaks << Floats(QList<float>(channel.begin(), channel.end()));
        }
        // Channels are separated by '|' and samples by commas, so samples that moved to another
        // channel give a different text.
        d.Add(path, "peaks", peaks.join(QLatin1Char('|')));
        d.Add(path, "semitones", audio.GetRisingFallingTone());
        d.Add(path, "changed", audio.IsChanged());
    }
}

void DescribeTrack(const QString& path, const std::shared_ptr<Track>& track, Description& d) {
    d.Add(path, "color", track->GetColor());
    d.Add(path, "solo", track->IsSolo());
    d.Add(path, "mute", track->IsMute());
    d.Add(path, "pan", track->GetPan());
    d.Add(path, "volume", track->GetVolume());
    d.Add(path, "name", track->GetName());
    if (track->GetType() == Track::kSing) {
        const auto& sing = static_cast<const SingTrack&>(*track);
        d.Add(path, "singer", sing.GetAiSingerId());
        d.Add(path, "reverb_db", sing.GetReverbDb());
        d.Add(path, "reverb_type", sing.GetReverbType());
        d.Add(path, "reverb_open", sing.IsReverbOpen());
    }
    // The cast needs a track that holds patterns; a plain Track such as StrangeTrack must not get
    // this far.
    const auto patterns = static_cast<const PatternTrack&>(*track).GetPatterns();
    for (int i = 0; i < patterns.size(); ++i) {
        DescribePattern(QStringLiteral("%1.pattern%2").arg(path).arg(i), patterns[i], d);
    }
}

// The lines come out in a fixed order with the index in each path, so two works of the same shape
// can be compared line by line. An added or lost track, pattern or note changes the number of
// lines.
QStringList Describe(const Work& work) {
    Description d;
    const QString w = QStringLiteral("work");
    d.Add(w, "piano_cells", work.GetPianoCells());
    d.Add(w, "triplets", work.IsTriplets());
    d.Add(w, "adsorb", work.IsOpenAdsorb());
    d.Add(w, "duration", work.GetDuration());
    d.Add(w, "loop", work.IsLoop());
    d.Add(w, "loop_end", work.GetLoopEnd());
    d.Add(w, "loop_start", work.GetLoopStart());
    d.Add(w, "last_play", work.IsLastPlay());
    d.Add(w, "master", work.GetMaster().GetVolume());
    d.Add(w, "path", work.GetProjectFilePath());
    d.Add(w, "version", work.GetVersion().toString());
    d.Add(w, "id", work.GetWorkId());
    for (int i = 0; i < work.GetTrackCount(); ++i) {
        DescribeTrack(QStringLiteral("track%1").arg(i), work.GetTrack(i), d);
    }
    for (int i = 0; i < work.GetTempoCount(); ++i) {
        const auto tempo = work.GetTempo(i);
        // Tempo and tick form one line, as do the parts of a beat or tone mark, so changing either
        // part is enough to change it.
        d.Add(QStringLiteral("tempo%1").arg(i), "mark", QStringLiteral("%1@%2").arg(tempo->GetBpm()).arg(tempo->GetTick()));
    }
    for (int i = 0; i < work.GetBeatCount(); ++i) {
        const auto beat = work.GetBeat(i);
        d.Add(QStringLiteral("beat%1").arg(i), "mark",
              QStringLiteral("%1/%2@%3").arg(beat->GetNumerator()).arg(beat->GetDenominator()).arg(beat->GetBar()));
    }
    for (int i = 0; i < work.GetToneCount(); ++i) {
        const auto tone = work.GetTone(i);
        d.Add(QStringLiteral("tone%1").arg(i), "mark", QStringLiteral("%1@%2").arg(tone->GetKey()).arg(tone->GetBar()));
    }
    return d.Lines();
}

// Sets copied and uncopied fields alike to unusual values. The lengths 11, 12 and 13 must arrive
// in a copy, while 14, the overlap status, the selection and the consonant flag must be back at
// their starting values there.
std::shared_ptr<Note> MakeNote(int start, const QString& lyric) {
    auto note = std::make_shared<Note>(start, 240, 60);
    note->SetLyric(lyric);
    note->SetPronouncing(QStringLiteral("py") + QString::number(start));
    note->SetUserConsonantLen(11);
    note->SetComputedConsonantLen(12);
    note->SetUserSpLen(13);
    note->SetComputedSpLen(14);
    note->SetStatus(Note::kOverlap);
    note->SetSelected(true);
    note->SetHasConsonant(true);
    note->GetVibrato()->Set(0.2f, 0.9f, 5.5f, 0.7f, 0.1f, 0.3f, 0.4f, 0.25f, 0.6f);
    return note;
}

// A work whose every copied field holds a value other than its default.
std::shared_ptr<Work> MakeSource() {
    auto work = std::make_shared<Work>();
    work->SetPianoCells(16);
    work->SetTriplets(true);
    work->SetOpenAdsorb(false);
    work->SetDuration(99999);
    work->SetLoop(true);
    work->SetLoopEnd(3840);
    work->SetLoopStart(960);
    work->SetLastPlay(true);
    work->GetMaster().SetVolume(0.8f);
    work->SetProjectFilePath(QStringLiteral("/songs/源.vynp3"));
    work->SetVersion(QVersionNumber(3, 0, 1));
    work->SetWorkId(4242);
    work->AddTempo(0, 120.0f);
    work->AddTempo(1920, 90.0f);
    work->AddBeat(0, 3, 4);
    work->AddBeat(4, 6, 8);
    work->AddTone(0, QStringLiteral("C大调"));
    work->AddTone(2, QStringLiteral("G大调"));

    auto sing = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QStringLiteral("singer-a"));
    sing->SetReverbDb(-9.0f);
    sing->SetReverbType(2);
    sing->SetReverbOpen(true);
    sing->SetSolo(true);
    sing->SetMute(true);
    sing->SetPan(-3.0f);
    sing->SetVolume(0.5f);
    sing->SetName(QStringLiteral("主唱"));
    auto verse = std::make_shared<SingPattern>(QStringLiteral("主歌"), 480, 960, 10, 900);
    verse->AddNote(MakeNote(0, QStringLiteral("你")));
    verse->AddNote(MakeNote(240, QStringLiteral("好")));
    // Each curve type gets its value at its own index, 5, 6 and 7, so curves that were exchanged
    // or written to the wrong type would show.
    verse->GetCurveList(0)[5] = 61.0f;
    verse->GetCurveList(1)[6] = 0.5f;
    verse->GetCurveList(2)[7] = 1.5f;
    verse->SetMute(true);
    // Tag and view range belong to the state that is not copied. They are set here so that finding
    // tag 0 and an invalid range in the copy proves something.
    verse->SetTag(3);
    verse->SetViewRange(0, 960, 40.0, 80.0);
    sing->AddPattern(verse);
    // This pattern has no name, so GetName gives the placeholder, and the copy must report the
    // same text.
    sing->AddPattern(std::make_shared<SingPattern>(1440, 480));  // unnamed
    work->AddTrack(sing);

    auto audio = std::make_shared<AudioTrack>();
    audio->SetColor(QStringLiteral("#123456"));
    audio->SetSolo(true);
    audio->SetMute(true);
    audio->SetPan(4.0f);
    audio->SetVolume(0.9f);
    audio->SetName(QStringLiteral("伴奏"));
    auto clip = std::make_shared<AudioPattern>(QStringLiteral("/audio/伴奏.wav"), QStringLiteral("clip"), 0, 3840, 20,
                                               3000);
    clip->SetWavePeaksReady(true);
    clip->SetStartTime(0.5);
    clip->SetRealDurTime(4.0);
    clip->SetPlayPosTime(0.1);
    clip->SetPlayDurTime(3.0);
    clip->SetWavePeaks({{0.1f, 0.2f}, {0.3f, 0.4f}});
    clip->SetRisingFallingTone(-2.0f);
    clip->SetMute(true);
    // For an audio pattern the changed flag is copied, so false must arrive as false. A sing
    // pattern differs: its copy is marked as changed whatever the source says. The load state set
    // below is not copied.
    clip->SetChanged(false);
    clip->SetLoadState(true);
    audio->AddPattern(clip);
    work->AddTrack(audio);
    return work;
}

// Values are changed relative to the current ones, so the result differs whatever the note held
// before. For the vibrato one value is enough, since all nine are described in a single line.
void ChangeNote(Note& note) {
    note.SetStart(note.GetStart() + 1);
    note.SetWidth(note.GetWidth() + 1);
    note.SetKey(note.GetKey() + 1);
    note.SetLyric(note.GetLyric() + QStringLiteral("!"));
    note.SetPronouncing(note.GetPronouncing() + QStringLiteral("!"));
    note.SetUserConsonantLen(note.GetUserConsonantLen() + 1);
    note.SetComputedConsonantLen(note.GetComputedConsonantLen() + 1);
    note.SetUserSpLen(note.GetUserSpLen() + 1);
    note.GetVibrato()->SetReleaseVol(note.GetVibrato()->GetReleaseVol() + 1.0f);
}

void ChangePatternBase(Pattern& pattern) {
    // For an unnamed pattern the placeholder is read and stored back with a "!", so it has a real
    // name afterwards.
    pattern.SetName(pattern.GetName() + QStringLiteral("!"));
    pattern.SetRealPos(pattern.GetRealPos() + 1);
    pattern.set_real_dur(pattern.GetRealDur() + 1);
    pattern.SetPlayPos(pattern.GetPlayPos() + 1);
    pattern.SetPlayDur(pattern.GetPlayDur() + 1);
    pattern.SetMute(!pattern.IsMute());
}

void ChangeTrack(const std::shared_ptr<Track>& track) {
    track->SetColor(QStringLiteral("#000000"));
    track->SetSolo(!track->IsSolo());
    track->SetMute(!track->IsMute());
    track->SetPan(track->GetPan() + 1.0f);
    track->SetVolume(track->GetVolume() + 0.1f);
    track->SetName(track->GetName() + QStringLiteral("!"));
    // The patterns are changed before the singer of the track is, and the singer line of each
    // pattern changes through SetAiSingerId on the track.
    for (const auto& pattern : static_cast<PatternTrack&>(*track).GetPatterns()) {
        ChangePatternBase(*pattern);
        if (pattern->GetType() == Track::kSing) {
            auto& sing = static_cast<SingPattern&>(*pattern);
            for (int type = 0; type < kCurveCount; ++type) {
                // The fixture writes indices 5, 6 and 7, so index 0 still holds an unedited value
                // and 42 differs from it in every curve.
                sing.GetCurveList(type)[0] = 42.0f;  // set_real_dur above also lengthened them
            }
            for (const auto& note : sing.GetNotes()) {
                ChangeNote(*note);
            }
        } else {
            auto& audio = static_cast<AudioPattern&>(*pattern);
            audio.SetAudioFilePath(QStringLiteral("/elsewhere.wav"));
            audio.SetWavePeaksReady(false);
            audio.SetStartTime(9.0);
            audio.SetRealDurTime(9.0);
            audio.SetPlayPosTime(9.0);
            audio.SetPlayDurTime(9.0);
            // One channel with one sample replaces two channels with two, so the size of the data
            // changes as well as its values.
            audio.SetWavePeaks({{9.0f}});
            audio.SetRisingFallingTone(5.0f);
            audio.SetChanged(true);
        }
    }
    if (track->GetType() == Track::kSing) {
        auto& sing = static_cast<SingTrack&>(*track);
        sing.SetAiSingerId(QStringLiteral("singer-b"));  // also every pattern's singer
        sing.SetReverbDb(0.0f);
        sing.SetReverbType(0);
        sing.SetReverbOpen(false);
    }
}

// Changes every field that Describe reports.
void ChangeEverything(Work& work) {
    // These are fixed values that differ from those in MakeSource. A second call on the same work
    // would leave many of them as they are, so the function suits a freshly made work or its copy.
    work.SetPianoCells(4);
    work.SetTriplets(false);
    work.SetOpenAdsorb(true);
    work.SetDuration(1);
    work.SetLoop(false);
    work.SetLoopEnd(1);
    work.SetLoopStart(0);
    work.SetLastPlay(false);
    work.GetMaster().SetVolume(0.1f);
    work.SetProjectFilePath(QStringLiteral("/other.vynp3"));
    work.SetVersion(QVersionNumber(3, 0, 0));
    work.SetWorkId(7);
    for (const auto& track : work.GetTracks()) {
        ChangeTrack(track);
    }
    work.ModifyTempo(0, 150.0f);
    // The tick is moved from 1920 to 960 on the tempo object itself and not through the work. The
    // start times are therefore recalculated right after it; without that call they would still
    // belong to the old tick.
    work.GetTempo(1)->SetTick(960);
    work.UpdateTempoStartTimes();
    work.ModifyBeat(0, 4, 4);
    work.GetBeat(1)->SetBar(5);
    work.ModifyBeat(1, 7, 8);
    work.ModifyTone(0, QStringLiteral("D大调"));
    work.GetTone(1)->SetBar(3);
    work.ModifyTone(1, QStringLiteral("A小调"));
}

// Its type is neither sing nor audio, so the copy functions meet a kind they have no branch for.
class StrangePattern : public Pattern {
public:
    StrangePattern() : Pattern(QString(), 0, 10, 0, 10) {}
    int GetType() const override { return 7; }
};

class StrangeTrack : public Track {
public:
    int GetType() const override { return 7; }
};

}  // namespace

class TestDeepCopy : public QObject {
    Q_OBJECT

private slots:
    void copyHoldsEveryFieldAfterTheSourceChanges() {
        const auto source = MakeSource();
        // The copy is taken before anything is described or changed, and it must still give these
        // same lines after the source has been rewritten.
        const auto copy = CloneWork(source);
        QVERIFY(copy);
        const QStringList before = Describe(*source);
        QCOMPARE(Describe(*copy), before);

        ChangeEverything(*source);
        const QStringList after = Describe(*source);
        // The loop below pairs lines by index, which works only if the changes added or removed no
        // line.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            // Guards the test itself: every described field was changed.
            QVERIFY2(after[i] != before[i], qPrintable(before[i]));
        }
        QCOMPARE(Describe(*copy), before);

        // And the other way: edits of the copy never reach the source.
        ChangeEverything(*copy);
        QCOMPARE(Describe(*source), after);
    }

    void copiesAreNewObjectsWithoutEngineState() {
        const auto source = MakeSource();
        auto sing_track = std::static_pointer_cast<SingTrack>(source->GetTrack(0));
        // The engine ids and flags are given values that a fresh object does not have. If the copy
        // carried them over, the checks below would find 3 and 9 instead of -1.
        sing_track->SetAudioTrackId(3);
        auto verse = std::static_pointer_cast<SingPattern>(sing_track->GetPattern(0));
        PatternID engine_ids = verse->GetPatternId();
        engine_ids.audio_track_id = 3;
        engine_ids.audio_pattern_id = 9;
        verse->SetPatternId(engine_ids);
        // Clears the dirty mark, and the next line the changed flag. Both are nevertheless true in
        // the copy, so copying sets them rather than passing them on.
        verse->TakeDirty();
        verse->SetChanged(false);
        verse->SetFragmentInfo(1, 0.0, 1.0, true);

        const auto copy = CloneWork(source);
        const auto track = std::static_pointer_cast<SingTrack>(copy->GetTrack(0));
        QVERIFY(track != sing_track);
        QCOMPARE(track->GetAudioTrackId(), -1);
        const auto pattern = std::static_pointer_cast<SingPattern>(track->GetPattern(0));
        QVERIFY(pattern != verse);
        // The ids of the copy point to its own track and pattern. Keeping the source's ids would
        // tie work on the copy to the wrong objects.
        QCOMPARE(pattern->GetPatternId().track_id, track->GetIdentity());
        QCOMPARE(pattern->GetPatternId().pattern_ptr_id, pattern->GetIdentity());
        QCOMPARE(pattern->GetPatternId().audio_track_id, -1);
        QCOMPARE(pattern->GetPatternId().audio_pattern_id, -1);
        QVERIFY(pattern->IsChanged());
        QVERIFY(pattern->IsDirty());
        QCOMPARE(pattern->GetTag(), 0);
        QVERIFY(pattern->GetFragmentInfos().isEmpty());
        QVERIFY(!pattern->GetViewRange().IsValid());
        QCOMPARE(copy->GetTempoCount(), 2);
        // A change made through a tempo, beat or tone object would reach both works if the
        // pointers were equal.
        QVERIFY(copy->GetTempo(0) != source->GetTempo(0));
        QVERIFY(copy->GetBeat(0) != source->GetBeat(0));
        QVERIFY(copy->GetTone(0) != source->GetTone(0));
        // Tick 3840 lies behind the second tempo mark at 1920, so the result depends on both
        // tempos and on the start time worked out for the second one.
        QCOMPARE(copy->TickToTime(3840), source->TickToTime(3840));  // time map rebuilt

        for (int i = 0; i < pattern->GetNoteCount(); ++i) {
            const auto& note = pattern->GetNotes()[i];
            QVERIFY(note != verse->GetNotes()[i]);
            // A note holds its vibrato by pointer, so a new note alone is not enough: with a
            // shared vibrato, editing it in one work would change the other.
            QVERIFY(note->GetVibrato() != verse->GetNotes()[i]->GetVibrato());
            // Worked out again, not copied.
            QCOMPARE(note->GetComputedSpLen(), 0);
            QCOMPARE(note->GetStatus(), int(Note::kUnchecked));
            QVERIFY(!note->IsSelected());
            QVERIFY(!note->HasConsonant());
        }
        const auto audio = std::static_pointer_cast<AudioPattern>(
            std::static_pointer_cast<AudioTrack>(copy->GetTrack(1))->GetPattern(0));
        // The source pattern counts as loaded, but its copy does not. The copy is also dirty,
        // although its changed flag came over as false.
        QVERIFY(!audio->GetLoadState());
        QVERIFY(!audio->IsChanged());
        QVERIFY(audio->IsDirty());
    }

    // Copying does not duplicate the large arrays at once. The peaks are one shared object, and
    // the curves rely on the implicit sharing of QList, where the first write gives the writer its
    // own data.
    void curvesAndPeaksAreSharedUntilWritten() {
        const auto source = MakeSource();
        auto verse = std::static_pointer_cast<SingPattern>(std::static_pointer_cast<SingTrack>(source->GetTrack(0))
                                                               ->GetPattern(0));
        auto clip = std::static_pointer_cast<AudioPattern>(
            std::static_pointer_cast<AudioTrack>(source->GetTrack(1))->GetPattern(0));
        const auto copy = CloneWork(source);
        auto verse_copy = std::static_pointer_cast<SingPattern>(std::static_pointer_cast<SingTrack>(copy->GetTrack(0))
                                                                    ->GetPattern(0));
        auto clip_copy = std::static_pointer_cast<AudioPattern>(
            std::static_pointer_cast<AudioTrack>(copy->GetTrack(1))->GetPattern(0));

        QCOMPARE(clip_copy->GetSharedWavePeaks(), clip->GetSharedWavePeaks());
        // The containers must differ even though their data is shared. With one common container,
        // a write would change both patterns.
        QVERIFY(verse_copy->GetCurves() != verse->GetCurves());
        // constData reads the address without detaching. The non-const data() would separate the
        // lists and make the addresses differ.
        QCOMPARE(verse_copy->GetCurves()->GetCurve(0).constData(), verse->GetCurves()->GetCurve(0).constData());

        // A write through the copy leaves 61 in the source, and the write through the source below
        // leaves 0.5 in the copy, so the separation works in both directions.
        verse_copy->GetCurveList(0)[5] = 70.0f;
        QCOMPARE(verse->GetCurve(0)[5], 61.0f);
        verse->SetCurveValues(1, 6, {0.9f});
        QCOMPARE(verse_copy->GetCurve(1)[6], 0.5f);
        QCOMPARE(verse_copy->GetCurve(2)[7], 1.5f);
    }

    void patternAndTrackKinds() {
        // A null or unknown input gives a null result and not a half-filled object, so callers
        // must check before they use it.
        QVERIFY(!CopyPattern(nullptr));
        QVERIFY(!CopyPattern(std::make_shared<StrangePattern>()));
        QVERIFY(!CopyTrack(nullptr));
        QVERIFY(!CopyTrack(std::make_shared<StrangeTrack>()));
        QVERIFY(!CloneWork(nullptr));

        // A track holding a pattern of an unknown kind copies the rest.
        auto track = std::make_shared<AudioTrack>();
        // The unknown pattern comes first, so the audio pattern is copied only if the loop carries
        // on after a failed one.
        track->AddPattern(std::make_shared<StrangePattern>());
        track->AddPattern(std::make_shared<AudioPattern>(QStringLiteral("/a.wav"), QString(), 0, 10, 0, 10));
        auto work = std::make_shared<Work>();
        work->AddTrack(std::make_shared<StrangeTrack>());
        work->AddTrack(track);
        const auto copy = CloneWork(work);
        // The unknown track is skipped and leaves no gap, so the track at index 1 in the source is
        // at index 0 in the copy. Indices of the two works need not match in such a case.
        QCOMPARE(copy->GetTrackCount(), 1);
        const auto copied = std::static_pointer_cast<AudioTrack>(copy->GetTrack(0));
        QCOMPARE(copied->GetPatternCount(), 1);
        QCOMPARE(copied->GetPattern(0)->GetType(), int(Track::kAudio));
        // An empty name is copied as the name the pattern shows.
        QCOMPARE(copied->GetPattern(0)->GetName(), QStringLiteral("未命名"));
    }

    void curveContainerOfAnotherSizeIsFitted() {
        CurveContainer curves(5);
        // Index 4 is the last of the five values, so it shows that the old end survives when the
        // curve grows.
        curves.GetCurve(0)[4] = 60.0f;
        SingPattern longer(QString(), 0, 9, 0, 9, curves);
        // A duration of 9 ticks needs 10 curve values, one for each tick with both ends included.
        // The new places are filled with -1, and a duration of 2 cuts the curve to 3 values.
        QCOMPARE(longer.GetCurve(0).size(), 10);
        QCOMPARE(longer.GetCurve(0)[4], 60.0f);
        QCOMPARE(longer.GetCurve(2)[9], -1.0f);
        SingPattern shorter(QString(), 0, 2, 0, 2, curves);
        QCOMPARE(shorter.GetCurve(1).size(), 3);
        QCOMPARE(curves.GetCurve(0).size(), 5);  // the argument was not touched
    }
};

QTEST_APPLESS_MAIN(TestDeepCopy)
#include "test_deep_copy.moc"
