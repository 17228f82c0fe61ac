// The audio bridge against the real engine on the null device: a shown work
// reaches the engine (ranges in seconds across tempo changes, gains, pan,
// mute and solo, reverb, volume curves) and the engine's ids reach the model;
// edits, tempo changes, imported clips (missing, undecodable, non-ASCII
// paths, waveform overviews made on the pool), the piano preview, and the
// device-list and sample-rate notifications.
#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>
#include <optional>
#include <thread>

#include "Brindle/audio/support/OfflineRender.h"
#include "audio/AudioApi.h"
#include "audio/Callbacks.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/JuceMessagePump.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/module/UndoModuleService.h"
#include "models/works/WorkServices.h"
#include "support/AudioFixtures.h"
#include "support/LogCapture.h"
#include "works/bean/Tempo.h"
#include "works/bean/note/Note.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

// Track kinds and flags of a solo/mute row.
struct TrackSpec {
    bool singing = true;
    bool solo = false;
    bool mute = false;
};

// Singer loudness the tests' catalogue knows.
const QString kLoudSinger = QStringLiteral("loud-singer");
const QString kSingerWithoutLoudness = QStringLiteral("unknown-singer");

WorkServices::Functions Services(const std::shared_ptr<Work>& work) {
    WorkServices::Functions functions = WorkServices::WithOpenWork(work);
    functions.singer_loudness_db = [](const QString& id) -> std::optional<float> {
        if (id == kLoudSinger) {
            return -6.0f;
        }
        return std::nullopt;
    };
    functions.singer_name = [](const QString& id) { return id; };
    return functions;
}

}  // namespace

Q_DECLARE_METATYPE(TrackSpec)

class TestAudioBridge : public QObject {
    Q_OBJECT

    PlaybackHub hub_;
    FakeRenderingProvider* rendering_ = nullptr;
    QTemporaryDir dir_;
    static constexpr double kToneSeconds = 6.0;
    QString tone_;  // 6 s, 440 Hz, stereo WAV
    AudioBridge* bridge_ = nullptr;

    // Pushes `work` as the editor does when it shows it, and waits until the
    // parameter pass it asks for has been answered.
    bool Show(const std::shared_ptr<Work>& work) {
        Q_UNUSED(work);
        rendering_->Clear();
        QSignalSpy cleared(UndoModuleService::GetInstance(), &UndoModuleService::ClearUndoStack);
        bridge_->RequestInitWorks();
        return QTest::qWaitFor([&] { return cleared.size() == 1 && rendering_->Count(1) == 1; }, kPlaybackWaitMs) &&
               QTest::qWaitFor([] { return AudioControl::GetInstance()->IsPassFinished(); }, kPlaybackWaitMs);
    }

    int Rate() const { return audio::getSampleRate(); }

private slots:
    void initTestCase() {
        rendering_ = hub_.Start();
        QVERIFY(rendering_);
        bridge_ = AudioBridge::GetInstance();
        QVERIFY(dir_.isValid());
        ToneSpec spec;
        spec.seconds = kToneSeconds;
        spec.channels = 2;
        tone_ = dir_.filePath(QStringLiteral("tone.wav"));
        QString error;
        QVERIFY2(MakeToneFile(tone_, spec, {}, &error), qPrintable(error));
        QVERIFY(bridge_->InitAudioEngine());
    }

    // Waveform tasks of a case end, and announce, within the case.
    void cleanup() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    void cleanupTestCase() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        bridge_->ReleaseAudioEngine();
        QVERIFY(hub_.Release());
    }

    // The engine starts once; the 73 piano samples read from the resources
    // follow, after the start has returned; a second start changes nothing;
    // release and start again.
    void engineLifetime() {
        bridge_->ReleaseAudioEngine();
        QVERIFY(!audio::exists());
        LogCapture log;
        QVERIFY(bridge_->InitAudioEngine());
        QVERIFY(audio::exists());
        QVERIFY(log.linesWith(QStringLiteral("audio::AudioContext::LoadPitch")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->PianoSamplesLoaded(), kPlaybackWaitMs);
        const QStringList loads = log.linesWith(QStringLiteral("audio::AudioContext::LoadPitch"));
        QCOMPARE(loads.size(), AudioBridge::kPianoKeys);
        for (int i = 0; i < loads.size(); ++i) {
            QVERIFY2(!loads[i].contains(QStringLiteral("buffer size 0,")), qPrintable(loads[i]));
            QVERIFY2(loads[i].endsWith(QStringLiteral("index %1").arg(i + 1)), qPrintable(loads[i]));
        }
        log.clear();
        QVERIFY(bridge_->InitAudioEngine());
        QTest::qWait(50);
        QVERIFY(log.linesWith(QStringLiteral("LoadPitch")).isEmpty());

        // Released before its samples were loaded: the loading stops.
        bridge_->ReleaseAudioEngine();
        QVERIFY(bridge_->InitAudioEngine());
        bridge_->ReleaseAudioEngine();
        log.clear();
        QTest::qWait(50);
        QVERIFY(log.linesWith(QStringLiteral("LoadPitch")).isEmpty());
        QVERIFY(!bridge_->PianoSamplesLoaded());

        bridge_->ReleaseAudioEngine();
        QVERIFY(!audio::exists());
        bridge_->ReleaseAudioEngine();  // nothing to release
        QVERIFY(bridge_->InitAudioEngine());
        QVERIFY(audio::exists());
        QVERIFY(bridge_->GetMasterNodeId() > 0);
        QVERIFY(!bridge_->GetCurrentOutputDeviceName().isEmpty());
        QVERIFY(bridge_->GetOutputDeviceNames().contains(bridge_->GetCurrentOutputDeviceName()));
    }

    // Released while its samples were half loaded, then started again: no
    // sample goes in after the release, and the new engine gets all of them
    // once, in key order.
    void pianoLoaderFollowsTheEngine() {
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->PianoSamplesLoaded(), kPlaybackWaitMs);
        bridge_->ReleaseAudioEngine();
        const QString load = QStringLiteral("audio::AudioContext::LoadPitch");
        LogCapture log;
        QVERIFY(bridge_->InitAudioEngine());
        QTRY_VERIFY_WITH_TIMEOUT(log.linesWith(load).size() >= 3, kPlaybackWaitMs);
        bridge_->ReleaseAudioEngine();
        const int loadedBefore = log.linesWith(load).size();
        QTest::qWait(50);
        QCOMPARE(log.linesWith(load).size(), loadedBefore);
        QVERIFY(!bridge_->PianoSamplesLoaded());

        log.clear();
        QVERIFY(bridge_->InitAudioEngine());
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->PianoSamplesLoaded(), kPlaybackWaitMs);
        const QStringList loads = log.linesWith(load);
        QCOMPARE(loads.size(), AudioBridge::kPianoKeys);
        for (int i = 0; i < loads.size(); ++i) {
            QVERIFY2(loads[i].endsWith(QStringLiteral("index %1").arg(i + 1)), qPrintable(loads[i]));
        }
    }

    // No output device (the system's devices asked for on a machine without
    // sound hardware): the start fails, nothing is left running and no piano
    // sample is loaded; the next start works.
    void failedStartLeavesNothing() {
        bridge_->ReleaseAudioEngine();
        const QByteArray asked = qgetenv("VYNOA_AUDIO_DEVICE");
        qunsetenv("VYNOA_AUDIO_DEVICE");
        LogCapture log;
        const bool started = bridge_->InitAudioEngine();
        qputenv("VYNOA_AUDIO_DEVICE", asked);
        if (started) {
            bridge_->ReleaseAudioEngine();
            QVERIFY(bridge_->InitAudioEngine());
            QSKIP("this machine has an output device");
        }
        QVERIFY(!audio::exists());
        QVERIFY(!JuceMessagePump::GetInstance()->IsRunning());
        QTest::qWait(50);
        QVERIFY(log.linesWith(QStringLiteral("LoadPitch")).isEmpty());
        QVERIFY(!bridge_->PianoSamplesLoaded());
        QVERIFY(bridge_->InitAudioEngine());
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->PianoSamplesLoaded(), kPlaybackWaitMs);
    }

    // Showing a work: the history is dropped, the previous work's tracks
    // leave the engine, every track and pattern of the new one arrives with
    // its ids in the model, the play position goes to 0 and a parameter pass
    // is asked for.
    void showingAWorkReplacesTheEngineState() {
        auto first = MakePlaybackWork();
        auto old_track = AddSingingTrack(*first);
        AddSingPattern(*old_track, 0, 1920);
        {
            WorkServices::Scoped services(Services(first));
            QVERIFY(Show(first));
        }
        const int old_id = old_track->GetAudioTrackId();
        QVERIFY(old_id != -1);
        QVERIFY(SingerNode(old_id));

        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        auto pattern_a = AddSingPattern(*singing, 0, 960);
        auto pattern_b = AddSingPattern(*singing, 1920, 960);
        auto clips = AddClipTrack(*work);
        auto clip = AddClip(*clips, tone_, 960, 1920);
        WorkServices::Scoped services(Services(work));
        AudioControl::GetInstance()->Seek(5.0);
        QVERIFY(Show(work));

        QVERIFY(!SingerNode(old_id));  // the previous work is gone
        QVERIFY(singing->GetAudioTrackId() != -1);
        QVERIFY(clips->GetAudioTrackId() != -1);
        QVERIFY(SingerNode(singing->GetAudioTrackId()));
        QVERIFY(ClipNode(clips->GetAudioTrackId()));
        QCOMPARE(SingerNode(singing->GetAudioTrackId())->patternCount(), size_t(2));
        for (const auto& pattern : {std::shared_ptr<Pattern>(pattern_a), std::shared_ptr<Pattern>(pattern_b)}) {
            QCOMPARE(pattern->GetPatternId().audio_track_id, singing->GetAudioTrackId());
            QVERIFY(SingerNode(singing->GetAudioTrackId())->findPattern(pattern->GetPatternId().audio_pattern_id));
        }
        QCOMPARE(clip->GetPatternId().audio_track_id, clips->GetAudioTrackId());
        QVERIFY(ClipNode(clips->GetAudioTrackId())->findPattern(clip->GetPatternId().audio_pattern_id));
        QVERIFY(clip->GetLoadState());

        // The release, then the seek to 0 and the pass.
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kRelease), 1);
        QCOMPARE(rendering_->Last(FakeRenderingProvider::kSeek).params.value("play_pos").toDouble(), 0.0);
        QCOMPARE(AudioControl::GetInstance()->play_pos(), 0.0);
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), 0.0);
    }

    // Only the "released" reply pushes the work, and only once per request.
    void onlyTheReleasedReplyPushes() {
        auto work = MakePlaybackWork();
        auto track = AddSingingTrack(*work);
        WorkServices::Scoped services(Services(work));
        QSignalSpy cleared(UndoModuleService::GetInstance(), &UndoModuleService::ClearUndoStack);
        for (int type : {0, 1, 2, 4, 6, 8}) {
            bridge_->StartInitWorks(WorkRenderingResponseEvent(type));
        }
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(track->GetAudioTrackId(), -1);

        // Two requests before the replies: the work is pushed once. The
        // receiver below is connected after the bridge, so when it has seen
        // both replies, the bridge has been handed both as well.
        int released_seen = 0;
        QObject receiver;
        connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, &receiver,
                [&](const WorkRenderingResponseEvent& reply) {
                    released_seen += reply.GetType() == FakeRenderingProvider::kReleased ? 1 : 0;
                });
        rendering_->Clear();
        bridge_->RequestInitWorks();
        bridge_->RequestInitWorks();
        // The history goes as each request is made, not when the engine has
        // the work (an edit made meanwhile belongs to the shown work).
        QCOMPARE(cleared.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(released_seen, 2, kPlaybackWaitMs);
        QCOMPARE(cleared.size(), 2);
        // The pushes' requests are on their way to the provider: once a seek
        // sent after them has arrived, they all have.
        AudioControl::GetInstance()->Seek(1.5);
        QTRY_COMPARE_WITH_TIMEOUT(
            rendering_->Last(FakeRenderingProvider::kSeek).params.value("play_pos").toDouble(), 1.5,
            kPlaybackWaitMs);
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kParameter), 1);
        QVERIFY(track->GetAudioTrackId() != -1);
    }

    void soloAndMute_data() {
        QTest::addColumn<QList<TrackSpec>>("tracks");
        QTest::addColumn<QList<bool>>("engine_mute");
        QTest::newRow("no solo: own flags")
            << QList<TrackSpec>{{true, false, true}, {true, false, false}, {false, false, true}}
            << QList<bool>{true, false, true};
        QTest::newRow("solo, muted solo, audio")
            << QList<TrackSpec>{{true, true, false}, {true, true, true}, {false, false, false}}
            << QList<bool>{false, true, true};
        QTest::newRow("soloed audio track silences the singers")
            << QList<TrackSpec>{{true, false, false}, {false, true, false}} << QList<bool>{true, false};
    }
    void soloAndMute() {
        QFETCH(QList<TrackSpec>, tracks);
        QFETCH(QList<bool>, engine_mute);
        auto work = MakePlaybackWork();
        QList<std::shared_ptr<Track>> made;
        for (const TrackSpec& spec : tracks) {
            std::shared_ptr<Track> track;
            if (spec.singing) {
                track = AddSingingTrack(*work);
            } else {
                track = AddClipTrack(*work);
            }
            track->SetSolo(spec.solo);
            track->SetMute(spec.mute);
            made << track;
        }
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        for (int i = 0; i < made.size(); ++i) {
            QVERIFY(PanNode(made[i]->GetAudioTrackId()));
            QCOMPARE(PanNode(made[i]->GetAudioTrackId())->isMuted(), engine_mute[i]);
        }

        // Un-soloing everything and removing a track re-applies the rule.
        for (const auto& track : made) {
            track->SetSolo(false);
        }
        bridge_->ModifySoloOrMute();
        for (int i = 0; i < made.size(); ++i) {
            QCOMPARE(PanNode(made[i]->GetAudioTrackId())->isMuted(), tracks[i].mute);
        }
    }

    // Ticks become seconds through the tempo list, in the order real start,
    // real end, play start, play end; a clip also keeps them in the model.
    void patternRanges_data() {
        QTest::addColumn<int>("change_tick");  // 0: none; else 120 -> 60 BPM there
        QTest::addColumn<int>("real_pos");
        QTest::addColumn<int>("real_dur");
        QTest::addColumn<int>("play_pos");
        QTest::addColumn<int>("play_dur");
        QTest::addColumn<QList<double>>("seconds");
        QTest::newRow("constant 120") << 0 << 960 << 1920 << 480 << 960 << QList<double>{1.0, 3.0, 1.5, 2.5};
        // 60 BPM from tick 1920 (2 s): 480 ticks a second after it.
        QTest::newRow("across a change to 60") << 1920 << 960 << 1920 << 480 << 960
                                               << QList<double>{1.0, 4.0, 1.5, 3.0};
        QTest::newRow("after the change") << 1920 << 2400 << 960 << 0 << 960 << QList<double>{3.0, 5.0, 3.0, 5.0};
    }
    void patternRanges() {
        QFETCH(int, change_tick);
        QFETCH(int, real_pos);
        QFETCH(int, real_dur);
        QFETCH(int, play_pos);
        QFETCH(int, play_dur);
        QFETCH(QList<double>, seconds);
        auto work = MakePlaybackWork();
        if (change_tick > 0) {
            QVERIFY(work->AddTempo(change_tick, 60.0f));
        }
        auto singing = AddSingingTrack(*work);
        auto pattern = AddSingPattern(*singing, real_pos, real_dur, play_pos, play_dur);
        auto clips = AddClipTrack(*work);
        auto clip = AddClip(*clips, tone_, real_pos, real_dur, play_pos, play_dur);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));

        const int rate = Rate();
        auto sung = SingerNode(singing->GetAudioTrackId())->findPattern(pattern->GetPatternId().audio_pattern_id);
        auto played = ClipNode(clips->GetAudioTrackId())->findPattern(clip->GetPatternId().audio_pattern_id);
        QVERIFY(sung && played);
        for (const auto& [real_start, real_end, play_start, play_end] :
             {std::tuple{sung->realStart(), sung->realEnd(), sung->playStart(), sung->playEnd()},
              std::tuple{played->realStart(), played->realEnd(), played->playStart(), played->playEnd()}}) {
            QCOMPARE(real_start, Samples(seconds[0], rate));
            QCOMPARE(real_end, Samples(seconds[1], rate));
            QCOMPARE(play_start, Samples(seconds[2], rate));
            QCOMPARE(play_end, Samples(seconds[3], rate));
        }
        QCOMPARE(clip->GetStartTime(), seconds[0]);
        QCOMPARE(clip->GetRealDurTime(), seconds[1] - seconds[0]);
        QCOMPARE(clip->GetPlayPosTime(), seconds[2] - seconds[0]);
        QCOMPARE(clip->GetPlayDurTime(), seconds[3] - seconds[2]);

        // A moved and muted pattern is re-placed.
        pattern->SetRealPos(real_pos + 960);
        pattern->SetMute(true);
        bridge_->ModifyPattern(pattern);
        QCOMPARE(sung->realStart(), Samples(work->TickToTime(real_pos + 960), rate));
        QVERIFY(SingerNode(singing->GetAudioTrackId())->isPatternMuted(pattern->GetPatternId().audio_pattern_id));
        clip->SetRisingFallingTone(3.0f);
        clip->SetMute(true);
        bridge_->ModifyPattern(clip);
        QCOMPARE(played->getPitch(), 3.0f);
        QVERIFY(ClipNode(clips->GetAudioTrackId())->isPatternMuted(clip->GetPatternId().audio_pattern_id));
    }

    // Decibels become linear gains; pan passes through; a singer's loudness
    // reaches the source only when the catalogue knows it.
    void gains_data() {
        QTest::addColumn<float>("volume_db");
        QTest::addColumn<float>("pan");
        QTest::addColumn<QString>("singer");
        QTest::addColumn<float>("gain");
        QTest::addColumn<float>("source_gain");  // the engine's default 1 when unknown
        QTest::newRow("0 dB, known singer") << 0.0f << 0.0f << kLoudSinger << 1.0f << 0.50118723f;
        QTest::newRow("-6 dB, pan right") << -6.0f << 5.0f << kSingerWithoutLoudness << 0.50118723f << 1.0f;
        QTest::newRow("+6 dB, pan left") << 6.0f << -10.0f << kSingerWithoutLoudness << 1.9952623f << 1.0f;
    }
    void gains() {
        QFETCH(float, volume_db);
        QFETCH(float, pan);
        QFETCH(QString, singer);
        QFETCH(float, gain);
        QFETCH(float, source_gain);
        auto work = MakePlaybackWork();
        work->GetMaster().SetVolume(volume_db);
        auto singing = AddSingingTrack(*work, singer);
        singing->SetVolume(volume_db);
        singing->SetPan(pan);
        auto clips = AddClipTrack(*work);
        clips->SetVolume(volume_db);
        clips->SetPan(pan);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));

        auto* master = dynamic_cast<audio::GainNode*>(audio::AudioContext::getInstance()->getMasterGain());
        QVERIFY(master);
        QCOMPARE(master->getGain(), gain);
        for (const auto& track : {std::shared_ptr<Track>(singing), std::shared_ptr<Track>(clips)}) {
            audio::PanoramaNode* node = PanNode(track->GetAudioTrackId());
            QVERIFY(node);
            QCOMPARE(node->getGain(), gain);
            audio::PanoramaNode expected;
            expected.setPan(pan);
            QCOMPARE(node->getLeftGain(), expected.getLeftGain());
            QCOMPARE(node->getRightGain(), expected.getRightGain());
        }
        QCOMPARE(SingerNode(singing->GetAudioTrackId())->getSourceVolume(), source_gain);

        // A later volume edit reaches the engine on its own.
        singing->SetVolume(0.0f);
        bridge_->ModifyTrackVolume(singing);
        QCOMPARE(PanNode(singing->GetAudioTrackId())->getGain(), 1.0f);
        work->GetMaster().SetVolume(0.0f);
        bridge_->ModifyMasterVolume();
        QCOMPARE(master->getGain(), 1.0f);
    }

    // The track's reverb settings reach its reverb slot; a preview changes
    // the engine and not the model.
    void reverb() {
        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        singing->SetReverbOpen(true);
        singing->SetReverbType(2);
        singing->SetReverbDb(-12.0f);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        audio::PresetReverbNode* node = ReverbNode(singing->GetAudioTrackId());
        QVERIFY(node);
        QVERIFY(node->isEnabled());
        QCOMPARE(node->getPreset(), 2);
        QCOMPARE(node->getRatio(), AudioBridge::DbToGain(-12.0));

        bridge_->SetTrackReverb(singing->GetAudioTrackId(), 1, -6.0f);
        QCOMPARE(node->getPreset(), 1);
        QCOMPARE(singing->GetReverbType(), 2);

        singing->SetReverbOpen(false);
        bridge_->ModifyReverbSwitch(singing);
        QVERIFY(!node->isEnabled());
    }

    // The user's volume curve reaches the engine as runs of 10 ms gains;
    // the notes are checked when the pattern is added.
    void volumeCurveAndNoteChecks() {
        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        auto pattern = AddSingPattern(*singing, 0, 1920);
        QVERIFY(pattern->SetCurveValues(kCurveVolume, 480, QList<float>(480, 0.5f)) == 480);
        auto bad_key = std::make_shared<Note>(0, 240, 100);
        pattern->AddNote(bad_key);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        QCOMPARE(bad_key->GetStatus(), int(Note::kBadKey));
        auto sung = SingerNode(singing->GetAudioTrackId())->findPattern(pattern->GetPatternId().audio_pattern_id);
        QVERIFY(sung);
        QCOMPARE(sung->volumeAt(49), 1.0f);  // 0.49 s: before the edit
        QCOMPARE(sung->volumeAt(50), 0.5f);
        QCOMPARE(sung->volumeAt(99), 0.5f);
        QCOMPARE(sung->volumeAt(100), 1.0f);
    }

    // Removing: the engine lets go, the model keeps the ids; a track
    // removal re-applies solo and mute.
    void removing() {
        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        auto pattern = AddSingPattern(*singing, 0, 960);
        auto other = AddSingingTrack(*work);
        other->SetSolo(true);
        auto clips = AddClipTrack(*work);
        auto clip = AddClip(*clips, tone_, 0, 960);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        const PatternID sung_key = pattern->GetPatternId();
        const PatternID clip_key = clip->GetPatternId();
        bridge_->RemovePattern(pattern);
        bridge_->RemovePattern(clip);
        QVERIFY(!SingerNode(singing->GetAudioTrackId())->findPattern(sung_key.audio_pattern_id));
        QVERIFY(!ClipNode(clips->GetAudioTrackId())->findPattern(clip_key.audio_pattern_id));
        QCOMPARE(pattern->GetPatternId().audio_pattern_id, sung_key.audio_pattern_id);
        QCOMPARE(clip->GetPatternId().audio_track_id, clip_key.audio_track_id);

        // The soloed track goes: the others are heard again.
        QVERIFY(PanNode(singing->GetAudioTrackId())->isMuted());
        QVERIFY(work->RemoveTrack(other));
        bridge_->RemoveTrack(other);
        QVERIFY(!SingerNode(other->GetAudioTrackId()));
        QVERIFY(!PanNode(singing->GetAudioTrackId())->isMuted());

        // Undo: the same track comes back with new ids, solo applied.
        work->AddTrack(other);
        bridge_->AddTrack(other, true);
        QVERIFY(SingerNode(other->GetAudioTrackId()));
        QVERIFY(PanNode(singing->GetAudioTrackId())->isMuted());
    }

    // Clips the engine cannot play stay in the model, unloaded, with no ids;
    // a later move only updates their seconds. Paths reach the engine as
    // UTF-8.
    void clipFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // empty: a copy of the tone; "-": no file
        QTest::addColumn<bool>("loaded");
        QTest::newRow("non-ASCII name") << QStringLiteral("人声 音频.wav") << QByteArray() << true;
        QTest::newRow("missing file") << QStringLiteral("gone.wav") << QByteArray("-") << false;
        QTest::newRow("not audio") << QStringLiteral("text.wav") << QByteArray("no sound in here") << false;
    }
    void clipFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        const QString path = dir_.filePath(name);
        QFile::remove(path);
        if (content.isEmpty()) {
            QVERIFY(QFile::copy(tone_, path));
        } else if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        auto work = MakePlaybackWork();
        auto clips = AddClipTrack(*work);
        auto clip = AddClip(*clips, path, 960, 960);
        clip->SetLoadState(!loaded);
        QSignalSpy refreshed(bridge_, &AudioBridge::RefreshAudioPatternResult);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        QVERIFY(!refreshed.isEmpty());
        for (const QList<QVariant>& args : refreshed) {
            QCOMPARE(args[0].value<std::shared_ptr<Pattern>>(), std::shared_ptr<Pattern>(clip));
        }
        QCOMPARE(clip->GetLoadState(), loaded);
        QCOMPARE(clip->GetPatternId().audio_pattern_id != -1, loaded);
        QCOMPARE(ClipNode(clips->GetAudioTrackId())->patternCount(), size_t(loaded ? 1 : 0));
        if (!loaded) {
            QCOMPARE(clip->GetPatternId().audio_track_id, -1);
            clip->SetRealPos(1920);
            bridge_->ModifyPattern(clip);
            QCOMPARE(clip->GetStartTime(), 2.0);
            QCOMPARE(ClipNode(clips->GetAudioTrackId())->patternCount(), size_t(0));
        }
        QThreadPool::globalInstance()->waitForDone();
    }

    // The waveform overview is computed on the pool from the engine's clip
    // and stored on the UI thread, which then announces it.
    void waveformOnThePool() {
        auto work = MakePlaybackWork();
        auto clips = AddClipTrack(*work);
        auto clip = AddClip(*clips, tone_, 0, 1920);
        QList<QThread*> threads;
        QList<bool> ready_when_announced;
        QObject receiver;
        connect(bridge_, &AudioBridge::RefreshAudioPatternResult, &receiver,
                [&](std::shared_ptr<Pattern> pattern) {
                    threads << QThread::currentThread();
                    ready_when_announced << std::static_pointer_cast<AudioPattern>(pattern)->HasWavePeaks();
                });
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        QTRY_VERIFY_WITH_TIMEOUT(clip->HasWavePeaks(), kPlaybackWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ready_when_announced.count(true), 1, kPlaybackWaitMs);
        for (QThread* thread : threads) {
            QCOMPARE(thread, QThread::currentThread());
        }
        const AudioPattern::WavePeaks peaks = clip->GetWavePeaks();
        QCOMPARE(int(peaks.size()), 2);  // one sequence per channel
        const double expected = 2.0 * AudioBridge::kWavePointsPerSecond;  // the clip's 2 s
        QVERIFY2(std::abs(double(peaks.front().size()) - expected) < expected * 0.01,
                 qPrintable(QString::number(peaks.front().size())));
        const float peak = *std::max_element(peaks.front().begin(), peaks.front().end());
        QVERIFY2(peak > 0.4f && peak < 0.6f, qPrintable(QString::number(peak)));  // the tone's 0.5

        // Shown again: the overview is kept, not computed anew.
        ready_when_announced.clear();
        QVERIFY(Show(work));
        QTRY_VERIFY_WITH_TIMEOUT(ready_when_announced.size() >= 2, kPlaybackWaitMs);
        QVERIFY(ready_when_announced.back());
        QThreadPool::globalInstance()->waitForDone();
    }

    // What the bridge sent is what is heard: a clip sounds only inside its
    // window (ticks through the tempo list), at the track's gain, and not at
    // all once muted. The engine's graph is rendered block by block here, as
    // the device would.
    void clipIsHeardAsPlaced() {
        auto work = MakePlaybackWork();
        auto clips = AddClipTrack(*work);
        clips->SetVolume(0.0f);  // unity, so -6 dB below halves the amplitude
        // The whole clip 1 ... 3 s, heard 1.5 ... 2.5 s.
        auto clip = AddClip(*clips, tone_, 960, 1920, 480, 960);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        const int id = clips->GetAudioTrackId();
        QVERIFY(id != -1);

        auto* context = audio::AudioContext::getInstance();
        QVERIFY(audio::stop());
        const auto restart = qScopeGuard([] { audio::start(); });
        {
            const int rate = Rate();
            OfflineRender render(context->getGraph(), rate, 512);
            const auto level = [&](double from, double to) {
                const std::vector<float> out = render.render(int(std::ceil((to - from) * rate / 512.0)));
                return Rms(out.data(), out.size());
            };
            audio::seek(0.0);
            audio::startBeat();
            const double before = level(0.0, 1.4);
            level(1.4, 1.6);  // the window's edge
            const double inside = level(1.6, 2.4);
            level(2.4, 2.6);
            const double after = level(2.6, 3.2);
            QVERIFY2(before < 1e-4, qPrintable(QString::number(before)));
            QVERIFY2(inside > 0.05, qPrintable(QString::number(inside)));
            QVERIFY2(after < 1e-4, qPrintable(QString::number(after)));

            // -6 dB on the track: about half the amplitude.
            clips->SetVolume(-6.0f);
            bridge_->ModifyTrackVolume(clips);
            audio::seek(1.6);
            level(1.6, 1.8);  // gain ramps settle
            const double quieter = level(1.8, 2.4);
            QVERIFY2(std::abs(quieter / inside - 0.501) < 0.03, qPrintable(QString::number(quieter / inside)));

            // Muted through solo/mute: silence.
            clips->SetMute(true);
            bridge_->ModifySoloOrMute();
            audio::seek(1.6);
            level(1.6, 1.8);
            const double muted = level(1.8, 2.4);
            QVERIFY2(muted < 1e-4, qPrintable(QString::number(muted)));
            audio::stopBeat();
        }
    }

    // A tempo change keeps clips where they are in seconds (new ticks, the
    // view told of the new end) and moves singing patterns in seconds
    // (dirty, re-placed).
    void tempoChange() {
        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        auto pattern = AddSingPattern(*singing, 1920, 960);
        auto clips = AddClipTrack(*work);
        auto clip = AddClip(*clips, tone_, 1920, 1920, 480, 960);  // 2 s, window 2.5 ... 3.5 s
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        pattern->TakeDirty();
        auto played = ClipNode(clips->GetAudioTrackId())->findPattern(clip->GetPatternId().audio_pattern_id);
        const int32_t clip_start = played->realStart();

        QVERIFY(work->ModifyTempo(0, 60.0f));
        QSignalSpy expand(bridge_, &AudioBridge::SnModifyPatternToExpand);
        bridge_->SyncTempoChange();

        QCOMPARE(clip->GetRealPos(), 960);
        QCOMPARE(clip->GetRealDur(), 960);
        QCOMPARE(clip->GetPlayPos(), 240);
        QCOMPARE(clip->GetPlayDur(), 480);
        QCOMPARE(expand.size(), 1);
        QCOMPARE(expand[0][0].toInt(), 1920);
        QCOMPARE(played->realStart(), clip_start);

        QVERIFY(pattern->IsDirty());
        auto sung = SingerNode(singing->GetAudioTrackId())->findPattern(pattern->GetPatternId().audio_pattern_id);
        QCOMPARE(sung->realStart(), Samples(4.0, Rate()));
        QCOMPARE(sung->realEnd(), Samples(6.0, Rate()));
    }

    // The device changed rate: every singing pattern is rendered again.
    void sampleRateChangeMarksSingingDirty() {
        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        auto a = AddSingPattern(*singing, 0, 960);
        auto b = AddSingPattern(*AddSingingTrack(*work), 960, 960);
        WorkServices::Scoped services(Services(work));
        a->TakeDirty();
        b->TakeDirty();
        audio::notifySampleRateChanged();
        QTRY_VERIFY_WITH_TIMEOUT(a->IsDirty() && b->IsDirty(), kPlaybackWaitMs);
    }

    // A device-list change asks for the device dialog once until it closes.
    void deviceListChangeOpensOneDialog() {
        QSignalSpy open(bridge_, &AudioBridge::SnOpenDeviceDialog);
        QObject receiver;
        QList<QThread*> threads;
        connect(bridge_, &AudioBridge::SnOpenDeviceDialog, &receiver,
                [&] { threads << QThread::currentThread(); });
        audio::notifyDeviceListChanged();
        audio::notifyDeviceListChanged();
        // Queued after both notifications: when it has run, so have they.
        bool handled = false;
        QMetaObject::invokeMethod(&receiver, [&] { handled = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(handled, kPlaybackWaitMs);
        QCOMPARE(open.size(), 1);
        QVERIFY(bridge_->IsDeviceDialogOpen());
        QCOMPARE(threads.value(0), QThread::currentThread());

        bridge_->SlDeviceDialogFinished();
        QVERIFY(!bridge_->IsDeviceDialogOpen());
        audio::notifyDeviceListChanged();
        QTRY_COMPARE_WITH_TIMEOUT(open.size(), 2, kPlaybackWaitMs);
        bridge_->SlDeviceDialogFinished();
    }

    // Keys sound as asked: the first always, repeats only when not limited
    // to changes.
    void pianoPreview_data() {
        QTest::addColumn<QList<int>>("pitches");
        QTest::addColumn<QList<bool>>("only_if_changed");
        QTest::addColumn<int>("struck");
        QTest::newRow("same key, changes only") << QList<int>{60, 60} << QList<bool>{true, true} << 1;
        QTest::newRow("same key, always") << QList<int>{60, 60} << QList<bool>{false, false} << 2;
        QTest::newRow("drag across keys") << QList<int>{60, 60, 61, 61, 60} << QList<bool>(5, true) << 3;
    }
    void pianoPreview() {
        QFETCH(QList<int>, pitches);
        QFETCH(QList<bool>, only_if_changed);
        QFETCH(int, struck);
        bridge_->PlayPitch(-100, false);  // a known last key
        LogCapture log;
        for (int i = 0; i < pitches.size(); ++i) {
            bridge_->PlayPitch(pitches[i], only_if_changed[i]);
        }
        QCOMPARE(log.linesWith(QStringLiteral("audio::AudioContext::PlayPitch")).size(), struck);
    }

    // Every entry point belongs to the UI thread: a call from another thread
    // is logged and refused, and neither the engine nor the model changes.
    void offThreadCallsAreRefused() {
        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        auto pattern = AddSingPattern(*singing, 0, 960);
        WorkServices::Scoped services(Services(work));
        QVERIFY(Show(work));
        const int id = singing->GetAudioTrackId();
        const PatternID key = pattern->GetPatternId();
        auto late = AddSingingTrack(*work);

        const QRegularExpression refused(QStringLiteral("called off the UI thread, refused"));
        for (int i = 0; i < 5; ++i) {
            QTest::ignoreMessage(QtCriticalMsg, refused);
        }
        bool init = true;
        std::thread worker([&] {
            bridge_->AddTrack(late, true);
            bridge_->RemovePattern(pattern);
            bridge_->RemoveTrack(singing);
            bridge_->PlayPitch(60, false);
            init = bridge_->InitAudioEngine();
        });
        worker.join();
        QVERIFY(!init);
        QCOMPARE(late->GetAudioTrackId(), -1);
        QVERIFY(SingerNode(id));
        QVERIFY(SingerNode(id)->findPattern(key.audio_pattern_id));
    }

    // The preview is heard: the loaded sample plays through the graph.
    void pianoKeySounds() {
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->PianoSamplesLoaded(), kPlaybackWaitMs);
        auto* context = audio::AudioContext::getInstance();
        QVERIFY(audio::stop());  // the device no longer renders the graph
        {
            OfflineRender render(context->getGraph(), Rate(), 512);
            render.render(2);
            bridge_->PlayPitch(60, false);
            const std::vector<float> out = render.render(16);
            QVERIFY(Peak(out.data(), out.size()) > 0.01f);
        }
        QVERIFY(audio::start());
    }
};

QTEST_GUILESS_MAIN(TestAudioBridge)
#include "test_audio_bridge.moc"
