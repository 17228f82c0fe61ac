// The transport against the real engine (null device) and the fake
// rendering provider: seeks, loop-back and auto-stop driven by positions
// that a plain thread reports through audio::notifyPosition as the audio
// thread would, positions older than a seek, the play intent and the
// meters, the editing gate across requests and replies, the metronome's
// lists, IsPlayPosRendered, exports (end, failure, progress), and a stress
// of two threads reporting while every receiver runs on the UI thread.
#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <thread>

#include "audio/AudioApi.h"
#include "audio/Callbacks.h"
#include "audio/MetronomeNode.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/works/WorkServices.h"
#include "support/FileSizeLimit.h"
#include "works/bean/Beat.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

// Reports `seconds` from a thread of its own, twice, as consecutive blocks
// of the audio thread would: the first report after a seek is never taken
// (it may predate the seek), the second is.
void Report(double seconds) {
    std::thread([seconds] {
        audio::notifyPosition(seconds);
        audio::notifyPosition(seconds);
    }).join();
}

// Rows of numbers in a data table.
using Rows = QList<QList<double>>;

// A level id no engine node has.
constexpr int kFedId = 987654;

// A fragment of a singing pattern, in seconds from the pattern's start.
struct FragmentSpec {
    double start;
    double end;
    bool done;
};

}  // namespace

Q_DECLARE_METATYPE(FragmentSpec)

class TestAudioControl : public QObject {
    Q_OBJECT

    PlaybackHub hub_;
    FakeRenderingProvider* rendering_ = nullptr;
    AudioControl* control_ = nullptr;
    QTemporaryDir dir_;

    // Stops playback intent and clears what a case left behind.
    void Reset() {
        control_->SetPlayState(false);
        control_->set_rms_enabled(false);
        control_->set_loop_armed(false);
        control_->set_stop_armed(false);
        rendering_->HoldPasses(false);
        rendering_->ReleaseHeldPasses();
        QTRY_VERIFY_WITH_TIMEOUT(control_->IsPassFinished(), kPlaybackWaitMs);
        rendering_->Clear();
    }

    // Waits until the transport has taken a reported position.
    bool WaitForPlayPos(double seconds) {
        return QTest::qWaitFor([&] { return std::abs(control_->play_pos() - seconds) < 1e-9; }, kPlaybackWaitMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        rendering_ = hub_.Start();
        QVERIFY(rendering_);
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
        control_ = AudioControl::GetInstance();
    }

    void cleanupTestCase() {
        Reset();
        AudioBridge::GetInstance()->ReleaseAudioEngine();
        QVERIFY(hub_.Release());
    }

    void init() { Reset(); }

    void seekClamps_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("expected");
        QTest::newRow("before the start") << -3.0 << 0.0;
        QTest::newRow("inside") << 12.5 << 12.5;
        QTest::newRow("past the end of a 60 s song") << 100.0 << 60.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void seekClamps() {
        QFETCH(double, asked);
        QFETCH(double, expected);
        auto work = MakePlaybackWork(57600);  // 60 s
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        QSignalSpy moved(control_, &AudioControl::PosChanged);
        control_->Seek(asked);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved[0][0].toDouble(), expected);
        QCOMPARE(control_->play_pos(), expected);
        QCOMPARE(control_->seek_pos(), expected);
        QVERIFY(std::abs(audio::getPlayPosition() - expected) < 1e-3);
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Count(FakeRenderingProvider::kSeek), 1, kPlaybackWaitMs);
        const QVariant sent = rendering_->Last(FakeRenderingProvider::kSeek).params.value("play_pos");
        QCOMPARE(sent.typeId(), QMetaType::Double);
        QCOMPARE(sent.toDouble(), expected);
    }

    // Loop 1 ... 2 s: the first position past 2 s jumps back to 1 s (on the
    // UI thread), and keeps doing so; after a seek past the loop the
    // playback runs on.
    void loopBack() {
        auto work = MakePlaybackWork();
        work->SetLoopStart(960);
        work->SetLoopEnd(1920);
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        QSignalSpy state(control_, &AudioControl::StateChanged);
        control_->SetLoopEnabled(true);
        QVERIFY(work->IsLoop());
        QCOMPARE(state.size(), 1);
        control_->Seek(1.5);
        control_->StartPlayback();
        QVERIFY(control_->loop_armed());

        QList<QThread*> threads;
        QObject receiver;
        connect(control_, &AudioControl::PosChanged, &receiver, [&] { threads << QThread::currentThread(); });
        Report(1.9);
        QVERIFY(WaitForPlayPos(1.9));
        rendering_->Clear();
        Report(2.05);
        QVERIFY(WaitForPlayPos(1.0));
        QCOMPARE(control_->seek_pos(), 1.0);
        QVERIFY(control_->loop_armed());
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Count(FakeRenderingProvider::kSeek), 1, kPlaybackWaitMs);
        QCOMPARE(rendering_->Last(FakeRenderingProvider::kSeek).params.value("play_pos").toDouble(), 1.0);
        QVERIFY(std::abs(audio::getPlayPosition() - 1.0) < 1e-3);
        Report(1.2);
        QVERIFY(WaitForPlayPos(1.2));
        Report(2.01);  // the loop repeats
        QVERIFY(WaitForPlayPos(1.0));

        control_->Seek(3.0);
        QVERIFY(!control_->loop_armed());
        Report(3.1);
        QVERIFY(WaitForPlayPos(3.1));  // no jump back: the check ran with it
        for (QThread* thread : threads) {
            QCOMPARE(thread, QThread::currentThread());
        }
        control_->SetLoopEnabled(false);
    }

    // Loop off, song end at 10 s: every position past it asks for a pause
    // until playback stops; a seek past the end disarms the auto-stop.
    void autoStopAtTheSongsEnd() {
        auto work = MakePlaybackWork();
        auto track = AddSingingTrack(*work);
        auto pattern = AddSingPattern(*track, 0, 9600);
        pattern->AddNote(std::make_shared<Note>(8640, 480, 60));  // ends at tick 9120; + 480 = 10 s
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        control_->Seek(9.0);
        control_->StartPlayback();
        QCOMPARE(control_->end_time(), 10.0);
        QVERIFY(control_->stop_armed());
        QSignalSpy pause(control_, &AudioControl::ForcePause);
        Report(9.5);
        QVERIFY(WaitForPlayPos(9.5));
        QCOMPARE(pause.size(), 0);
        Report(10.2);
        QTRY_COMPARE_WITH_TIMEOUT(pause.size(), 1, kPlaybackWaitMs);
        Report(10.4);
        QTRY_COMPARE_WITH_TIMEOUT(pause.size(), 2, kPlaybackWaitMs);

        control_->Seek(12.0);
        QVERIFY(!control_->stop_armed());
        Report(12.1);
        QVERIFY(WaitForPlayPos(12.1));
        QCOMPARE(pause.size(), 2);
    }

    // Positions reported before a seek never move the play position back,
    // also when the engine's report of an old position arrives just after
    // the seek.
    void staleReportsNeverUndoASeek() {
        auto work = MakePlaybackWork();
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        control_->SetPlayState(true);
        QSignalSpy moved(control_, &AudioControl::PosChanged);
        Report(5.0);      // stored, not taken yet (no event loop ran)
        control_->Seek(2.0);
        std::thread([] { audio::notifyPosition(5.5); }).join();  // read before the seek, reported after
        QTest::qWait(3 * AudioControl::kReportIntervalMs);
        Report(2.02);
        QVERIFY(WaitForPlayPos(2.02));
        for (const QList<QVariant>& args : moved) {
            QVERIFY2(args[0].toDouble() < 3.0, qPrintable(QString::number(args[0].toDouble())));
        }
    }

    void playState_data() {
        QTest::addColumn<QList<bool>>("states");
        QTest::addColumn<QList<bool>>("emitted");
        QTest::newRow("true twice") << QList<bool>{true, true} << QList<bool>{true};
        QTest::newRow("true, false, false") << QList<bool>{true, false, false} << QList<bool>{true, false};
        QTest::newRow("false while stopped") << QList<bool>{false} << QList<bool>{};
    }
    void playState() {
        QFETCH(QList<bool>, states);
        QFETCH(QList<bool>, emitted);
        QSignalSpy changed(control_, &AudioControl::PlayStateChanged);
        for (bool state : states) {
            control_->SetPlayState(state);
        }
        QList<bool> seen;
        for (const auto& args : changed) {
            seen << args[0].toBool();
        }
        QCOMPARE(seen, emitted);
    }

    // Levels reach the meters while playing and for 4 s after; playing
    // again within those 4 s keeps them on.
    void meters() {
        QList<QThread*> threads;
        QList<float> lefts;
        QObject receiver;
        connect(control_, &AudioControl::RmsChanged, &receiver, [&](int id, float left, float) {
            if (id == kFedId) {
                threads << QThread::currentThread();
                lefts << left;
            }
        });
        auto feed = [](float left) {
            std::thread([left] { audio::notifyLevel(kFedId, left, left / 2); }).join();
        };
        QVERIFY(!control_->rms_enabled());
        feed(0.9f);
        QTest::qWait(3 * AudioControl::kReportIntervalMs);
        QVERIFY(lefts.isEmpty());  // meters off: dropped

        control_->SetPlayState(true);
        QVERIFY(control_->rms_enabled());
        feed(0.25f);
        feed(0.5f);
        QTRY_VERIFY_WITH_TIMEOUT(lefts.contains(0.5f), kPlaybackWaitMs);
        QVERIFY(!lefts.contains(0.9f));

        QElapsedTimer since_pause;
        control_->SetPlayState(false);
        since_pause.start();
        QVERIFY(control_->rms_enabled());
        feed(0.75f);
        QTRY_VERIFY_WITH_TIMEOUT(lefts.contains(0.75f), kPlaybackWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!control_->rms_enabled(), kPlaybackWaitMs);
        QVERIFY2(since_pause.elapsed() >= AudioControl::kMeterHoldMs * 3 / 4,
                 qPrintable(QString::number(since_pause.elapsed())));
        lefts.clear();
        feed(0.6f);
        QTest::qWait(3 * AudioControl::kReportIntervalMs);
        QVERIFY(lefts.isEmpty());
        for (QThread* thread : threads) {
            QCOMPARE(thread, QThread::currentThread());
        }

        // Pause and play again at once: the meters stay on past the hold.
        control_->SetPlayState(true);
        control_->SetPlayState(false);
        control_->SetPlayState(true);
        QTest::qWait(AudioControl::kMeterHoldMs + 500);
        QVERIFY(control_->rms_enabled());
    }

    void playPosRendered_data() {
        QTest::addColumn<QList<FragmentSpec>>("fragments");  // of a pattern at tick 960 (1 s)
        QTest::addColumn<double>("play_pos");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("rendered");
        QTest::newRow("no singing patterns") << QList<FragmentSpec>{} << 1.5 << false << true;
        QTest::newRow("between two fragments")
            << QList<FragmentSpec>{{0.0, 0.4, false}, {0.6, 1.0, false}} << 1.5 << false << true;
        QTest::newRow("inside an unrendered one") << QList<FragmentSpec>{{0.2, 0.8, false}} << 1.5 << false << false;
        QTest::newRow("inside a rendered one") << QList<FragmentSpec>{{0.2, 0.8, true}} << 1.5 << false << true;
        QTest::newRow("ends exactly there") << QList<FragmentSpec>{{0.0, 0.5, false}} << 1.5 << false << false;
        QTest::newRow("starts exactly there") << QList<FragmentSpec>{{0.5, 0.9, false}} << 1.5 << false << false;
        QTest::newRow("muted track counts") << QList<FragmentSpec>{{0.2, 0.8, false}} << 1.5 << true << false;
    }
    void playPosRendered() {
        QFETCH(QList<FragmentSpec>, fragments);
        QFETCH(double, play_pos);
        QFETCH(bool, muted);
        QFETCH(bool, rendered);
        auto work = MakePlaybackWork();
        auto clips = AddClipTrack(*work);
        AddClip(*clips, QStringLiteral("/nowhere.wav"), 0, 4800);  // audio is never looked at
        if (!fragments.isEmpty()) {
            auto track = AddSingingTrack(*work);
            track->SetMute(muted);
            auto pattern = AddSingPattern(*track, 960, 1920);
            quint64 key = 1;
            for (const FragmentSpec& f : fragments) {
                pattern->SetFragmentInfo(key++, f.start, f.end, f.done);
            }
        }
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        control_->Seek(play_pos);
        QCOMPARE(control_->IsPlayPosRendered(), rendered);
    }

    // The editing gate: closed from a requested pass until the provider has
    // read the model (1), was interrupted (2) or failed (8); an export pass
    // and other replies leave it alone.
    void editingGate() {
        auto work = MakePlaybackWork();
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        rendering_->HoldPasses(true);
        // Listeners of PassAboutToStart may still edit: the gate is open
        // while they run. PassFinished comes once per reopening.
        QList<bool> open_when_told;
        const QMetaObject::Connection told = connect(control_, &AudioControl::PassAboutToStart, this,
                                                     [&] { open_when_told << control_->IsPassFinished(); });
        QSignalSpy finished(control_, &AudioControl::PassFinished);

        control_->RequestParameterPass();
        QVERIFY(!control_->IsPassFinished());
        QCOMPARE(open_when_told, QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->HeldPasses(), 1, kPlaybackWaitMs);
        rendering_->Post(WorkRenderingResponseEvent(FakeRenderingProvider::kParameterFragmentDone));
        rendering_->Post(WorkRenderingResponseEvent(FakeRenderingProvider::kAllSingingDone));
        rendering_->Post(WorkRenderingResponseEvent(FakeRenderingProvider::kReleased));
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Replies().size(), 3, kPlaybackWaitMs);
        QTest::qWait(3 * AudioControl::kReportIntervalMs);
        QVERIFY(!control_->IsPassFinished());
        QCOMPARE(finished.count(), 0);
        rendering_->ReleaseHeldPasses();
        QVERIFY(finished.wait(kPlaybackWaitMs));
        QVERIFY(control_->IsPassFinished());

        // Play: singing pass, breath lengths recomputed, intent on.
        control_->StartPlayback();
        QVERIFY(!control_->IsPassFinished());
        QCOMPARE(open_when_told, (QList<bool>{true, true}));
        disconnect(told);
        QVERIFY(control_->is_play());
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Count(FakeRenderingProvider::kSinging), 1, kPlaybackWaitMs);
        QVERIFY(rendering_->Last(FakeRenderingProvider::kSinging).params.isEmpty());
        control_->RequestExportRendering();  // does not touch the gate
        QVERIFY(!control_->IsPassFinished());
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->PendingExportPasses(), 1, kPlaybackWaitMs);
        QCOMPARE(rendering_->Last(FakeRenderingProvider::kSinging).params.value("export_audio"), QVariant(true));

        // Interrupted by the user (2): editing allowed again.
        control_->InterruptRendering();
        QTRY_VERIFY_WITH_TIMEOUT(control_->IsPassFinished(), kPlaybackWaitMs);
        QCOMPARE(rendering_->Last(FakeRenderingProvider::kInterrupt).params.value("wr_error_code"), QVariant(1));

        // Stopped after a failure (8): editing allowed again.
        control_->RequestParameterPass();
        QVERIFY(!control_->IsPassFinished());
        WorkRenderingRequestEvent failure(FakeRenderingProvider::kInterrupt);
        failure.AddParam(QStringLiteral("wr_error_code"), 5);
        emit ModelProvider::GetInstance()->SnReqRenderingByWorkRendering(failure);
        QTRY_VERIFY_WITH_TIMEOUT(control_->IsPassFinished(), kPlaybackWaitMs);
        QVERIFY(rendering_->Replies().contains(FakeRenderingProvider::kFailed));
        QCOMPARE(finished.count(), 3);

        // An export pass while editing is allowed leaves it allowed.
        control_->RequestExportRendering();
        QVERIFY(control_->IsPassFinished());
        rendering_->FinishExportPass();
        QTRY_VERIFY_WITH_TIMEOUT(rendering_->Replies().contains(FakeRenderingProvider::kAllSingingDone),
                                 kPlaybackWaitMs);
        QVERIFY(control_->IsPassFinished());
        QCOMPARE(finished.count(), 3);
    }

    // The breaths a parameter pass computes follow the timing edits made
    // since the last pass. After a curve stroke the request touches no note:
    // it goes through while another thread holds the pattern's lock (as the
    // rendering thread does while it copies a long pattern), where a walk of
    // the notes would wait for it.
    void parameterPassBreaths_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("walks");
        QTest::addColumn<int>("breath");  // of the second note, after the pass
        QTest::newRow("curve stroke") << "curve" << false << 480;
        QTest::newRow("note moved") << "note" << true << 672;
        QTest::newRow("user breath") << "breath" << true << 0;
        QTest::newRow("tempo halved") << "tempo" << true << 384;
    }
    void parameterPassBreaths() {
        QFETCH(QString, edit);
        QFETCH(bool, walks);
        QFETCH(int, breath);
        auto work = MakePlaybackWork();  // 120 BPM: 960 ticks a second
        auto pattern = AddSingPattern(*AddSingingTrack(*work), 0, 19200);
        auto first = std::make_shared<Note>(960, 480, 60);
        auto second = std::make_shared<Note>(1920, 480, 60);  // 0.5 s after the first
        pattern->AddNote(first);
        pattern->AddNote(second);
        work->CheckPatternNotes(pattern);
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        control_->RequestParameterPass();
        QTRY_VERIFY_WITH_TIMEOUT(control_->IsPassFinished(), kPlaybackWaitMs);
        QCOMPARE(first->GetComputedSpLen(), 768);  // 1 s from the start: at most 0.8 s
        QCOMPARE(second->GetComputedSpLen(), 480);

        if (edit == "curve") {
            QCOMPARE(pattern->SetCurveValues(kCurvePitch, 900, QList<float>(1600, 62.0f)), 1600);
        } else if (edit == "note") {
            second->SetStart(2112);  // 0.7 s after the first
        } else if (edit == "breath") {
            second->SetUserSpLen(100);
        } else {
            QVERIFY(work->ModifyTempo(0, 60.0f));  // 0.8 s at most is now 384 ticks
        }
        work->CheckPatternNotes(pattern);

        QSemaphore held;
        QSemaphore done;
        std::atomic<bool> timed_out{false};
        std::thread holder;
        if (!walks) {
            holder = std::thread([&] {
                pattern->EditCurve(kCurveVolume, [&](QList<float>&) {
                    held.release();
                    timed_out = !done.tryAcquire(1, kPlaybackWaitMs);
                });
            });
            QVERIFY(held.tryAcquire(1, kPlaybackWaitMs));
        }
        control_->RequestParameterPass();
        if (holder.joinable()) {
            done.release();
            holder.join();
        }
        QVERIFY2(!timed_out, "the request waited for the pattern's lock");
        QTRY_VERIFY_WITH_TIMEOUT(control_->IsPassFinished(), kPlaybackWaitMs);
        QCOMPARE(second->GetComputedSpLen(), breath);
        QCOMPARE(first->GetComputedSpLen(), edit == "tempo" ? 384 : 768);
    }

    void metronomeMarks_data() {
        QTest::addColumn<Rows>("tempos");       // tick, bpm
        QTest::addColumn<Rows>("beats");        // bar, numerator, denominator
        QTest::addColumn<Rows>("tempo_marks");  // seconds, bpm
        QTest::addColumn<Rows>("beat_marks");   // denominator, numerator, seconds
        QTest::newRow("4/4 at 120") << Rows{{0, 120}} << Rows{{0, 4, 4}} << Rows{{0.0, 120.0}} << Rows{{4, 4, 0.0}};
        // 120 until tick 3840 (4 s), then 60; 3/4 from bar 2 (tick 3840),
        // 6/8 from bar 4 (3840 + 2 x 1440 = 6720 ticks: 4 s + 2880 / 480).
        QTest::newRow("tempo and signature changes")
            << Rows{{0, 120}, {3840, 60}} << Rows{{0, 4, 4}, {2, 3, 4}, {4, 6, 8}} << Rows{{0.0, 120.0}, {4.0, 60.0}}
            << Rows{{4, 4, 0.0}, {4, 3, 4.0}, {8, 6, 10.0}};
    }
    void metronomeMarks() {
        QFETCH(Rows, tempos);
        QFETCH(Rows, beats);
        QFETCH(Rows, tempo_marks);
        QFETCH(Rows, beat_marks);
        auto work = std::make_shared<Work>();
        for (const QList<double>& tempo : tempos) {
            QVERIFY(work->AddTempo(int(tempo[0]), float(tempo[1])));
        }
        for (const QList<double>& beat : beats) {
            QVERIFY(work->AddBeat(int(beat[0]), int(beat[1]), int(beat[2])));
        }
        work->SetDuration(57600);
        const AudioControl::MetronomeMarks marks = AudioControl::BuildMetronomeMarks(*work);
        QCOMPARE(int(marks.tempos.size()), tempo_marks.size());
        for (int i = 0; i < tempo_marks.size(); ++i) {
            QCOMPARE(marks.tempos[size_t(i)].seconds, tempo_marks[i][0]);
            QCOMPARE(marks.tempos[size_t(i)].bpm, tempo_marks[i][1]);
        }
        QCOMPARE(int(marks.beats.size()), beat_marks.size());
        for (int i = 0; i < beat_marks.size(); ++i) {
            QCOMPARE(double(marks.beats[size_t(i)].denominator), beat_marks[i][0]);
            QCOMPARE(double(marks.beats[size_t(i)].numerator), beat_marks[i][1]);
            QCOMPARE(marks.beats[size_t(i)].seconds, beat_marks[i][2]);
        }

        // Switched on and off in the engine.
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        auto* metronome = dynamic_cast<audio::MetronomeNode*>(audio::AudioContext::getInstance()->getMetronome());
        QVERIFY(metronome);
        control_->StartMetronome();
        QVERIFY(metronome->isEnabled());
        control_->StopMetronome();
        QVERIFY(!metronome->isEnabled());
    }

    void switchesAndStop() {
        auto work = MakePlaybackWork();
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        QSignalSpy state(control_, &AudioControl::StateChanged);
        control_->SetFlagEnabled(true);
        QVERIFY(work->IsLastPlay());
        control_->NotifyStateChanged();
        QCOMPARE(state.size(), 2);

        control_->Seek(7.0);
        control_->SetPlayState(true);
        control_->Play();
        QVERIFY(control_->IsPlaying());
        control_->Stop();
        QVERIFY(!control_->IsPlaying());
        QVERIFY(!control_->is_play());
        QCOMPARE(control_->play_pos(), 0.0);
        QCOMPARE(control_->play_pos_tick(), 0);
    }

    // The transport changes state only on the UI thread: a call from another
    // thread is logged and refused, and nothing moves.
    void offThreadCallsAreRefused() {
        auto work = MakePlaybackWork();
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        // Requests of earlier cases may still be on their way: once this seek
        // has arrived, they all have.
        control_->Seek(2.0);
        QTRY_COMPARE_WITH_TIMEOUT(
            rendering_->Last(FakeRenderingProvider::kSeek).params.value("play_pos").toDouble(), 2.0,
            kPlaybackWaitMs);
        rendering_->Clear();
        QSignalSpy moved(control_, &AudioControl::PosChanged);
        QSignalSpy state(control_, &AudioControl::PlayStateChanged);

        const QRegularExpression refused(QStringLiteral("called off the UI thread, refused"));
        for (int i = 0; i < 6; ++i) {
            QTest::ignoreMessage(QtCriticalMsg, refused);
        }
        bool exported = true;
        std::thread([&] {
            control_->Seek(5.0);
            control_->StartPlayback();
            control_->Play();
            control_->SetLoopEnabled(true);
            control_->RequestParameterPass();
            exported = control_->StartExportAudio({AudioBridge::GetInstance()->GetMasterNodeId()},
                                                  {dir_.filePath(QStringLiteral("x.wav")).toStdString()}, 2,
                                                  44100, 16, 0.0, 1.0);
        }).join();
        QVERIFY(!exported);
        QVERIFY(!control_->IsExporting());
        QCOMPARE(control_->play_pos(), 2.0);
        QCOMPARE(control_->seek_pos(), 2.0);
        QVERIFY(std::abs(audio::getPlayPosition() - 2.0) < 1e-3);
        QVERIFY(!control_->is_play());
        QVERIFY(!control_->IsPlaying());
        QVERIFY(!work->IsLoop());
        QVERIFY(control_->IsPassFinished());
        QCoreApplication::processEvents();
        QCOMPARE(moved.size(), 0);
        QCOMPARE(state.size(), 0);
        // A request the worker had posted would arrive before this one.
        control_->Seek(3.0);
        QTRY_COMPARE_WITH_TIMEOUT(
            rendering_->Last(FakeRenderingProvider::kSeek).params.value("play_pos").toDouble(), 3.0,
            kPlaybackWaitMs);
        QCOMPARE(rendering_->Requests().size(), 1);
    }

    // An export through the transport: progress and end on the UI thread,
    // the file in place; the positions the export renders never move the
    // play position. A refused export signals nothing; a failed one says so.
    void exportAudio() {
        auto work = MakePlaybackWork();
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        control_->Seek(3.0);
        control_->SetPlayState(true);
        QSignalSpy progress(control_, &AudioControl::ExportAudioProgress);
        QSignalSpy ended(control_, &AudioControl::ExportAudioEnd);
        QSignalSpy failed(control_, &AudioControl::ExportAudioFailed);
        QSignalSpy moved(control_, &AudioControl::PosChanged);

        QVERIFY(!control_->StartExportAudio({AudioBridge::GetInstance()->GetMasterNodeId()},
                                            {dir_.filePath("none.wav").toStdString()}, 2, 44100, 16, 0.0, 0.0));
        QVERIFY(!control_->IsExporting());

        const QString target = dir_.filePath(QStringLiteral("导出.wav"));
        QVERIFY(control_->StartExportAudio({AudioBridge::GetInstance()->GetMasterNodeId()}, {target.toStdString()},
                                           2, 44100, 16, 0.0, 2.0));
        QVERIFY(control_->IsExporting());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPlaybackWaitMs);
        QVERIFY(!control_->IsExporting());
        QCOMPARE(failed.size(), 0);
        QVERIFY(QFile::exists(target));
        QVERIFY(!progress.isEmpty());
        double last = -1.0;
        for (const auto& args : progress) {
            QVERIFY(args[0].toDouble() > last);  // only changes are sent
            last = args[0].toDouble();
        }
        for (const auto& args : moved) {
            QCOMPARE(args[0].toDouble(), 3.0);
        }

        // A file that cannot be written to the end: failed, nothing kept.
        const QString big = dir_.filePath(QStringLiteral("big.wav"));
        bool started = false;
        {
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.ok());
            started = control_->StartExportAudio({AudioBridge::GetInstance()->GetMasterNodeId()},
                                                 {big.toStdString()}, 2, 44100, 32, 0.0, 20.0);
            if (started) {
                QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kPlaybackWaitMs);
            }
        }
        QVERIFY(started);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!QFile::exists(big));
        QVERIFY(!control_->IsExporting());

        // Cancelled: no end, no failure.
        QVERIFY(control_->StartExportAudio({AudioBridge::GetInstance()->GetMasterNodeId()},
                                           {dir_.filePath("cancelled.wav").toStdString()}, 2, 44100, 16, 0.0, 600.0));
        control_->CancelExportAudio();
        QVERIFY(!control_->IsExporting());
        QTest::qWait(3 * AudioControl::kReportIntervalMs);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(failed.size(), 1);
    }

    // Two threads report 100,000 positions and levels each while playing:
    // nothing crashes and every receiver runs on the UI thread.
    void stress() {
        auto work = MakePlaybackWork();
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        control_->SetPlayState(true);
        std::atomic<int> off_thread{0};
        int positions = 0;
        int levels = 0;
        QThread* ui = QThread::currentThread();
        QObject receiver;
        connect(control_, &AudioControl::PosChanged, &receiver, [&] {
            off_thread += QThread::currentThread() == ui ? 0 : 1;
            ++positions;
        });
        connect(control_, &AudioControl::RmsChanged, &receiver, [&] {
            off_thread += QThread::currentThread() == ui ? 0 : 1;
            ++levels;
        });
        connect(control_, &AudioControl::ForcePause, &receiver,
                [&] { off_thread += QThread::currentThread() == ui ? 0 : 1; });
        std::atomic<int> finished{0};
        auto reporter = [&](int id) {
            for (int i = 0; i < 100000; ++i) {
                audio::notifyPosition(i * 1e-4);
                audio::notifyLevel(id, float(i % 100) / 100.0f, 0.5f);
            }
            ++finished;
        };
        std::thread a(reporter, kFedId);
        std::thread b(reporter, kFedId + 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 2, 120000);
        a.join();
        b.join();
        Report(9.0);
        QVERIFY(WaitForPlayPos(9.0));
        QCOMPARE(off_thread.load(), 0);
        QVERIFY(positions > 0);
        QVERIFY(levels > 0);
    }
};

QTEST_GUILESS_MAIN(TestAudioControl)
#include "test_audio_control.moc"
