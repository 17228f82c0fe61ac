// The piano roll's editing state over a shown view: opening patterns at
// their remembered range, clearing the editing state, the note commands'
// exact round trips through the saved bytes, and the commit of the items'
// edit copies as one undo step.
#include <QGraphicsSceneHoverEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

#include "audio/AudioApi.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/module/TrackModuleService.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/piano/TextEditItem.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/PianoTestBase.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "view/undo/command/NoteConsonantCmd.h"
#include "view/undo/command/NoteGeometryCmd.h"
#include "view/undo/command/NoteLyricCmd.h"
#include "view/undo/command/NoteSpCmd.h"
#include "view/undo/command/PianoCellCommand.h"
#include "view/undo/command/params/CurveEditCommand.h"
#include "view/undo/command/params/SegmentCommand.h"
#include "works/bean/PatternID.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

// Makes a note command for the state and a note of its pattern.
using NoteCommandFactory = std::function<QUndoCommand*(PianoState*, const std::shared_ptr<Note>&)>;
// The alias keeps the comma in the function's parameter list out of the macro, which takes one
// type argument. Without the declaration the factories could not be stored as a test data column
// and fetched again.
Q_DECLARE_METATYPE(NoteCommandFactory)

namespace {

// Only the lyric varies between the fixture's notes: lyricShowsOnWideNotes reads the pronunciation
// "la" from the note whose lyric is "你".
std::shared_ptr<Note> MakeNote(int start, int width, int key, const QString& lyric = QStringLiteral("啦")) {
    return test::MakeLaNote(start, width, key, lyric);
}

}  // namespace

// The rig (work, track, state, view, stack) comes from the base class; init rebuilds it before
// each test function and each data row, so an edit made in one case does not reach the next. Most
// tests open a pattern, edit through the state or the stack, and compare saved bytes or engine
// values around push, undo and redo.
class TestPianoState : public test::PianoTestBase {
    Q_OBJECT

private:
    // Song ticks 0..1920, with the three notes that init adds. Because it starts at song tick 0,
    // pattern ticks and song ticks are the same number in these tests.
    std::shared_ptr<SingPattern> first;
    // Song ticks 3840..5760, without notes. It serves as the other pattern to switch to, and an
    // item count of 0 tells that it is the one open.
    std::shared_ptr<SingPattern> second;

    // Looks the item up anew on each call, so it needs the first pattern to be open. The index is
    // the note's place in the pattern: 0 is 0..960 at key 60, 1 is 480..720 at key 62, 2 is
    // 960..1440 at key 67.
    SingNoteItem* ItemOf(int index) const { return state->NoteItem(first->GetNote(index)); }

    // The work's track in the engine (null device) while it lives.
    struct EngineTrack {
        // The parameter hides the member of the same name and is moved from in the initializer, so
        // the body has to pass this->track: the bare name would hand the bridge an empty pointer.
        explicit EngineTrack(std::shared_ptr<SingTrack> track) : track(std::move(track)) {
            started = AudioBridge::GetInstance()->InitAudioEngine();
            if (started) {
                AudioBridge::GetInstance()->AddTrack(this->track, false);
            }
        }
        // Runs also when a failed check returns early from the test, so the engine does not stay
        // up for the next one. The track leaves the engine before the engine is released, and
        // neither call is made if the start failed.
        ~EngineTrack() {
            if (started) {
                AudioBridge::GetInstance()->RemoveTrack(track);
                AudioBridge::GetInstance()->ReleaseAudioEngine();
            }
        }
        std::shared_ptr<SingTrack> track;
        // Tells a failed engine start from a wrong envelope: the tests check it before they read
        // any gains.
        bool started = false;
    };

    // The first pattern's volume envelope in the engine.
    std::vector<float> Envelope() const {
        // The engine is asked by its own track and pattern ids, which the pattern carries;
        // commitMoveSendsTheVolumeEnvelope checks that both are at least 0 once the track is
        // added.
        const PatternID key = first->GetPatternId();
        return audio::GetVolumeCurve(key.audio_track_id, key.audio_pattern_id);
    }
    // What the engine should hold: the model's curve read every 10 ms from
    // the pattern's start, unedited ticks at 1, a 0 as silence.
    std::vector<float> ExpectedEnvelope(int size) const {
        // Read from the model at the time of the call, so a call after a push, undo or redo gives
        // the envelope for that moment's curve.
        const QList<float> curve = first->GetCurve(kCurveVolume);
        std::vector<float> gains;
        for (int i = 0; i < size; ++i) {
            // At 120 BPM, 1920 ticks last 2 s, so one 10 ms step is 9.6 ticks: i = 60 is 0.6 s,
            // tick 576. The time counts from the song's start, which equals the pattern's start
            // only because this pattern begins at tick 0.
            const int tick = work->TimeToTick(i * 0.01) - first->GetRealPos();
            // A tick past the curve's end counts as unedited, the same as a stored -1.
            const float v = tick < curve.size() ? curve[tick] : -1.0f;
            // The test is >= 0 and not > 0: a drawn 0 must stay 0, and only the negative "not
            // edited" value turns into full volume.
            gains.push_back(v >= 0.0f ? v : 1.0f);
        }
        return gains;
    }

protected:
    // The test object outlives the single test, so its pointers have to be dropped here; otherwise
    // they would keep the closed work's patterns alive into the next one.
    void tidyUp() override {
        ClosePianoRig();
        first.reset();
        second.reset();
    }

private slots:
    void init() {
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}, {3840, 1920}});
        // Notes are added to the model before the rig opens, so they are part of the work as
        // opened and leave nothing on the undo stack.
        auto pattern = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        // A long earlier note (0..960) and two short ones.
        pattern->AddNote(MakeNote(0, 960, 60));
        // Lies wholly inside the first note's span: it starts later but ends earlier, at 720
        // against 960. commitMoveTakesTheCurves depends on that difference.
        pattern->AddNote(MakeNote(480, 240, 62, QStringLiteral("你")));
        pattern->AddNote(MakeNote(960, 480, 67, QStringLiteral("好")));
        OpenPianoRig(blank, {900, 600});
        // A failed check inside OpenPianoRig returns only from that function. Without this test,
        // init would go on to read a track that may not be there.
        if (QTest::currentTestFailed()) {
            return;
        }
        // Both patterns are read back from the rig's track instead of reusing the pointer from the
        // setup above, so the tests hold the objects that the view works on.
        first = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().at(0));
        second = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().at(1));
        QVERIFY(first && second);
        QCOMPARE(first->GetNoteCount(), 3);
    }

    // The view made the process-wide tool palette; it goes with the loop.

    void switchPatternBuildsItemsAndOpensAtTheRememberedRange() {
        state->SwitchPattern(track, first);
        QCOMPARE(state->NoteItemCount(), 3);
        for (const std::shared_ptr<Note>& note : first->GetNotes()) {
            SingNoteItem* item = state->NoteItem(note);
            QVERIFY(item);
            // An item that exists but was not added to the scene would pass the lookup and still
            // not be drawn.
            QCOMPARE(item->scene(), view->scene());
            QCOMPARE(item->pos().x(), state->GetXAxis()->TickToSceneX(note->GetStart()));
        }
        // Never shown: factor 1, audible start at the left edge, centre pitch
        // the whole part of (67 - 60) / 2 + 60 at half the viewport height.
        QCOMPARE(state->GetXAxis()->scale_factor(), 1.0);
        QCOMPARE(state->GetYAxis()->scale_factor(), 1.0);
        QCOMPARE(state->GetXAxis()->ViewXToTick(0), first->GetRealPos() + first->GetPlayPos());
        const double half = view->viewport()->height() / 2.0;
        // The scroll position is whole pixels and half the height is cut to an integer, so the
        // centre pitch can only be checked to a fraction of a key.
        QVERIFY(std::abs(state->GetYAxis()->YToPitch(view->mapToScene(0, int(half)).y()) - 63.0) < 0.1);

        // A remembered range opens at its factors.
        const QSize vp = view->viewport()->size();
        // Set before the switch, since the range is read when the pattern opens. The ticks are
        // song ticks: 4800 is 960 ticks into this pattern, and the range spans 3840 ticks and 24
        // keys.
        second->SetViewRange(4800, 4800 + 3840, 48.0, 72.0);
        state->SwitchPattern(track, second);
        QCOMPARE(state->NoteItemCount(), 0);
        // Pixels per tick that fit the range, divided by the 0.05 pixels per tick of factor 1. A
        // viewport 768 pixels wide would give 0.2 and so factor 4. The first division is done in
        // float, and the result is compared to within 1e-6.
        const double x_factor = double(float(vp.width()) / 3840.0f) / 0.05;
        QVERIFY(std::abs(state->GetXAxis()->scale_factor() - x_factor) < 1e-6);
        // The height over the 24 keys of 48..72 is the wanted row height; over 19, the row height
        // at factor 1, it gives the factor. A viewport 456 pixels high would come out at exactly
        // 1.
        QVERIFY2(std::abs(state->GetYAxis()->scale_factor() - vp.height() / 19.0 / 24.0) < 1e-6, qPrintable(QString("%1 %2 %3").arg(state->GetYAxis()->scale_factor()).arg(vp.height()).arg(view->viewport()->height())));
        // Within a pixel: the scroll position is whole pixels.
        QVERIFY(std::abs(state->GetXAxis()->ViewXToTick(0) - 4800) <= 3840 / vp.width() + 1);
        QVERIFY(std::abs(state->GetYAxis()->YToPitch(view->mapToScene(0, 0).y()) - 72.0) < 0.1);
    }

    void switchPatternToTheOpenPatternKeepsEverything() {
        state->SwitchPattern(track, first);
        ItemOf(1)->setSelected(true);
        // Moved off the position the pattern opened at, so that opening it a second time would
        // show as a jump.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 40);
        const int scroll = view->verticalScrollBar()->value();
        SingNoteItem* item = ItemOf(1);
        state->SwitchPattern(track, first);
        // The same pointer means that the items were kept, not rebuilt to look alike.
        QCOMPARE(ItemOf(1), item);
        QVERIFY(item->isSelected());
        QCOMPARE(view->verticalScrollBar()->value(), scroll);

        // Null for both closes the pattern: no items are left in the scene, and a tick conversion
        // gives 0 because there is no pattern start to subtract.
        state->SwitchPattern(nullptr, nullptr);
        QVERIFY(!state->HasPattern());
        QCOMPARE(state->NoteItemCount(), 0);
        QVERIFY(view->scene()->items().isEmpty());
        QCOMPARE(state->TickInPattern(500), 0);
    }

    void clearStateOnTransportAndFocus() {
        state->SwitchPattern(track, first);
        // Created after the pattern is opened, so a clear caused by opening would not be counted.
        // The count is not reset between the three causes below and therefore runs 1, 2, 3.
        QSignalSpy cleared(state, &PianoState::SnClearState);
        ItemOf(0)->setSelected(true);
        state->SetBreathFocusNote(first->GetNote(0));
        // The signal is raised by hand on the shared control, so the state's reaction is tested
        // without any playback.
        emit AudioControl::GetInstance()->StateChanged();
        QVERIFY(view->scene()->selectedItems().isEmpty());
        QVERIFY(!state->GetBreathFocusNote());
        QCOMPARE(cleared.count(), 1);

        ItemOf(0)->setSelected(true);
        emit AudioControl::GetInstance()->PlayStateChanged(false);
        QVERIFY(view->scene()->selectedItems().isEmpty());
        QCOMPARE(cleared.count(), 2);

        // Another view takes the focus: the selection stays.
        ItemOf(0)->setSelected(true);
        state->SetBreathFocusNote(first->GetNote(0));
        VNClipBoard::GetInstance()->set_focus_type(2);
        QCOMPARE(view->scene()->selectedItems().size(), 1);
        // The breath focus goes and the signal is sent although the selection stays. A slot on
        // SnClearState therefore cannot take it that nothing is selected.
        QVERIFY(!state->GetBreathFocusNote());
        QCOMPARE(cleared.count(), 3);
    }

    void paramsPanelsSignalInOrder() {
        QStringList order;
        connect(state, &PianoState::SnAddNewParamsWidget, this, [&] { order << "add"; });
        connect(state, &PianoState::SnParamsWidgetChanged, this, [&] { order << "changed"; });
        connect(state, &PianoState::SnOpenParamsArea, this, [&](bool open) { order << QString("open %1").arg(open); });
        // Opening the area with no panel in it first makes one, which gives "add" and "changed";
        // only then is the area reported open, followed by a second "changed". The true flag
        // prints as 1.
        state->SetParamsAreaOpen(true);
        QCOMPARE(order, QStringList({"add", "changed", "open 1", "changed"}));
        QCOMPARE(state->ParamsPanelCount(), 1);
    }

    void noteCommandRoundTrip_data() {
        // The command under test, made for the state and the pattern's third
        // note; the pattern's length after it (-1: not checked); the notes
        // selected after it (-1: not checked); the note's breath after the
        // undo (-1: not checked).
        QTest::addColumn<NoteCommandFactory>("make");
        QTest::addColumn<int>("durAfter");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("breathAfterUndo");
        // Ignores the note it is given and adds its own. It ends at 1800 + 480 = 2280, past the
        // pattern's 1920 ticks, so the pattern has to grow and undo has to shrink it again.
        QTest::newRow("add past the end") << NoteCommandFactory([](PianoState* state, const auto&) {
            return new NoteChangedCmd(state, MakeNote(1800, 480, 64));
        }) << 2280 << 1 << -1;
        QTest::newRow("remove") << NoteCommandFactory([](PianoState* state, const auto& note) {
            auto* removal = new NoteChangedCmd(state, note);
            // The same command class adds and removes; this flag picks the direction and has to be
            // set before the push, which carries the command out.
            removal->SetRemove(true);
            return removal;
        }) << -1 << -1 << -1;
        QTest::newRow("move past the end") << NoteCommandFactory([](PianoState* state, const auto& note) {
            auto* move = new NoteGeometryCmd(state, note, nullptr);
            // The command is told the old geometry, and the factory reads it from the note just
            // before the push; stale values here would make undo restore the wrong place. The new
            // end is 2000 + 480 = 2480.
            move->SetOldGeometry(note->GetStart(), note->GetWidth(), note->GetKey());
            move->SetNewGeometry(2000, 480, 70);
            return move;
        }) << 2480 << -1 << -1;
        QTest::newRow("lyric") << NoteCommandFactory([](PianoState* state, const auto& note) {
            auto* lyric = new NoteLyricCmd(state, note, nullptr);
            lyric->SetOldLyric(note->GetLyric(), note->GetPronouncing());
            lyric->SetNewLyric(QStringLiteral("呀"), QStringLiteral("ya"));
            return lyric;
        }) << -1 << -1 << -1;
        QTest::newRow("consonant") << NoteCommandFactory([](PianoState* state, const auto& note) {
            auto* consonant = new NoteConsonantCmd(state, note, nullptr);
            consonant->SetOldValue(note->GetUserConsonantLen());
            consonant->SetNewValue(90);
            return consonant;
        }) << -1 << -1 << -1;
        QTest::newRow("breath") << NoteCommandFactory([](PianoState* state, const auto& note) {
            auto* breath = new NoteSpCmd(state, note, nullptr);
            breath->SetOldValue(note->GetUserSpLen());
            breath->SetNewValue(120);
            return breath;
        }) << -1 << -1 << 0;
    }

    void noteCommandRoundTrip() {
        QFETCH(NoteCommandFactory, make);
        QFETCH(int, durAfter);
        QFETCH(int, selectedAfter);
        QFETCH(int, breathAfterUndo);
        state->SwitchPattern(track, first);
        // Holding the note here keeps it alive while the "remove" row has it out of the pattern.
        const std::shared_ptr<Note> note = first->GetNote(2);
        const int dur = first->GetRealDur();
        QUndoCommand* command = make(state, note);
        // Taking the flag also resets it, so what the setup left behind is dropped and the check
        // after the push sees only the command's own mark.
        first->TakeDirty();
        const QByteArray before = Bytes();
        // Pushing runs the command's redo at once and hands the command to the stack, so it must
        // not be deleted here.
        stack->push(command);
        QVERIFY(first->TakeDirty());
        const QByteArray after = Bytes();
        // Without this, a command that changes nothing would pass all the comparisons below.
        QVERIFY(after != before);
        if (durAfter >= 0) {
            QCOMPARE(first->GetRealDur(), durAfter);
        }
        if (selectedAfter >= 0) {
            QCOMPARE(state->SelectedNoteItems().size(), selectedAfter);
        }

        // Undo while the other pattern is open: back to this one first.
        state->SwitchPattern(track, second);
        // Set up after the switch to the second pattern, so that the single signal expected is the
        // one from the undo.
        QSignalSpy selected(TrackModuleService::GetInstance(),
                            &TrackModuleService::SnSwitchPatternSelectedByPianoUndoCmd);
        stack->undo();
        QVERIFY(first->TakeDirty());
        QCOMPARE(state->GetPattern(), first);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().value<std::shared_ptr<SingPattern>>(), first);
        QCOMPARE(first->GetRealDur(), dur);
        // The items must match the model again, not just the saved bytes: an added note's item is
        // gone, a removed note's item is back.
        QCOMPARE(state->NoteItemCount(), first->GetNoteCount());
        QCOMPARE(Bytes(), before);
        if (breathAfterUndo >= 0) {
            QCOMPARE(note->GetUserSpLen(), breathAfterUndo);
        }

        // This time the pattern is already open, so the second round covers redo and undo without
        // a switch.
        stack->redo();
        QVERIFY(first->TakeDirty());
        QCOMPARE(Bytes(), after);
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    void pianoCellCommandRoundTrip() {
        const int cells = work->GetPianoCells();
        // Push, undo and redo are each to signal once, hence 3 below. The piano state clears its
        // selection and breath focus on this same signal, so changing the grid also ends what was
        // being edited.
        QSignalSpy changed(AudioControl::GetInstance(), &AudioControl::StateChanged);
        const QByteArray before = Bytes();
        stack->push(new PianoCellCommand(cells, cells * 2));
        QCOMPARE(work->GetPianoCells(), cells * 2);
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(work->GetPianoCells(), cells);
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(stack->command(0)->text(), QStringLiteral("编辑分割"));
    }

    void commitNoteItemsIsOneStep() {
        state->SwitchPattern(track, first);
        // Unchanged copies push nothing.
        for (SingNoteItem* item : state->SortedNoteItems()) {
            // Opens an edit copy on the item without changing it. The commit has to close the copy
            // even when there is nothing to push, which the IsEditing check covers.
            item->BeginTempEdit();
        }
        state->CommitNoteItems(false, true);
        QCOMPARE(stack->count(), 0);
        QVERIFY(!ItemOf(0)->IsEditing());

        // Key and lyric of one note: geometry then lyric, the lyric's text.
        SingNoteItem* item = ItemOf(1);
        item->BeginTempEdit();
        item->SetEditKey(65);
        item->SetEditLyric(QStringLiteral("呀"), QStringLiteral("ya"));
        // Taken after the copy was edited and before the commit. Undo must come back to exactly
        // these bytes, so the edits may not reach the model ahead of the commit.
        const QByteArray before = Bytes();
        state->CommitNoteItems(false, true);
        QCOMPARE(stack->count(), 1);
        const QUndoCommand* step = stack->command(0);
        QCOMPARE(step->text(), QStringLiteral("音符歌词修改"));
        // Two changes to one note are children of a single step, so one undo takes back both.
        QCOMPARE(step->childCount(), 2);
        QVERIFY(dynamic_cast<const NoteGeometryCmd*>(step->child(0)));
        QVERIFY(dynamic_cast<const NoteLyricCmd*>(step->child(1)));
        QCOMPARE(first->GetNote(1)->GetKey(), 65);
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    void commitMoveTakesTheCurves() {
        // Edited pitch over the long first note, and at its very end.
        first->SetCurveValues(kCurvePitch, 100, {60.0f, 127.0f});
        first->SetCurveValues(kCurvePitch, 900, {61.0f});
        state->SwitchPattern(track, first);
        // The long note 0 (0..960) and note 1 (480..720) move by +480, +2 keys.
        for (int i : {0, 1}) {
            SingNoteItem* item = ItemOf(i);
            item->setSelected(true);
            item->BeginTempEdit();
            item->SetEditStart(item->EditStart() + 480);
            item->SetEditKey(item->EditKey() + 2);
        }
        const QByteArray before = Bytes();
        state->CommitNoteItems(true, true);
        QCOMPARE(stack->count(), 1);
        const QUndoCommand* step = stack->command(0);
        QCOMPARE(step->text(), QStringLiteral("音符位置、长度改变"));
        // Two geometry changes, then two curve segments: blank the old stretch, then write the
        // moved one. The stretches overlap on 480..960, so blanking last would wipe moved values
        // such as the one at 580.
        QCOMPARE(step->childCount(), 4);
        QVERIFY(dynamic_cast<const NoteGeometryCmd*>(step->child(0)));
        QVERIFY(dynamic_cast<const NoteGeometryCmd*>(step->child(1)));
        const auto* blank = dynamic_cast<const SegmentCommand*>(step->child(2));
        const auto* moved = dynamic_cast<const SegmentCommand*>(step->child(3));
        QVERIFY(blank && moved);
        // The stretch ends where the long earlier note ends, not at the end
        // of the note that starts last.
        QCOMPARE(blank->Start(), 0);
        QCOMPARE(blank->OldSegment()->Size(), 960);
        // The old start 0 plus the move of 480.
        QCOMPARE(moved->Start(), 480);
        const QList<float> pitch = first->GetCurve(kCurvePitch);
        // The old place is unedited again; what was here is now 480 ticks later.
        QCOMPARE(pitch[100], -1.0f);
        // 100 + 480 = 580 and 60 + 2 = 62: the curve moves with the notes in time and in pitch.
        QCOMPARE(pitch[580], 62.0f);
        // 127 + 2: the shift does not hold values to 127, unlike a pen stroke.
        QCOMPARE(pitch[581], 129.0f);
        // From tick 900, near the long note's end. A stretch cut at note 1's end, 720, would have
        // left it behind.
        QCOMPARE(pitch[1380], 63.0f);
        // Just before the first moved value: unedited ticks stay -1 and do not become -1 + 2 = 1.
        QCOMPARE(pitch[579], -1.0f);
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    // The engine keeps the volume envelope it got when the pattern was
    // added: a move with volume edits sends the rewritten stretches, so the
    // envelope follows redo, undo and redo (null device); a drawn 0 stays
    // silence.
    void commitMoveSendsTheVolumeEnvelope_data() {
        QTest::addColumn<float>("gain");
        QTest::newRow("half") << 0.5f;
        QTest::newRow("silence") << 0.0f;
    }
    void commitMoveSendsTheVolumeEnvelope() {
        QFETCH(float, gain);
        // The edit under note 1 (480..720): 0.5 s to 0.75 s.
        QCOMPARE(first->SetCurveValues(kCurveVolume, 480, QList<float>(240, gain)), 240);
        // Made after the curve edit, because the engine takes the envelope when the track is
        // added. It stays until the test returns.
        const EngineTrack engine(track);
        QVERIFY(engine.started);
        const PatternID key = first->GetPatternId();
        QVERIFY(key.audio_track_id >= 0 && key.audio_pattern_id >= 0);
        const std::vector<float> added = Envelope();
        QCOMPARE(added.size(), size_t(200));  // 1920 ticks at 120 BPM: 2 s
        // Index 60 is 0.6 s, tick 576, inside the edited 480..719.
        QCOMPARE(added[60], gain);
        QCOMPARE(added, ExpectedEnvelope(200));

        state->SwitchPattern(track, first);
        SingNoteItem* item = ItemOf(1);
        item->setSelected(true);
        item->BeginTempEdit();
        // Moves the note by 480 ticks, so its volume edit should go from 480..719 to 960..1199,
        // which is 1.0 s to 1.25 s.
        item->SetEditStart(960);
        state->CommitNoteItems(true, true);
        QCOMPARE(stack->count(), 1);
        const std::vector<float> moved = Envelope();
        // The old place is back at full volume, and index 110, tick 1056, now carries the gain.
        QCOMPARE(moved[60], 1.0f);
        QCOMPARE(moved[110], gain);
        QCOMPARE(moved, ExpectedEnvelope(200));
        stack->undo();
        QCOMPARE(Envelope(), added);
        stack->redo();
        QCOMPARE(Envelope(), moved);
    }

    // A volume stroke of a curve editor over a drawn 0, unedited and
    // edited ticks: the rewritten stretch reaches the engine on redo and
    // undo; a 0 is silence, -1 full volume.
    void curveStrokeSendsTheVolumeEnvelope() {
        // Drawn under part of the stroke: ticks 576..719 are overwritten, while 480..575 must keep
        // their 0.5.
        QCOMPARE(first->SetCurveValues(kCurveVolume, 480, QList<float>(240, 0.5f)), 240);
        const EngineTrack engine(track);
        QVERIFY(engine.started);
        const std::vector<float> added = Envelope();
        QCOMPARE(added, ExpectedEnvelope(200));

        // From tick 576 (0.6 s): 0.1 s of silence, 0.1 s unedited, 0.3 s at 1.5.
        constexpr int kStart = 576;
        // 96 ticks are 0.1 s at 120 BPM. The three parts make 96 + 96 + 288 = 480 values, ticks
        // 576..1055.
        QList<float> new_values(96, 0.0f);
        new_values += QList<float>(96, CurveContainer::kNotEdited);
        new_values += QList<float>(288, 1.5f);
        // Cut to the same start and length as the new values: 144 ticks at 0.5, the rest unedited.
        // Undo writes these back, so a shorter list would leave part of the stroke standing.
        const QList<float> old_values = first->GetCurve(kCurveVolume).mid(kStart, new_values.size());
        stack->push(new CurveEditCommand(state, first, kStart, kCurveVolume, old_values, new_values,
                                         nullptr));
        const std::vector<float> stroke = Envelope();
        QCOMPARE(stroke, ExpectedEnvelope(200));
        QCOMPARE(stroke[55], 0.5f);   // 0.55 s: tick 528, before the stroke
        QCOMPARE(stroke[65], 0.0f);   // 0.65 s: tick 624, drawn silence
        QCOMPARE(stroke[70], 1.0f);   // 0.7 s: tick 672, was 0.5, now unedited
        QCOMPARE(stroke[90], 1.5f);   // 0.9 s: tick 864
        QCOMPARE(stroke[110], 1.0f);  // 1.1 s: tick 1056, after the stroke
        stack->undo();
        QCOMPARE(Envelope(), added);
        stack->redo();
        QCOMPARE(Envelope(), stroke);
    }

    void itemSelectionAndWarnings_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("warning");
        QTest::newRow("length") << 0 << QStringLiteral("不支持的长度");
        QTest::newRow("outside") << 1 << QStringLiteral("置于分片范围外");
        QTest::newRow("overlap") << 2 << QStringLiteral("存在交叠");
        QTest::newRow("key") << 3 << QStringLiteral("不支持的音高");
        // Statuses 4 and 5 both give no warning, so an empty text does not mean that the note was
        // accepted.
        QTest::newRow("untested") << 4 << QString();
        QTest::newRow("ok") << 5 << QString();
    }

    void itemSelectionAndWarnings() {
        QFETCH(int, status);
        QFETCH(QString, warning);
        state->SwitchPattern(track, first);
        SingNoteItem* item = ItemOf(2);
        item->setSelected(true);
        // Selecting the item also marks the model's note, and deselecting clears the mark. The
        // higher z value puts a selected note above those it overlaps.
        QVERIFY(first->GetNote(2)->IsSelected());
        QCOMPARE(item->zValue(), 1.0);
        item->setSelected(false);
        QVERIFY(!first->GetNote(2)->IsSelected());
        QCOMPARE(item->zValue(), 0.0);

        first->GetNote(2)->SetStatus(status);
        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        // Sent straight to the item, so the test does not depend on where the mouse is. The status
        // is set beforehand, and the text lasts only until the leave event.
        view->scene()->sendEvent(item, &enter);
        QCOMPARE(item->Warning(), warning);
        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        view->scene()->sendEvent(item, &leave);
        QVERIFY(item->Warning().isEmpty());
    }
    // A lyric shows from a body 18 pixels wide; the note's bounds then cover
    // it, so that a repaint of the text's area repaints it.
    void lyricShowsOnWideNotes() {
        state->SwitchPattern(track, first);
        SingNoteItem* item = ItemOf(1);  // 240 ticks
        // At factor 1 the note is 240 × 0.05 = 12 pixels wide, so these factors make it 17.5 and
        // then 18.5 pixels, one on each side of the limit.
        view->SetScaleX(17.5 / 12.0);
        // The text item may not exist yet or may exist hidden; both count as not shown.
        QVERIFY(!item->LyricText() || !item->LyricText()->isVisible());
        QVERIFY(!item->PronunciationText());
        view->SetScaleX(18.5 / 12.0);
        TextEditItem* lyric = item->LyricText();
        QVERIFY(lyric && lyric->isVisible());
        QCOMPARE(lyric->Text(), QStringLiteral("你"));
        QVERIFY(item->boundingRect().contains(lyric->mapRectToParent(lyric->boundingRect())));
        // The shape stays the bare body while the bounds grow, so a click on the text beyond the
        // body does not hit the note.
        QCOMPARE(item->shape().boundingRect(), item->BodyRect());
        const QRectF with_lyric = item->boundingRect();

        item->SetPronunciationVisible(true);
        TextEditItem* pronunciation = item->PronunciationText();
        QVERIFY(pronunciation && pronunciation->isVisible());
        QCOMPARE(pronunciation->Text(), QStringLiteral("la"));
        QVERIFY(item->boundingRect().contains(pronunciation->mapRectToParent(pronunciation->boundingRect())));
        item->SetPronunciationVisible(false);
        QVERIFY(!pronunciation->isVisible());
        QCOMPARE(item->boundingRect(), with_lyric);
        // The hidden text lies outside the bounds again, which also shows that the containment
        // check above needed the bounds to grow.
        QVERIFY(!item->boundingRect().contains(pronunciation->mapRectToParent(pronunciation->boundingRect())));
    }

    void refusedNotesAndOuterKeysLookFainter() {
        state->SwitchPattern(track, first);
        view->SetScaleX(4.0);
        first->GetNote(0)->SetStatus(5);
        first->GetNote(2)->SetStatus(2);
        // Setting a status on the model note does not redraw by itself here; the items are told to
        // update before pixels are read.
        state->UpdateAllNoteItems();
        // Pixels: a note's status shows only as its bar's colour.
        const auto pixel_at = [this](int tick, double pitch) {
            const QImage image = view->viewport()->grab().toImage();
            const QPoint p = view->mapFromScene(QPointF(state->GetXAxis()->TickToSceneX(tick),
                                                        state->GetYAxis()->PitchToY(pitch)));
            return QColor(image.pixel(p));
        };
        // Right of the lyric, in the middle of each bar's row.
        view->AlignPitchToY(72.0, 0);
        QCoreApplication::processEvents();
        // Tick 920 is 8 pixels inside the bar's right end at 0.2 pixels per tick, and 60.5 is the
        // middle of key 60's row. The refused note is read likewise at tick 1400.
        const QColor accepted = pixel_at(first->GetNote(0)->EndTick() - 40, 60.5);
        const QColor refused = pixel_at(first->GetNote(2)->EndTick() - 40, 67.5);
        QVERIFY2(accepted.red() > refused.red() + 60,
                 qPrintable(QString("%1 %2").arg(accepted.name(), refused.name())));

        // The white-key rows on each side of a band's edge (95 | 96 and
        // 23 | 24), inside the pattern and clear of notes.
        view->AlignPitchToY(100.0, 0);
        QCoreApplication::processEvents();
        // Tick 1780 lies after the last note's end, 1440, and before the pattern's end, 1920, so
        // the pixel is plain row background.
        QVERIFY(pixel_at(1780, 96.5).lightness() < pixel_at(1780, 95.5).lightness());
        // Two white keys beyond the edge have the same colour: the outer band is one step darker
        // and does not fade further with distance.
        QCOMPARE(pixel_at(1780, 98.5), pixel_at(1780, 96.5));
        view->AlignPitchToY(30.0, 0);
        QCoreApplication::processEvents();
        QVERIFY(pixel_at(1780, 23.5).lightness() < pixel_at(1780, 24.5).lightness());
        QCOMPARE(pixel_at(1780, 19.5), pixel_at(1780, 23.5));
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPianoState)
#include "test_piano_state.moc"
