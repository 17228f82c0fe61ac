// The track view over a shown TrackArea and a fixture work: opening a work,
// tracks and patterns as undo steps (exact round trips through the saved
// bytes), the track limit, the two selections (tracks held by identity),
// dropped project files, the song's growth, the zoom grips, the rendering
// reply, painting and the empty-row menu. The audio engine runs on the null
// device, so the bridge writes real engine ids.
#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUndoStack>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/module/CreateModuleService.h"
#include "models/module/PianoModuleService.h"
#include "models/module/TrackModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/support/FixtureWork.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/TrackTestBase.h"
#include "view/support/ViewPlace.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/ControlOp.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/TrackChangedCmd.h"
#include "view/undo/command/TrackVolumeCommand.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"

using namespace vynoa;

namespace {

// Used twice: initTestCase registers the singer under this name, and the empty-singer row of
// newSingerTrackFromTheMenu expects a new track to carry it.
const QString kDefaultSingerName = QStringLiteral("默认歌手");
// The sizes in keepsItsPlaceAcrossSizes that go "and back" return to 1200 by 600, so change them
// together with this.
const QSize kAreaSize(1200, 600);

}  // namespace

// init() opens the shown rig without a work, so each test calls OpenWork with the number of tracks
// it needs before it touches the work, its items or the view. Steps are counted on the undo stack
// from zero, and fixtures that must not count as steps are changed directly on the work.
class TestTrackView : public test::TrackTestBase {
    Q_OBJECT

private:
    // Opens a work with `tracks` singing tracks: the first has patterns at
    // 0 and 3840, the third one at 7680 (when there are three or more).
    bool OpenWork(int tracks) {
        // Long enough that zoom 1 is above the whole-song factor.
        auto blank = test::MakeBlankWork(96000);
        // Row 1 and the rows from 3 on get no pattern. The tests that click, double-click or open
        // the menu on empty row space rely on this.
        for (int i = 0; i < tracks; ++i) {
            QList<QPair<int, int>> patterns;
            if (i == 0) {
                patterns = {{0, 1920}, {3840, 1920}};
            } else if (i == 2) {
                patterns = {{7680, 1920}};
            }
            // Even rows get #EC8E59, so row 0 has the warm colour that the painting test looks for
            // in the pixels.
            test::AddSingTrack(*blank, i % 2 ? QStringLiteral("#5995EC") : QStringLiteral("#EC8E59"), patterns);
        }
        // The result is handed back rather than checked here, because a QVERIFY in a helper would
        // return from the helper alone; callers wrap the call in their own QVERIFY.
        return OpenTrackWork(blank);
    }

private slots:
    // Runs once before all tests. The singer registered here is what lets a new track without a
    // requested singer find a name.
    void initTestCase() {
        StartTrackCase();
        auto singer = std::make_shared<AISinger>();
        // The id has to be the default one: newSingerTrackFromTheMenu expects it on the new track
        // in both of its rows.
        singer->SetId(SingerCenter::kDefaultSingerId);
        singer->SetName(kDefaultSingerName);
        SingerCenter::GetInstance()->UpdateCollectSinger(singer);
    }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the steps or selection of the one before.
    void init() { OpenTrackRig(kAreaSize); }

    // ---- Opening ----

    void openingAWorkBuildsOneItemPerPatternAndOpensTheFirst() {
        // Both spies are made before the work is opened, since a spy records just what is emitted
        // after its construction.
        QSignalSpy switched(PianoModuleService::GetInstance(), &PianoModuleService::SwitchPattern);
        QSignalSpy state_changed(AudioControl::GetInstance(), &AudioControl::StateChanged);
        QVERIFY(OpenWork(3));
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            // The cast goes to the pattern-holding base type, so the loop reads patterns without
            // asking which kind of track it has.
            for (const auto& pattern : std::dynamic_pointer_cast<PatternTrack>(work->GetTrack(row))->GetPatterns()) {
                BasePatternItem* item = state->GetPatternItem(pattern);
                QVERIFY(item);
                QCOMPARE(item->scene(), scene);
                // An item's position is its top left corner: x from the pattern's start tick, y
                // from the top of its track's row.
                QCOMPARE(item->pos(), QPointF(state->GetXAxis()->TickToSceneX(pattern->GetRealPos()),
                                              state->GetYAxis()->IndexToY(row)));
            }
        }
        // Polled with the event loop running, because the signal need not have arrived by the time
        // OpenWork returns.
        QTRY_VERIFY_WITH_TIMEOUT(state_changed.count() >= 1, test::kViewWaitMs);
        // Checked first, as last() on an empty list is not allowed.
        QVERIFY(!switched.isEmpty());
        QCOMPARE(switched.last().at(0).value<std::shared_ptr<SingTrack>>(), work->GetTrack(0));
        QCOMPARE(switched.last().at(1).value<std::shared_ptr<SingPattern>>(), PatternOf(0, 0));
        QVERIFY(state->GetPatternItem(PatternOf(0, 0))->isSelected());

        // Zoomed and scrolled away, a newly opened work starts at 1 and tick 0.
        view->SetScaleX(4.0);
        view->ScrollTickToViewX(9600, 0);
        // Proves the view really moved away; otherwise the checks for scale 1 and tick 0 after the
        // next opening would pass without any reset.
        QVERIFY(state->GetXAxis()->ViewXToTick(0) > 0);
        QVERIFY(OpenWork(3));
        QCOMPARE(state->GetXAxis()->scale_factor(), 1.0);
        QCOMPARE(state->GetXAxis()->ViewXToTick(0), 0);

        // A first track of audio: nothing selected, nothing opened.
        test::InsertAudioTrack(*work, 0, 960, 1920);
        // Drops the signals of the two openings, so the loop at the end sees just what the sync
        // sends.
        switched.clear();
        // The audio track was put straight into the work, so the scene has to be told to build its
        // items anew.
        area->SyncAllTrackToScene();
        // Two patterns on the first singing track, one on the third and the audio pattern make 4.
        QCOMPARE(state->GetPatternItems().size(), 4);
        QVERIFY(scene->selectedItems().isEmpty());
        // At most the old selection's items going: the piano roll empties.
        for (const QList<QVariant>& args : std::as_const(switched)) {
            // The loop may run zero times, which also passes; what is ruled out is a signal that
            // carries a pattern.
            QVERIFY(!args.at(1).value<std::shared_ptr<SingPattern>>());
        }
    }

    // ---- Tracks ----

    void newSingerTrackFromTheMenu_data() {
        QTest::addColumn<QString>("singer");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty singer") << QString() << kDefaultSingerName;
        // An id nobody registered: the track still gets the default singer's id, but the name
        // differs from the row above.
        QTest::newRow("unknown singer") << QStringLiteral("no-such-singer") << QStringLiteral("未命名");
    }

    // Follows one new track through push, undo and redo, comparing the saved bytes at each stage
    // with those taken before and after the push.
    void newSingerTrackFromTheMenu() {
        QFETCH(QString, singer);
        QFETCH(QString, name);
        QVERIFY(OpenWork(2));
        const QByteArray before = Bytes();
        QSignalSpy added(state, &TrackState::AddSingerToList);
        // Emits the menu's signal by hand, so no menu has to be opened. The checks follow at once,
        // so the handler must have finished when emit returns.
        emit TrackModuleService::GetInstance()->SnCreateNewSingerTrackByMenu(singer);

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("添加轨道"));
        QCOMPARE(work->GetTrackCount(), 3);
        auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(2));
        QVERIFY(track);
        QCOMPARE(track->GetAiSingerId(), SingerCenter::kDefaultSingerId);
        // The expected colour is asked of the palette instead of written out, so a changed palette
        // does not break the test.
        QCOMPARE(track->GetColor(), TrackColorPalette::Instance()->GetColor(-1));
        QCOMPARE(track->GetName(), name);
        QCOMPARE(track->GetPatternCount(), 1);
        const std::shared_ptr<Pattern> pattern = track->GetPattern(0);
        QCOMPARE(pattern->GetRealPos(), 0);
        // 21120 ticks is eleven times the 1920 ticks of a fixture pattern. The double-click test
        // expects the same length.
        QCOMPARE(pattern->GetRealDur(), 21120);
        QCOMPARE(pattern->GetPlayDur(), 21120);
        QVERIFY(state->GetPatternItem(pattern));
        QVERIFY(track->GetAudioTrackId() >= 0);
        QCOMPARE(added.count(), 1);
        // The signal carries the new track's row: 2, as it was appended after rows 0 and 1.
        QCOMPARE(added.first().at(0).toInt(), 2);
        // Taken before the undo, so that the redo can be held against the exact state the first
        // push left.
        const QByteArray after = Bytes();

        stack->undo();
        QCOMPARE(Bytes(), before);
        QVERIFY(!state->GetPatternItem(pattern));
        stack->redo();
        QCOMPARE(Bytes(), after);
        // Redo must put back the same object, not an equal copy; comparing shared pointers
        // compares the addresses.
        QCOMPARE(work->GetTrack(2), track);
        QVERIFY(state->GetPatternItem(pattern));
        // Asked again after the redo, because undo took the track out and its return must leave it
        // with a valid engine id.
        QVERIFY(track->GetAudioTrackId() >= 0);
    }

    // Starts one below the limit: 29 tracks plus one make 30, which is allowed. The next singing
    // track, asked for by signal, and the next audio track, asked for by call, must both be
    // refused without a step.
    void theThirtyFirstTrackIsRefused() {
        QVERIFY(OpenWork(29));
        // Clears toasts left from earlier, so the text read at the end belongs to the refusals
        // here.
        test::ClearToasts();
        QVERIFY(area->AddNewSingTrack(QString()));
        QCOMPARE(work->GetTrackCount(), 30);
        QCOMPARE(stack->count(), 1);
        emit TrackModuleService::GetInstance()->SnCreateNewSingerTrackByMenu();
        QVERIFY(!area->AddNewAudioTrack());
        QCOMPARE(work->GetTrackCount(), 30);
        QCOMPARE(stack->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), QStringLiteral("达到轨道上限，无法继续添加"), test::kViewWaitMs);
    }

    // The audio counterpart of the menu test: a fixed name and colour, no content yet, but already
    // an engine id.
    void newAudioTrack() {
        QVERIFY(OpenWork(1));
        const QByteArray before = Bytes();
        emit TrackModuleService::GetInstance()->SnCreateNewAudioTrackByMenu();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("添加轨道"));
        auto track = std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(1));
        QVERIFY(track);
        QCOMPARE(track->GetName(), QStringLiteral("音频轨"));
        QCOMPARE(track->GetColor(), QStringLiteral("#575757"));
        QVERIFY(track->IsEmpty());
        QVERIFY(track->GetAudioTrackId() >= 0);
        stack->undo();
        QCOMPARE(work->GetTrackCount(), 1);
        QCOMPARE(Bytes(), before);
    }

    // A new track is one step of its own, also while a rendering pass reads
    // the model (adding a track never waited for the editing gate); a new
    // singing track whose pattern would carry the work past the curve ticks
    // a project file holds is taken back with the limit's toast.
    void aNewTrackIsAStepOfItsOwn_data() {
        // sing picks the kind of track, pass runs the call inside a rendering pass, full fills up
        // the curve ticks first, and a non-empty toast means the track must be refused.
        QTest::addColumn<bool>("sing");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("toast");
        QTest::newRow("singing") << true << false << false << QString();
        QTest::newRow("audio") << false << false << false << QString();
        QTest::newRow("singing during a pass") << true << true << false << QString();
        QTest::newRow("audio during a pass") << false << true << false << QString();
        QTest::newRow("singing past the curve ticks")
            << true << false << true << QStringLiteral("无法完成此操作：歌声分片的总长度超出工程可容纳的上限");
        // An audio track holds no curve.
        QTest::newRow("audio beside the curve ticks") << false << false << true << QString();
    }
    // The order matters: fill the work, take the bytes, clear the toasts, then add the track. With
    // the bytes taken before the filler went in, the undo and refusal checks could not match.
    void aNewTrackIsAStepOfItsOwn() {
        QFETCH(bool, sing);
        QFETCH(bool, pass);
        QFETCH(bool, full);
        QFETCH(QString, toast);
        QVERIFY(OpenWork(2));
        if (full) {
            // Summed in 64 bits and narrowed to int only for the filler's final length.
            qint64 used = 0;
            for (const auto& pattern : work->GetAllSingPatterns()) {
                // Each pattern counts one tick more than its length. The two fixture patterns of
                // 1920 ticks give 2 * 1921 = 3842.
                used += pattern->GetRealDur() + 1;
            }
            // Less room than a new singing pattern's curves take.
            const int room = TrackState::kNewPatternTicks;
            // The filler itself also counts one tick extra, so the total comes to the limit - room
            // + 1 and room - 1 ticks stay free, just too few for a new pattern of room ticks.
            const auto filler = std::make_shared<SingPattern>(48000, int(WorkLimits::kMaxCurveTicks - used - room));
            // Added straight to the track, past the undo stack, so the expected step counts of 0
            // and 1 stay valid. Track 1 has no pattern of its own that it could overlap.
            std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1))->AddPattern(filler);
        }
        const QByteArray before = Bytes();
        test::ClearToasts();
        if (pass) {
            test::StartRenderingPass();
        }
        // True is expected even in the row that runs past the curve ticks, so the return value
        // does not tell whether the track stayed; the checks below do.
        QVERIFY(sing ? state->AddNewSingTrack(QString()) : state->AddNewAudioTrack());
        if (pass) {
            test::EndRenderingPass();
        }
        if (!toast.isEmpty()) {
            // Read without waiting: the toast has to be up by the time the call returns.
            QCOMPARE(test::ShownToast(), toast);
            // The track taken back must leave no step behind, or the user could redo a track that
            // was refused.
            QCOMPARE(stack->count(), 0);
            QCOMPARE(work->GetTrackCount(), 2);
            QCOMPARE(Bytes(), before);
            return;
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("添加轨道"));
        QCOMPARE(work->GetTrackCount(), 3);
        stack->undo();
        QCOMPARE(work->GetTrackCount(), 2);
        QCOMPARE(Bytes(), before);
    }

    void deletingTwoSelectedTracksIsOneStep() {
        QVERIFY(OpenWork(5));
        const QList<std::shared_ptr<Track>> tracks = work->GetTracks();
        const QByteArray before = Bytes();
        // Opening the work selected the first pattern, and selecting a pattern selects its track,
        // so without this track 0 could be deleted too.
        state->ClearSelectedTrackIndexes();
        state->AddSelectedTrackIndex(1);
        state->AddSelectedTrackIndex(3);
        // With focus type 1 the clipboard's Delete acts on the selected tracks;
        // deletingPatternsAndUndoing uses 2 to make it act on the selected patterns.
        VNClipBoard::GetInstance()->set_focus_type(1);
        VNClipBoard::GetInstance()->Delete();

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("删除轨道"));
        // One child per track under a single parent, so one undo brings both back.
        QCOMPARE(stack->command(0)->childCount(), 2);
        // Removing row 1 moves the old row 3 up to row 2. Deleting by the stale numbers 1 and then
        // 3 would take tracks[4] instead of tracks[3], which this comparison would show.
        QCOMPARE(work->GetTracks(), QList<std::shared_ptr<Track>>({tracks[0], tracks[2], tracks[4]}));
        QCOMPARE(state->SelectedTrackCount(), 0);
        stack->undo();
        QCOMPARE(work->GetTracks(), tracks);
        QCOMPARE(Bytes(), before);
        // Track 2's pattern has its item again.
        QVERIFY(state->GetPatternItem(PatternOf(2, 0)));
    }

    // The head column learns of a volume change through SnTrackParamsUpdate, so the command has to
    // send it both when it is done and when it is undone.
    void trackVolumeCommandUpdatesTheHead() {
        QVERIFY(OpenWork(1));
        std::shared_ptr<Track> track = work->GetTrack(0);
        QSignalSpy updated(state, &TrackState::SnTrackParamsUpdate);
        auto* command = new TrackVolumeCommand(state, track);
        // The old volume must be set before the push, as the command needs it for the undo.
        command->SetOldVolume(track->GetVolume());
        command->SetNewVolume(-3.0f);
        // push() takes ownership of the command and runs its redo() right away, which accounts for
        // the first signal.
        stack->push(command);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.last().at(0).value<std::shared_ptr<Track>>(), track);
        stack->undo();
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.last().at(0).value<std::shared_ptr<Track>>(), track);
    }

    // ---- Patterns ----

    void doubleClickAddsAPatternAtTheSnappedTick() {
        QVERIFY(OpenWork(2));
        const QByteArray before = Bytes();
        // Row 1 has no pattern with two tracks, so the double click lands on empty row space.
        const QPoint at = ViewPos(10000, 1);
        // Worked out from the pixel rather than taken as 10000: a pixel covers several ticks, and
        // the result is then snapped. It is read before the double click, while the view still
        // stands as it was.
        const int tick = state->GetXAxis()->SceneXToSnappedTick(view->mapToScene(at).x());
        test::DoubleClick(view->viewport(), at);

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("添加分片"));
        auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1));
        QCOMPARE(track->GetPatternCount(), 1);
        const std::shared_ptr<Pattern> pattern = track->GetPattern(0);
        QCOMPARE(pattern->GetRealPos(), tick);
        QCOMPARE(pattern->GetRealDur(), 21120);
        QVERIFY(state->GetPatternItem(pattern)->isSelected());
        const QByteArray after = Bytes();

        // Clears the changed mark that the first push left, so that the check at the end proves
        // the redo sets it again.
        pattern->TakeDirty();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
        QVERIFY(pattern->IsDirty());
    }

    void deletingPatternsAndUndoing() {
        QVERIFY(OpenWork(3));
        const std::shared_ptr<Pattern> first = PatternOf(0, 0);
        const std::shared_ptr<Pattern> second = PatternOf(0, 1);
        const std::shared_ptr<Pattern> third = PatternOf(2, 0);
        const QByteArray before = Bytes();
        // Opening the work selected the first pattern; starting from nothing makes the selection
        // exactly the two items chosen below, on two different tracks.
        scene->clearSelection();
        state->GetPatternItem(first)->setSelected(true);
        state->GetPatternItem(third)->setSelected(true);
        // Focus type 2 makes Delete act on the selected patterns instead of the tracks they belong
        // to.
        VNClipBoard::GetInstance()->set_focus_type(2);
        VNClipBoard::GetInstance()->Delete();

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("删除分片"));
        // Two patterns on two tracks are still one step, with a child for each.
        QCOMPARE(stack->command(0)->childCount(), 2);
        QVERIFY(!state->GetPatternItem(first) && !state->GetPatternItem(third));
        QCOMPARE(std::dynamic_pointer_cast<PatternTrack>(work->GetTrack(0))->GetPatterns(),
                 QList<std::shared_ptr<Pattern>>({second}));

        // Both marks are cleared while the patterns are out of the work, so the dirty check after
        // the undo cannot pass on an older mark.
        first->TakeDirty();
        third->TakeDirty();
        stack->undo();
        // Back at the end of its track's list, with its item selected.
        QCOMPARE(std::dynamic_pointer_cast<PatternTrack>(work->GetTrack(0))->GetPatterns(),
                 QList<std::shared_ptr<Pattern>>({second, first}));
        QVERIFY(state->GetPatternItem(first)->isSelected());
        QVERIFY(first->IsDirty() && third->IsDirty());
        // In memory the order is now second, first, yet the bytes equal those from before the
        // deletion: the saved form does not depend on the order of the list.
        QCOMPARE(Bytes(), before);
    }

    // A pattern that comes back with its track has to be marked changed, and on each undo rather
    // than just the first, which is why the cycle runs twice.
    void undoneTrackRemovalMarksItsPatternsChanged() {
        QVERIFY(OpenWork(3));
        const std::shared_ptr<Pattern> pattern = PatternOf(2, 0);
        auto* command = new TrackChangedCmd(state, work->GetTrack(2));
        // The row has to be given along with the removal, so that the undo can put the track back
        // in its old place.
        command->SetRemove(true, 2);
        stack->push(command);
        QVERIFY(!state->GetPatternItem(pattern));
        pattern->TakeDirty();
        stack->undo();
        QVERIFY(pattern->IsDirty());
        QVERIFY(state->GetPatternItem(pattern));
        // Cleared once more before the second round, else the mark from the first undo would
        // satisfy the last check.
        pattern->TakeDirty();
        stack->redo();
        stack->undo();
        QVERIFY(pattern->IsDirty());
    }

    // ---- Selection ----

    void pressOnEmptyRowSpaceSelectsTheTrack() {
        QVERIFY(OpenWork(3));
        // Row 1 is empty, so the press hits no item and selects the track alone.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ViewPos(12000, 1));
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({1}));
        QVERIFY(scene->selectedItems().isEmpty());
        // Row 3 lies below the last of the three tracks; a press there belongs to no track and
        // clears the selection.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ViewPos(12000, 3));
        QCOMPARE(state->SelectedTrackCount(), 0);

        // While a rendering pass reads the model, presses do nothing.
        test::StartRenderingPass();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ViewPos(12000, 0));
        QCOMPARE(state->SelectedTrackCount(), 0);
        // Outside a pass this would add a pattern, as the double-click test shows; the step count
        // of 0 below proves it did not.
        test::DoubleClick(view->viewport(), ViewPos(12000, 0));
        test::EndRenderingPass();
        QCOMPARE(stack->count(), 0);
        // The same press now works, so it was the pass that held it back and not the place.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ViewPos(12000, 0));
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({0}));
    }

    void selectingPatternsSelectsTheirTracksAndFollowsInThePiano() {
        QVERIFY(OpenWork(3));
        // The audio track goes in at row 1, which moves the singing track with the pattern at 7680
        // from row 2 to row 3.
        test::InsertAudioTrack(*work, 1, 960, 1920);
        state->SyncAllTrackToScene(false);
        QSignalSpy switched(PianoModuleService::GetInstance(), &PianoModuleService::SwitchPattern);

        BasePatternItem* sing = state->GetPatternItem(PatternOf(3, 0));
        // The click selects the item, the item's track and the pattern in the piano roll, in one
        // go.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(sing));
        QVERIFY(sing->isSelected());
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({3}));
        QVERIFY(!switched.isEmpty());
        QCOMPARE(switched.last().at(1).value<std::shared_ptr<SingPattern>>(), PatternOf(3, 0));
        // The selected item is raised above its neighbours; it must drop back to 0 once the
        // selection moves on.
        QCOMPARE(sing->zValue(), 1.0);

        BasePatternItem* audio = state->GetPatternItem(PatternOf(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(audio));
        QVERIFY(audio->isSelected() && !sing->isSelected());
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({1}));
        // An audio pattern has nothing to edit in the piano roll, so both the track and the
        // pattern are sent as null.
        QVERIFY(!switched.last().at(0).value<std::shared_ptr<SingTrack>>());
        QVERIFY(!switched.last().at(1).value<std::shared_ptr<SingPattern>>());
        QCOMPARE(sing->zValue(), 0.0);
    }

    // Rows 2 and 3 are selected and track 0 is removed above them. The row numbers reported must
    // change with each removal and undo, while the tracks behind them stay the same.
    void selectionFollowsTheTracksNotTheRows() {
        QVERIFY(OpenWork(4));
        const QList<std::shared_ptr<Track>> tracks = work->GetTracks();
        // A change of the item selection would select its tracks instead.
        scene->clearSelection();
        state->ClearSelectedTrackIndexes();
        state->AddSelectedTrackIndex(2);
        state->AddSelectedTrackIndex(3);

        auto* command = new TrackChangedCmd(state, tracks[0]);
        command->SetRemove(true, 0);
        stack->push(command);
        // The selected tracks moved up by one row each, so 2 and 3 become 1 and 2.
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({1, 2}));
        stack->undo();
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({2, 3}));
        stack->redo();
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({1, 2}));
        stack->undo();

        VNClipBoard::GetInstance()->set_focus_type(1);
        VNClipBoard::GetInstance()->Delete();
        // The tracks first selected are the ones deleted. A selection stuck at rows 1 and 2 would
        // have left tracks[0] and tracks[3] instead.
        QCOMPARE(work->GetTracks(), QList<std::shared_ptr<Track>>({tracks[0], tracks[1]}));
    }

    // ---- Scene ----

    void droppedProjectFileOpens_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("accepted");
        // The suffix is written in capitals on purpose: it must be accepted in this form too.
        QTest::newRow("project") << QStringLiteral("song.VYNP3") << true;
        QTest::newRow("unknown") << QStringLiteral("notes.txt") << false;
    }

    void droppedProjectFileOpens() {
        QFETCH(QString, file);
        QFETCH(bool, accepted);
        QVERIFY(OpenWork(1));
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenDropWorks);
        const QString path = fixture->Folder() + QLatin1Char('/') + file;
        // Declared before the events and kept until the end, since drag events only point at their
        // data and do not own it.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = ViewPos(2000, 1);

        // Enter, move and drop are sent in the order of a real drag; the drop kind is set at the
        // enter and must be back at none after the drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        if (!accepted) {
            // A refused enter must leave no drop kind behind, and there is nothing more to send.
            QCOMPARE(scene->GetDropKind(), int(TrackScene::kDropNone));
            return;
        }
        QCOMPARE(scene->GetDropKind(), int(TrackScene::kDropProject));
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().at(0).toString(), path);
        QCOMPARE(scene->GetDropKind(), int(TrackScene::kDropNone));
    }

    void theSongGrowsWhenSomethingPassesItsEnd() {
        QVERIFY(OpenWork(1));
        QSignalSpy expanded(PianoModuleService::GetInstance(), &PianoModuleService::ExpandWorksDurationWhenNeed);
        // Set just short of tick 20000, so that the call below passes the end by 1000 ticks.
        work->SetDuration(19000);
        scene->ExpandWorksDurationWhenNeed(20000);
        // The song grows past the tick asked for, not merely up to it: 25760 is 20000 + 5760, and
        // 5760 is three times 1920.
        QCOMPARE(work->GetDuration(), 25760);
        QCOMPARE(expanded.count(), 1);
        // With the room a song mark at the end shows its value in.
        QCOMPARE(scene->sceneRect().right(), state->GetXAxis()->TickToSceneX(25760) + ControlOp::kRoomPastSongEnd);
        work->SetDuration(20000);
        // The tick now lies exactly on the end, which does not count as passing it: no growth and
        // no second signal.
        scene->ExpandWorksDurationWhenNeed(20000);
        QCOMPARE(work->GetDuration(), 20000);
        QCOMPARE(expanded.count(), 1);
    }

    void gripZoomKeepsTheAnchoredEdge_data() {
        QTest::addColumn<int>("anchor");
        QTest::newRow("left grip") << int(BaseScrollbar::AnchorStart);
        QTest::newRow("right grip") << int(BaseScrollbar::AnchorEnd);
    }

    void gripZoomKeepsTheAnchoredEdge() {
        QFETCH(int, anchor);
        QVERIFY(OpenWork(1));
        view->SetScaleX(4.0);
        view->ScrollTickToViewX(24000, 0);
        auto* bar = qobject_cast<BaseScrollbar*>(view->GetHorScrollBar());
        QVERIFY(bar);
        // The right edge is the last visible pixel, width - 1; x equal to the width would already
        // be outside the viewport.
        const int edge_x = anchor == BaseScrollbar::AnchorStart ? 0 : view->viewport()->width() - 1;
        // The tick under the anchored edge before the zoom, to be compared with the one under the
        // same pixel afterwards.
        const int edge_tick = state->GetXAxis()->SceneXToTick(view->mapToScene(QPoint(edge_x, 0)).x());

        // Begin has to come first, since it names the edge to hold; the scale signal after it
        // carries just the new factor.
        emit bar->userAskChangeScaleBegin(static_cast<BaseScrollbar::UserScaleChangeAnchor>(anchor));
        emit bar->userAskChangeScale(2.0);
        QCOMPARE(state->GetXAxis()->scale_factor(), 2.0);
        const int now = state->GetXAxis()->SceneXToTick(view->mapToScene(QPoint(edge_x, 0)).x());
        // One pixel is 10 ticks at factor 2.
        QVERIFY2(std::abs(now - edge_tick) <= 10, qPrintable(QString("%1 %2").arg(now).arg(edge_tick)));
    }

    // The view keeps its place when the window changes its size: the time at
    // the left edge and the track row at the top, once the size lets it
    // (a window that shows every row for a while has them back afterwards).
    void keepsItsPlaceAcrossSizes_data() {
        // Each row lists the sizes the window goes through in turn; the place is checked after the
        // last one.
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("smaller") << QList<QSize>{{1000, 450}};
        QTest::newRow("narrower only") << QList<QSize>{{800, 600}};
        QTest::newRow("taller than the rows and back") << QList<QSize>{{1200, 1040}, {1200, 600}};
        QTest::newRow("maximised and back") << QList<QSize>{{1920, 1040}, {1200, 600}};
        QTest::newRow("squeezed shut and back") << QList<QSize>{{1200, 40}, {1200, 600}};
    }

    void keepsItsPlaceAcrossSizes() {
        QFETCH(QList<QSize>, sizes);
        // More rows than the first size shows, fewer than the largest.
        QVERIFY(OpenWork(10));
        constexpr int kLeftTick = 24000;
        constexpr int kTopRow = 3;
        TrackScaleYAxis* y_axis = view->GetYAxis();
        // The row at the top edge as a fraction: 3.0 means row 3 is flush with the top, 3.5 that
        // half of it is scrolled away. The lane band's height is taken off first.
        const auto top_row = [&] {
            return (view->ViewYToSceneY(0.0) - y_axis->tracks_top()) / y_axis->TrackHeight();
        };
        // The whole song 1500 pixels wide: the largest size shows all of it.
        view->SetScaleX(1500.0 / (state->GetXAxis()->unit_size() * work->GetDuration()));
        // At this zoom 96000 ticks over 1500 pixels make 64 ticks a pixel, so tick 24000 lies 375
        // pixels into the song.
        view->ScrollTickToViewX(kLeftTick, 0);
        QScrollBar* bar = view->verticalScrollBar();
        // Moves the bar by the distance between row 3's top and the present top edge, whatever the
        // scroll position was.
        bar->setValue(bar->value() + static_cast<int>(y_axis->IndexToY(kTopRow) - view->ViewYToSceneY(0.0)));
        QCOMPARE(top_row(), double(kTopRow));
        // A failing check in here leaves just the lambda; Qt Test still counts the test as failed.
        const auto verify_left_tick = [this] {
            // Within a pixel (64 ticks at this zoom).
            const double left = test::LeftEdgeTick(view);
            QVERIFY2(std::abs(left - kLeftTick) <= test::TicksPerPixel(view) + 1.0, qPrintable(QString::number(left)));
        };
        // Checks the starting place too, so that a later failure can be blamed on the resizing.
        verify_left_tick();
        for (const QSize& size : sizes) {
            area->setFixedSize(size);
            // Waits until each size has really been taken; otherwise the steps could merge and the
            // size in between would never be laid out.
            QTRY_COMPARE_WITH_TIMEOUT(area->size(), size, test::kViewWaitMs);
        }
        verify_left_tick();
        // One pixel, expressed in rows, is the room allowed for rounding.
        QVERIFY2(std::abs(top_row() - kTopRow) <= 1.0 / y_axis->TrackHeight(), qPrintable(QString::number(top_row())));
    }

    void aSingingFragmentRepaintsTheScene() {
        QVERIFY(OpenWork(1));
        // Lets the repaints left from opening the work run out first, so that the spy does not
        // take one of them for the reply's.
        QCoreApplication::processEvents();
        QSignalSpy changed(scene, &QGraphicsScene::changed);
        emit ModelProvider::GetInstance()->SnRepRenderingByWorkRendering(
            WorkRenderingResponseEvent(WorkRenderingResponseEvent::kSingingFragmentDone));
        // The scene reports its changes from the event loop, not inside update(), so the signal
        // has to be waited for.
        QVERIFY(changed.wait(test::kViewWaitMs));
    }

    void theBlockIsPaintedInTheTrackColourAndGreyWhenMuted() {
        QVERIFY(OpenWork(1));
        scene->clearSelection();
        // The second pattern, as the opening selects the first one.
        const std::shared_ptr<Pattern> pattern = PatternOf(0, 1);
        BasePatternItem* item = state->GetPatternItem(pattern);
        // Mid-beat, near the body's bottom: clear of grid lines, name and mark.
        const QPointF spot = item->mapToScene(QPointF(state->GetXAxis()->TickToSceneX(240) - state->GetXAxis()->TickToSceneX(0),
                                                      item->BodyRect().bottom() - 6));
        // The pixel is looked up in viewport coordinates, which match those of the grabbed image.
        const QPoint at = view->mapFromScene(spot);

        // Pixels: a muted pattern shows only as its colour turning grey.
        QImage image = view->viewport()->grab().toImage();
        // Red and blue of #EC8E59 are 236 and 89, 147 apart; at 30 % over a neutral background
        // about 44 remain, well above the 20 asked for.
        QColor colour = image.pixelColor(at);
        // #EC8E59 at 30 % over the dark background: clearly warm.
        QVERIFY2(colour.red() - colour.blue() > 20, qPrintable(colour.name()));

        pattern->SetMute(true);
        // The mute is set on the model directly, past any command, so the item is told to repaint
        // here.
        item->update();
        image = view->viewport()->grab().toImage();
        colour = image.pixelColor(at);
        // Grey has nearly equal channels; a few steps are allowed for a background that is not
        // quite neutral.
        QVERIFY2(std::abs(colour.red() - colour.blue()) < 8, qPrintable(colour.name()));
    }

    void rightReleaseOnEmptySingingRowOpensTheMenu() {
        QVERIFY(OpenWork(2));
        QStringList shown;
        // Stands in for the modal menu: it notes the entries and returns the one to trigger, so
        // the test never blocks on a popup.
        state->seams.run_menu = [&shown](QMenu* menu, QPoint) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    continue;
                }
                shown << action->text();
                if (action->text() == QStringLiteral("新建分片")) {
                    chosen = action;
                }
            }
            return chosen;
        };
        const QPoint at = ViewPos(9990, 1);
        // The plain tick under the pixel, not the snapped one the double-click test uses: a
        // pattern made from the menu starts exactly where the menu was opened.
        const int tick = state->GetXAxis()->SceneXToTick(view->mapToScene(at).x());
        // A click is a press and a release; the menu opens on the release, and its chosen entry
        // has run by the time this returns.
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);

        QCOMPARE(shown, QStringList({QStringLiteral("新建分片"), QStringLiteral("导入MIDI"), QStringLiteral("粘贴")}));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("添加分片"));
        auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1));
        QCOMPARE(track->GetPatternCount(), 1);
        QCOMPARE(track->GetPattern(0)->GetRealPos(), tick);
    }

    void rightPressOnAPatternSelectsItAndItsMenuDeletes() {
        QVERIFY(OpenWork(3));
        const std::shared_ptr<Pattern> kept = PatternOf(0, 0);
        const std::shared_ptr<Pattern> target = PatternOf(2, 0);
        QStringList shown;
        state->seams.run_menu = [&shown](QMenu* menu, QPoint) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // Separators are kept here, unlike in the empty-row test. They have no text and
                // show up as the empty strings in the expected list, which fixes the grouping as
                // well.
                shown << action->text();
                if (action->text() == QStringLiteral("删除")) {
                    chosen = action;
                }
            }
            return chosen;
        };
        // The other pattern starts out selected. If the right press did not move the selection,
        // the menu's delete would take this one too.
        QVERIFY(state->GetPatternItem(kept)->isSelected());
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, ItemCentre(state->GetPatternItem(target)));

        QCOMPARE(shown, QStringList({QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"),
                                     QStringLiteral("克隆"), QStringLiteral("删除"), QStringLiteral("分割"), QString(),
                                     QStringLiteral("静音"), QString(), QStringLiteral("重命名")}));
        // Only the pressed pattern was selected, so only it is deleted.
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("删除分片"));
        QVERIFY(!state->GetPatternItem(target));
        QVERIFY(state->GetPatternItem(kept));
        // The press also gave the track view the clipboard focus, so clipboard actions that follow
        // act on the patterns.
        QCOMPARE(VNClipBoard::GetInstance()->focus_type(), VNClipBoard::FocusType::TrackView);
    }

    void focusSetsTheClipboardFocus() {
        QVERIFY(OpenWork(1));
        area->activateWindow();
        // A widget gets the keyboard focus only in an active window, so setFocus() has to wait for
        // this.
        QVERIFY(QTest::qWaitForWindowActive(area));
        view->setFocus();
        QTRY_COMPARE(VNClipBoard::GetInstance()->focus_type(), VNClipBoard::FocusType::TrackView);
        view->clearFocus();
        QTRY_COMPARE(VNClipBoard::GetInstance()->focus_type(), VNClipBoard::FocusType::None);
    }
};

// Makes a main() with a QApplication that runs the private slots. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTrackView)
#include "test_track_view.moc"
