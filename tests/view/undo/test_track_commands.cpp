// The track commands on a real track view state over a fixture work, the
// engine on the null device: each command's redo reaches the model, the
// engine, the state's signals and the history text; its undo gives back
// the work's saved bytes and the engine's state. The reset flags are read
// as the undo presenter reads them.
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

#include "models/audio/AudioBridge.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/module/PianoModuleService.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerMetadata.h"
#include "view/support/TrackTestBase.h"
#include "view/track/TrackState.h"
#include "view/undo/UndoPresenter.h"
#include "view/undo/command/TrackColorCmd.h"
#include "view/undo/command/TrackIndexCmd.h"
#include "view/undo/command/TrackNameCmd.h"
#include "view/undo/command/TrackPanCmd.h"
#include "view/undo/command/TrackReverbCmd.h"
#include "view/undo/command/TrackSingerCmd.h"
#include "view/undo/command/TrackSoloMuteCmd.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

// Pushes one track command at a time on the real undo stack, undoes it and redoes it, and runs the
// same check after each step. One data-driven test body serves the whole set of commands: the
// row's kind picks the command to build and a lambda that knows both the done and the undone
// state. Two singers are registered once; every row then gets a new work with three singing tracks
// that are also added to the audio engine. Model values are read from the track and engine values
// from its audio nodes, so a command that reaches just one of the two is noticed.
const QString kLoudSinger = QStringLiteral("singer-loud");
const QString kQuietSinger = QStringLiteral("singer-quiet");
constexpr float kLoudDb = -2.0f;
constexpr float kQuietDb = -14.0f;

// A track refers to its singer by id, so the loudness the singer row expects back as engine gain
// has to come from the metadata registered here, in decibels.
void AddSinger(const QString& id, const QString& name, float loudness_db) {
    auto singer = std::make_shared<AISinger>();
    singer->SetId(id);
    singer->SetName(name);
    auto metadata = std::make_shared<SingerMetadata>();
    metadata->SetVolume(loudness_db);
    singer->SetMetadata(metadata);
    SingerCenter::GetInstance()->UpdateCollectSinger(singer);
}

// What the engine holds of a singing track.
struct EngineTrack {
    float source_gain = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    bool muted = false;
    bool reverb_on = false;
    // Starts at -1 so that a missing reverb node cannot pass for preset 0, the value the preset
    // row expects after its undo.
    int reverb_preset = -1;

    // Finds the nodes by the track's audio id and copies their values, so a result taken before a
    // command stays unchanged while the engine moves on. A node that is not found leaves its
    // fields at the defaults instead of failing here.
    static EngineTrack Of(const std::shared_ptr<Track>& track) {
        EngineTrack engine;
        const int id = track->GetAudioTrackId();
        if (audio::AISingerNode* singer = test::SingerNode(id)) {
            engine.source_gain = singer->getSourceVolume();
        }
        if (audio::PanoramaNode* pan = test::PanNode(id)) {
            engine.left = pan->getLeftGain();
            engine.right = pan->getRightGain();
            engine.muted = pan->isMuted();
        }
        if (audio::PresetReverbNode* reverb = test::ReverbNode(id)) {
            engine.reverb_on = reverb->isEnabled();
            engine.reverb_preset = reverb->getPreset();
        }
        return engine;
    }
};

}  // namespace

class TestTrackCommands : public test::TrackTestBase {
    Q_OBJECT

    std::shared_ptr<SingTrack> Sing(int row) const { return std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row)); }

protected:
    // The tracks leave the engine while the work can still list them, before the rig is closed.
    // The work may be null, because init returns early when the rig fails to open.
    void tidyUp() override {
        if (work) {
            for (const std::shared_ptr<Track>& track : work->GetTracks()) {
                AudioBridge::GetInstance()->RemoveTrack(track);
            }
        }
        CloseTrackRig();
    }

private slots:
    // Runs once, ahead of the first init, so both singer ids are already known when a fixture work
    // names them.
    void initTestCase() {
        StartTrackCase();
        AddSinger(kLoudSinger, QStringLiteral("响亮"), kLoudDb);
        AddSinger(kQuietSinger, QStringLiteral("轻柔"), kQuietDb);
    }

    // Three singing tracks; the first, sung by the loud singer, has two
    // patterns and its reverb off (Hall1 at -18 dB).
    void init() {
        OpenTrackRig({1200, 600});
        // A failed check inside a helper returns from that helper alone, so init has to ask for
        // the failure itself before it builds on the rig.
        if (QTest::currentTestFailed()) {
            return;
        }
        auto blank = test::MakeBlankWork(96000);
        // Two patterns on this track let the singer row check that a change reaches each pattern
        // and not just the first.
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}, {3840, 1920}})->SetAiSingerId(kLoudSinger);
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{0, 1920}})->SetAiSingerId(kLoudSinger);
        test::AddSingTrack(*blank, QStringLiteral("#59EC8E"))->SetAiSingerId(kLoudSinger);
        QVERIFY(OpenTrackWork(blank));
        // The engine gets its tracks before the reverb and volume calls below, which address those
        // same tracks.
        for (const std::shared_ptr<Track>& track : work->GetTracks()) {
            AudioBridge::GetInstance()->AddTrack(track, false);
        }
        // The bridge call takes no value of its own, just the track, so the model has to be
        // switched off first for the engine to follow it.
        Sing(0)->SetReverbOpen(false);
        AudioBridge::GetInstance()->ModifyReverbSwitch(Sing(0));
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            AudioBridge::GetInstance()->ModifyTrackVolume(work->GetTrack(row));
        }
    }

    // Each row: a command on the first track (or rows), pushed, undone and
    // redone; `check(redone)` looks at the model and the engine.
    void commands_data() {
        // The two flags are what the presenter should find for the pushed command. In these rows
        // both are set for a move or a new singer and both are clear for the rest.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reset_ai");
        QTest::addColumn<bool>("reset_play");
        QTest::newRow("row 0 to 2") << "index" << "修改歌手轨道位置" << true << true;
        QTest::newRow("singer of other loudness") << "singer" << "修改轨道歌手" << true << true;
        QTest::newRow("pan") << "pan" << "设置声相：-4.5" << false << false;
        QTest::newRow("solo") << "solo" << "设置独奏或静音" << false << false;
        QTest::newRow("name") << "name" << "修改轨道名称" << false << false;
        QTest::newRow("reverb switch alone") << "switch" << "设置轨道混响" << false << false;
        QTest::newRow("reverb preset and level alone") << "preset" << "设置轨道混响" << false << false;
        QTest::newRow("colour") << "colour" << "设置轨道颜色" << false << false;
    }
    void commands() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, reset_ai);
        QFETCH(bool, reset_play);
        // Held by pointer and not by row, since the index command moves this track from row 0 to
        // row 2 and the checks must still follow the same one.
        const std::shared_ptr<SingTrack> track = Sing(0);
        const std::shared_ptr<Track> second = work->GetTrack(1);
        // Both baselines are taken before a branch touches anything; the comparison after the undo
        // rests on them.
        const QByteArray before = Bytes();
        const EngineTrack engine_before = EngineTrack::Of(track);
        QUndoCommand* command = nullptr;
        // Called with true after the push, false after the undo and true again after the redo, so
        // each branch states both outcomes in one place.
        std::function<void(bool redone)> check;
        QSignalSpy params(state, &TrackState::SnTrackParamsUpdate);
        QSignalSpy moved(state, &TrackState::SnChangeTrackSingerIndex);
        QSignalSpy piano_solo(PianoModuleService::GetInstance(), &PianoModuleService::TrackSoloChanged);

        if (kind == "index") {
            auto* index = new TrackIndexCmd(state);
            index->SetFromIndex(0);
            index->SetToIndex(2);
            command = index;
            check = [&](bool redone) {
                QCOMPARE(work->IndexOfTrack(track), redone ? 2 : 0);
                // Taking row 0 out and putting it in at row 2 shifts the second track from 1 to 0;
                // the undo shifts it back to 1.
                QCOMPARE(work->IndexOfTrack(second), redone ? 0 : 1);
                // Taking the entry off the spy means the next call has to find a signal of its
                // own, with the two rows swapped for the undo.
                QCOMPARE(moved.takeLast(), redone ? QVariantList({0, 2}) : QVariantList({2, 0}));
            };
        } else if (kind == "singer") {
            auto* singer = new TrackSingerCmd(state, track);
            singer->SetOldSingerId(kLoudSinger);
            singer->SetNewSingerId(kQuietSinger);
            command = singer;
            // Confirms the loud singer's gain is in the engine beforehand, so the quiet gain seen
            // after the push is a real change.
            QCOMPARE(EngineTrack::Of(track).source_gain, AudioBridge::DbToGain(kLoudDb));
            check = [&](bool redone) {
                QCOMPARE(track->GetAiSingerId(), redone ? kQuietSinger : kLoudSinger);
                QCOMPARE(EngineTrack::Of(track).source_gain, AudioBridge::DbToGain(redone ? kQuietDb : kLoudDb));
                for (const auto& pattern : track->GetPatterns()) {
                    QCOMPARE(std::static_pointer_cast<SingPattern>(pattern)->GetSingerId(), track->GetAiSingerId());
                    QVERIFY(pattern->TakeDirty());
                }
            };
            // Clears dirty marks left by the fixture; a mark found by the check then comes from
            // the command. The check takes the marks again, so undo and redo must each set them
            // anew.
            for (const auto& pattern : track->GetPatterns()) {
                pattern->TakeDirty();
            }
        } else if (kind == "pan") {
            auto* pan = new TrackPanCmd(state, track);
            pan->SetOldPan(0.0f);
            pan->SetNewPan(-4.5f);
            command = pan;
            check = [&](bool redone) {
                QCOMPARE(track->GetPan(), redone ? -4.5f : 0.0f);
                const EngineTrack engine = EngineTrack::Of(track);
                // Panned to -4.5 the left gain must exceed the right; back at 0 it must not.
                QCOMPARE(engine.left > engine.right, redone);
            };
        } else if (kind == "solo") {
            auto* solo = new TrackSoloMuteCmd(state, track);
            solo->SetOldState(false, false);
            solo->SetNewState(true, false);
            command = solo;
            check = [&](bool redone) {
                QCOMPARE(track->IsSolo(), redone);
                // The soloed track stays audible in both states, while the second track is muted
                // in the engine exactly as long as the solo lasts.
                QVERIFY(!EngineTrack::Of(track).muted);
                QCOMPARE(EngineTrack::Of(second).muted, redone);
                QCOMPARE(piano_solo.takeLast().at(0).value<std::shared_ptr<Track>>(), std::shared_ptr<Track>(track));
            };
        } else if (kind == "name") {
            auto* name = new TrackNameCmd(state, track);
            name->SetOldName(track->GetName());
            name->SetNewName(QStringLiteral("新名字"));
            command = name;
            // Captured by value, because this local ends with the branch while the lambda is
            // called later. What the lambdas take by reference lives in the function's outer
            // scope.
            const QString old_name = track->GetName();
            check = [&, old_name](bool redone) {
                QCOMPARE(track->GetName(), redone ? QStringLiteral("新名字") : old_name);
            };
        } else if (kind == "switch") {
            // The engine's preset differs from the model's: a switch alone
            // leaves it as it is.
            AudioBridge::GetInstance()->SetTrackReverb(track->GetAudioTrackId(), 3, -10.0f);
            auto* reverb = new TrackReverbCmd(state, track);
            // Type and level are the same in the old and the new values, which leaves the switch
            // as the sole difference.
            reverb->SetOldReverb(false, 0, -18.0f);
            reverb->SetNewReverb(true, 0, -18.0f);
            command = reverb;
            check = [&](bool redone) {
                QCOMPARE(track->IsReverbOpen(), redone);
                QCOMPARE(EngineTrack::Of(track).reverb_on, redone);
                QCOMPARE(EngineTrack::Of(track).reverb_preset, 3);
            };
        } else if (kind == "preset") {
            auto* reverb = new TrackReverbCmd(state, track);
            reverb->SetOldReverb(false, 0, -18.0f);
            // The switch stays off on both sides, yet the new preset must still reach the engine:
            // 0 becomes 2 without the reverb turning on.
            reverb->SetNewReverb(false, 2, -25.0f);
            command = reverb;
            check = [&](bool redone) {
                QCOMPARE(track->GetReverbType(), redone ? 2 : 0);
                QCOMPARE(track->GetReverbDb(), redone ? -25.0f : -18.0f);
                QCOMPARE(EngineTrack::Of(track).reverb_preset, redone ? 2 : 0);
                QVERIFY(!EngineTrack::Of(track).reverb_on);
            };
        } else if (kind == "colour") {
            auto* colour = new TrackColorCmd(state, track);
            colour->SetOldColor(track->GetColor());
            colour->SetNewColor(QStringLiteral("#112233"));
            command = colour;
            check = [&](bool redone) {
                QCOMPARE(track->GetColor(), redone ? QStringLiteral("#112233") : QStringLiteral("#EC8E59"));
            };
        }
        QVERIFY(command);
        // Compared before the push, so the text must be complete once the setters have run, the
        // pan value included.
        QCOMPARE(command->text(), text);
        // The stack takes ownership and runs redo at once, so the command needs no explicit first
        // redo.
        stack->push(command);
        check(true);
        // The checks sit in a lambda and a failure there ends just the lambda, so the test has to
        // stop itself.
        if (QTest::currentTestFailed()) {
            return;
        }
        // With one command pushed the index is 1, and the flags are those of the command right
        // below that position.
        const UndoPresenter::ResetFlags flags = UndoPresenter::FlagsBelow(*stack, stack->index());
        QCOMPARE(flags.need_reset_ai, reset_ai);
        QCOMPARE(flags.need_reset_play, reset_play);
        // A move is announced through its own signal, already compared in its check, so no
        // parameter update is demanded of it.
        if (kind != "index") {
            QVERIFY(!params.isEmpty());
            QCOMPARE(params.last().at(0).value<std::shared_ptr<Track>>(), std::shared_ptr<Track>(track));
        }
        stack->undo();
        check(false);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(Bytes(), before);
        // The switch row is left out because it set the engine's preset to 3 after the baseline
        // was taken; its own check covers the engine instead.
        if (kind != "switch") {
            const EngineTrack engine = EngineTrack::Of(track);
            QCOMPARE(engine.source_gain, engine_before.source_gain);
            QCOMPARE(engine.left, engine_before.left);
            QCOMPARE(engine.muted, engine_before.muted);
            QCOMPARE(engine.reverb_on, engine_before.reverb_on);
            QCOMPARE(engine.reverb_preset, engine_before.reverb_preset);
        }
        // A second redo after the undo shows that undoing left the command able to be applied
        // again.
        stack->redo();
        check(true);
    }
};

QTEST_MAIN(TestTrackCommands)
#include "test_track_commands.moc"
