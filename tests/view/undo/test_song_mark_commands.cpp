// The key, time-signature and tempo commands on the real undo stack, over a
// work installed as the open work: the history texts of their snapshots,
// redo and undo putting back the whole list, the start times and the audio
// pattern's place in seconds after a tempo undo, and what each push stops.
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioControl.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/undo/UndoWidget.h"
#include "view/undo/command/SongBeatEditCommand.h"
#include "view/undo/command/SongTempoEditCommand.h"
#include "view/undo/command/SongToneEditCommand.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/track/AudioTrack.h"

using namespace vynoa;

namespace {

// The marks of a work as text, one list per kind: "0:C大调 4:G大调",
// "0:4/4 2:3/4", "0@0:120 1920@1:60" (tick @ start time : BPM).
QString Tones(const Work& work) {
    QStringList marks;
    for (int i = 0; i < work.GetToneCount(); ++i) {
        marks << QStringLiteral("%1:%2").arg(work.GetTone(i)->GetBar()).arg(work.GetTone(i)->GetKey());
    }
    return marks.join(QLatin1Char(' '));
}
QString Beats(const Work& work) {
    QStringList marks;
    for (int i = 0; i < work.GetBeatCount(); ++i) {
        const auto beat = work.GetBeat(i);
        marks << QStringLiteral("%1:%2/%3").arg(beat->GetBar()).arg(beat->GetNumerator()).arg(beat->GetDenominator());
    }
    return marks.join(QLatin1Char(' '));
}
QString Tempos(const Work& work) {
    QStringList marks;
    for (int i = 0; i < work.GetTempoCount(); ++i) {
        const auto tempo = work.GetTempo(i);
        marks << QStringLiteral("%1@%2:%3").arg(tempo->GetTick()).arg(tempo->GetStartTime()).arg(tempo->GetBpm());
    }
    return marks.join(QLatin1Char(' '));
}

}  // namespace

class TestSongMarkCommands : public test::ViewTestCase {
    Q_OBJECT

    std::unique_ptr<UndoWidget> widget_;
    std::shared_ptr<Work> work_;
    std::shared_ptr<AudioPattern> clip_;
    std::unique_ptr<WorkServices::Scoped> open_work_;
    int state_changes_ = 0;
    QMetaObject::Connection state_changed_;

    QUndoStack* Stack() const { return widget_->GetPresenter()->GetUndoStack(); }
    static void Push(QUndoCommand* command) { emit UndoModuleService::GetInstance()->PushCommand(command); }

protected:
    void tidyUp() override {
        disconnect(state_changed_);
        widget_.reset();
        open_work_.reset();
        clip_.reset();
        work_.reset();
    }

private slots:
    void init() {
        // 120 BPM, 4/4 and C major from the start; an audio clip at 4 s
        // (tick 3840), 2 s long.
        work_ = std::make_shared<Work>();
        work_->AddTempo(0, 120.0f);
        work_->AddBeat(0, 4, 4);
        work_->AddTone(0, QStringLiteral("C大调"));
        work_->SetDuration(19200);
        auto track = std::make_shared<AudioTrack>();
        work_->AddTrack(track);
        clip_ = std::make_shared<AudioPattern>(QString(), QStringLiteral("clip"), 3840, 1920, 0, 1920);
        clip_->SetStartTime(4.0);
        clip_->SetRealDurTime(2.0);
        clip_->SetPlayPosTime(0.0);
        clip_->SetPlayDurTime(2.0);
        track->AddPattern(clip_);
        open_work_ = std::make_unique<WorkServices::Scoped>(WorkServices::WithOpenWork(work_));

        widget_ = std::make_unique<UndoWidget>();
        widget_->InitView();
        widget_->InitConnect();
        state_changes_ = 0;
        state_changed_ = connect(AudioControl::GetInstance(), &AudioControl::StateChanged, this,
                                 [this] { ++state_changes_; });
    }

    // The text after construction, after the before-snapshot (empty
    // parentheses) and after the after-snapshot (the marks, comma between).
    void snapshotTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("edit");  // what the creator adds to the work
        QTest::newRow("one key") << "tone" << "编辑调号" << "编辑调号()" << "编辑调号(C大调)" << "";
        QTest::newRow("two keys") << "tone" << "编辑调号" << "编辑调号()" << "编辑调号(C大调,G大调)" << "add";
        QTest::newRow("one time signature") << "beat" << "编辑节拍" << "编辑拍号()" << "编辑拍号(4/4)" << "";
        QTest::newRow("three time signatures")
            << "beat" << "编辑节拍" << "编辑拍号()" << "编辑拍号(4/4,3/4,6/8)" << "add";
        QTest::newRow("one tempo") << "tempo" << "编辑速度" << "编辑速度()" << "编辑速度(120)" << "";
        QTest::newRow("two tempos") << "tempo" << "编辑速度" << "编辑速度()" << "编辑速度(120,96.5)" << "add";
    }
    void snapshotTexts() {
        QFETCH(QString, kind);
        QFETCH(QString, initial);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, edit);
        const bool add = edit == QLatin1String("add");
        std::unique_ptr<QUndoCommand> command;
        std::function<void(bool)> snapshot;
        std::function<void()> change;
        if (kind == QLatin1String("tone")) {
            auto* tone = new SongToneEditCommand();
            command.reset(tone);
            snapshot = [tone](bool b) { tone->Snapshot(b); };
            change = [this] { work_->AddTone(4, QStringLiteral("G大调")); };
        } else if (kind == QLatin1String("beat")) {
            auto* beat = new SongBeatEditCommand();
            command.reset(beat);
            snapshot = [beat](bool b) { beat->Snapshot(b); };
            change = [this] {
                work_->AddBeat(2, 3, 4);
                work_->AddBeat(5, 6, 8);
            };
        } else {
            auto* tempo = new SongTempoEditCommand();
            command.reset(tempo);
            snapshot = [tempo](bool b) { tempo->Snapshot(b); };
            change = [this] { work_->AddTempo(1920, 96.5f); };
        }
        QCOMPARE(command->text(), initial);
        snapshot(true);
        QCOMPARE(command->text(), before);
        if (add) {
            change();
        }
        snapshot(false);
        QCOMPARE(command->text(), after);
    }

    // Each redo and undo replaces the whole list with its snapshot: marks
    // added, changed or removed behind the command's back are gone, and
    // the work's marks are never the snapshot's own objects.
    void redoAndUndoReplaceTheList() {
        work_->AddTone(8, QStringLiteral("D大调"));
        auto* tones = new SongToneEditCommand();
        tones->Snapshot(true);
        work_->ModifyTone(0, QStringLiteral("A小调"));
        work_->RemoveTone(1);
        work_->AddTone(4, QStringLiteral("G大调"));
        tones->Snapshot(false);
        Push(tones);
        QCOMPARE(Tones(*work_), QStringLiteral("0:A小调 4:G大调"));
        QCOMPARE(state_changes_, 1);

        // An edit outside the stack, then undo and redo.
        work_->GetTone(0)->SetKey(QStringLiteral("E大调"));
        work_->AddTone(12, QStringLiteral("F大调"));
        emit UndoModuleService::GetInstance()->Undo();
        QCOMPARE(Tones(*work_), QStringLiteral("0:C大调 8:D大调"));
        work_->GetTone(0)->SetKey(QStringLiteral("B大调"));  // the work's mark, not the snapshot's
        emit UndoModuleService::GetInstance()->Redo();
        QCOMPARE(Tones(*work_), QStringLiteral("0:A小调 4:G大调"));
        emit UndoModuleService::GetInstance()->Undo();
        QCOMPARE(Tones(*work_), QStringLiteral("0:C大调 8:D大调"));
        QCOMPARE(state_changes_, 4);

        auto* beats = new SongBeatEditCommand();
        beats->Snapshot(true);
        work_->ModifyBeat(0, 3, 4);
        work_->AddBeat(2, 6, 8);
        beats->Snapshot(false);
        Push(beats);
        QCOMPARE(Stack()->count(), 1);  // the undone key edit was dropped
        QCOMPARE(Stack()->text(0), QStringLiteral("编辑拍号(3/4,6/8)"));
        work_->AddBeat(4, 2, 4);
        emit UndoModuleService::GetInstance()->Undo();
        QCOMPARE(Beats(*work_), QStringLiteral("0:4/4"));
        emit UndoModuleService::GetInstance()->Redo();
        QCOMPARE(Beats(*work_), QStringLiteral("0:3/4 2:6/8"));
    }

    // A tempo undo puts back every mark with its recomputed start time, and
    // the audio pattern keeps its place in seconds through both directions.
    void tempoUndoRecomputesTheTimes() {
        auto* tempos = new SongTempoEditCommand();
        tempos->Snapshot(true);
        work_->ModifyTempo(0, 240.0f);
        work_->AddTempo(1920, 60.0f);
        tempos->Snapshot(false);
        Push(tempos);
        // 1920 ticks at 240 BPM: 1 s; the clip's 4 s are 3 s at 60 BPM past
        // the second mark: 1920 + 1440 ticks; its 2 s another 960.
        QCOMPARE(Tempos(*work_), QStringLiteral("0@0:240 1920@1:60"));
        QCOMPARE(clip_->GetRealPos(), 3360);
        QCOMPARE(clip_->GetRealDur(), 960);
        QCOMPARE(clip_->GetStartTime(), 4.0);

        emit UndoModuleService::GetInstance()->Undo();
        QCOMPARE(Tempos(*work_), QStringLiteral("0@0:120"));
        QCOMPARE(clip_->GetRealPos(), 3840);
        QCOMPARE(clip_->GetRealDur(), 1920);
        QCOMPARE(work_->TickToTime(3840), 4.0);

        emit UndoModuleService::GetInstance()->Redo();
        QCOMPARE(Tempos(*work_), QStringLiteral("0@0:240 1920@1:60"));
        QCOMPARE(work_->TickToTime(3360), 4.0);
    }

    // Pushed while playing, a tempo edit pauses playback and interrupts
    // the rendering pass; key and time-signature edits stop neither.
    void pushStopsPlaybackForTempoOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<int>("interrupts");
        QTest::newRow("tempo") << "tempo" << 1 << 1;
        QTest::newRow("time signature") << "beat" << 0 << 0;
        QTest::newRow("key") << "tone" << 0 << 0;
    }
    void pushStopsPlaybackForTempoOnly() {
        QFETCH(QString, kind);
        QFETCH(int, pauses);
        QFETCH(int, interrupts);
        AudioControl* control = AudioControl::GetInstance();
        control->SetPlayState(true);
        QSignalSpy paused(control, &AudioControl::ForcePause);
        int interrupt_requests = 0;
        const QMetaObject::Connection requests = connect(
            ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
            [&interrupt_requests](const WorkRenderingRequestEvent& event) {
                if (event.GetType() == WorkRenderingRequestEvent::kInterrupt) {
                    ++interrupt_requests;
                }
            });
        if (kind == QLatin1String("tempo")) {
            auto* command = new SongTempoEditCommand();
            command->Snapshot(true);
            work_->ModifyTempo(0, 100.0f);
            command->Snapshot(false);
            Push(command);
        } else if (kind == QLatin1String("beat")) {
            auto* command = new SongBeatEditCommand();
            command->Snapshot(true);
            work_->ModifyBeat(0, 3, 4);
            command->Snapshot(false);
            Push(command);
        } else {
            auto* command = new SongToneEditCommand();
            command->Snapshot(true);
            work_->ModifyTone(0, QStringLiteral("G大调"));
            command->Snapshot(false);
            Push(command);
        }
        disconnect(requests);
        control->SetPlayState(false);
        QCOMPARE(Stack()->count(), 1);
        QCOMPARE(paused.count(), pauses);
        QCOMPARE(interrupt_requests, interrupts);
    }
};

QTEST_MAIN(TestSongMarkCommands)
#include "test_song_mark_commands.moc"
