// The song lanes of the track view over a shown TrackArea with the band
// open: the lanes' layout per set of shown lanes, hit testing, the position
// read-out, and for each lane (tempo, time signature, key) the gestures
// made with the mouse on the viewport: drags (snapping, whole bars, the
// protected first mark, no mark landing on another), the delete menu, the
// value editors (the dialog seams and the menus, and the editor's own
// dialogs behind the seams), double-click and header adds at the play
// position. Each change is one undo step whose round trip
// through the saved bytes is exact. Playback and a rendering pass keep the
// lanes from editing.
#include <QApplication>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioControl.h"
#include "models/module/TopBarModuleService.h"
#include "models/module/TrackModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/common/StyleConstants.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/create/InstallTrackNumberDialogs.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/BeatAreaOp.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/ControlAreaOp.h"
#include "view/track/TempoAreaOp.h"
#include "view/track/TrackArea.h"
#include "view/track/ToneAreaOp.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/undo/GestureHost.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
// Every lane holds three marks: at tick 0, at bar 2 (tick 3840) and at bar
// 4 (tick 6720: bars 2 and 3 are in 3/4).
constexpr int kSecondTick = 3840;
constexpr int kThirdTick = 6720;
// A short hold of a popup that should not come.
constexpr int kNoMenuMs = 300;

enum Lane { kTempo, kBeat, kTone };

struct LaneTexts {
    QString occupied;
    QString first_mark;
    QString delete_action;
    QString word;
};

LaneTexts TextsOf(int lane) {
    switch (lane) {
        case kTempo:
            return {"相同位置已存在曲速", "无法操作起始位置曲速", "删除曲速", "编辑速度"};
        case kBeat:
            return {"相同位置已存在拍号", "无法操作起始位置拍号", "删除拍号", "编辑拍号"};
        default:
            return {"相同位置已存在调号", "无法操作起始位置调号", "删除调号", "编辑调号"};
    }
}

}  // namespace

class TestSongLanes : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir;

    ModelProvider* Settings() const { return ModelProvider::GetInstance(); }

    std::shared_ptr<Work> MarkedWork() const {
        auto blank = test::MakeBlankWork(96000);
        blank->AddTempo(kSecondTick, 150.0f);
        blank->AddTempo(kThirdTick, 90.0f);
        blank->AddBeat(2, 3, 4);
        blank->AddBeat(4, 4, 4);
        blank->AddTone(2, QStringLiteral("G大调"));
        blank->AddTone(4, QStringLiteral("F大调"));
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"));
        return blank;
    }

    // Opens the band as its header button does: the setting, the tracks
    // top, the signal; then paints it.
    void OpenBand() {
        Settings()->SetValue("preferences", kControlAreaOpenKey, true);
        state->GetYAxis()->SetTracksTop(ControlAreaHeight(false));
        emit state->SnOpenControlArea(true);
        Repaint();
    }
    void Repaint() {
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }

    ControlAreaOp* Band() const { return scene->GetLanes(); }
    MarkLaneOp* LaneOp(int lane) const {
        if (lane == kTempo) {
            return Band()->TempoLane();
        }
        if (lane == kBeat) {
            return Band()->BeatLane();
        }
        return Band()->ToneLane();
    }
    int Count(int lane) const {
        return lane == kTempo ? work->GetTempoCount() : lane == kBeat ? work->GetBeatCount() : work->GetToneCount();
    }
    // The stored position of a mark: a tick, or a bar.
    int Key(int lane, int index) const {
        return lane == kTempo ? work->GetTempo(index)->GetTick()
               : lane == kBeat ? work->GetBeat(index)->GetBar()
                               : work->GetTone(index)->GetBar();
    }
    QString Value(int lane, int index) const {
        if (lane == kTempo) {
            return QString::number(work->GetTempo(index)->GetBpm(), 'g', 6);
        }
        if (lane == kBeat) {
            const auto beat = work->GetBeat(index);
            return QStringLiteral("%1/%2").arg(beat->GetNumerator()).arg(beat->GetDenominator());
        }
        return work->GetTone(index)->GetKey();
    }
    QStringList Values(int lane) const {
        QStringList values;
        for (int i = 0; i < Count(lane); ++i) {
            values << Value(lane, i);
        }
        return values;
    }
    // The key a tick gives in a lane when dragged or added there.
    int KeyAt(int lane, int tick) const {
        return lane == kTempo ? state->GetXAxis()->SnapTick(tick) : work->TickToBar(tick);
    }

    // Viewport point `dx` pixels right of a tick, in the middle of a lane.
    QPoint At(int lane, int tick, double dx = 0.0, double dy = 16.0) const {
        return view->mapFromScene(QPointF(state->GetXAxis()->TickToSceneX(tick) + dx, LaneOp(lane)->LaneTop() + dy));
    }
    // Ticks between two viewport points, as a drag measures them.
    int TicksBetween(QPoint from, QPoint to) const {
        const ScaledXAxis* axis = state->GetXAxis();
        return axis->SceneXToTick(view->mapToScene(to).x()) - axis->SceneXToTick(view->mapToScene(from).x());
    }

    // Points at `at` (the hit state follows), presses there.
    void PressAt(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        test::Hover(view->viewport(), at);
        QTest::mousePress(view->viewport(), button, Qt::NoModifier, at);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        PressAt(at, button);
        QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, at);
    }
    // A move with the left button held, as the window system delivers it
    // (the application's keyboard modifiers follow the event's).
    void MoveHeld(QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         modifiers, QPointingDevice::primaryPointingDevice());
        QSpontaneKeyEvent::setSpontaneous(&move);
        qApp->notify(view->viewport(), &move);
    }
    // A left drag from `from` to `to` with the pointer first resting on
    // `from`; `before_release` runs with the button still held.
    void DragMark(QPoint from, QPoint to, const std::function<void()>& before_release = {},
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        test::Hover(view->viewport(), from);
        QTest::mousePress(view->viewport(), Qt::LeftButton, modifiers, from);
        MoveHeld(from + (to - from) / 2, modifiers);
        MoveHeld(to, modifiers);
        if (before_release) {
            before_release();
        }
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, to);
        test::Hover(view->viewport(), to);  // the modifiers let go
    }
    Qt::CursorShape Cursor() const { return view->viewport()->cursor().shape(); }

    // The open work saved and opened again; null when the file is refused.
    std::shared_ptr<Work> Reopened() const {
        const ProjectFileManager files;
        const QByteArray saved = files.SerializeProject(work, QStringLiteral("lanes.vynp3"));
        WorksParseError error(-1);
        const std::shared_ptr<Work> reopened = files.LoadProjectData(saved, QStringLiteral("lanes.vynp3"), &error);
        return error.GetCode() == 0 ? reopened : nullptr;
    }
    // The view's window active again, as the window system makes it once a
    // popup menu has gone (the offscreen platform does not).
    bool Reactivate() const {
        QApplication::setActiveWindow(view->window());
        return QTest::qWaitForWindowActive(view->window());
    }
    // The lanes' dialogs answer 133 and 7/16, each counted in `asked`.
    void AnswerDialogs(int* asked) {
        state->seams.ask_tempo = [asked] {
            ++*asked;
            return std::optional<double>(133.0);
        };
        state->seams.ask_time_signature = [asked] {
            ++*asked;
            return std::optional<std::pair<int, int>>(std::make_pair(7, 16));
        };
    }
    // The lane's header button.
    QPushButton* AddButton(int lane) const {
        const char* rows[] = {"vynoa__TempoArea", "vynoa__BeatArea", "vynoa__ToneArea"};
        for (QWidget* row : area->findChildren<QWidget*>(QString::fromLatin1(rows[lane]))) {
            if (auto* button = row->findChild<QPushButton*>(QStringLiteral("add_btn"))) {
                return button;
            }
        }
        return nullptr;
    }
    // The lane's header add: a mark at the play position.
    void AddAtPlayPosition(int lane) {
        if (lane == kTempo) {
            emit state->SnInsertTempo();
        } else if (lane == kBeat) {
            emit state->SnInsertBeat();
        } else {
            emit state->SnInsertTone();
        }
    }

    // One pushed step named after the lane's values, whose undo gives back
    // `before` and whose redo `after`.
    void CheckOneStep(int lane, const QByteArray& before) {
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), TextsOf(lane).word + "(" + Values(lane).join(",") + ")");
        const QByteArray after = Bytes();
        QVERIFY(after != before);
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    static void AddLaneRows() {
        QTest::addColumn<int>("lane");
        QTest::newRow("tempo") << int(kTempo);
        QTest::newRow("time signature") << int(kBeat);
        QTest::newRow("key") << int(kTone);
    }

protected:
    void tidyUp() override {
        CloseTrackRig();
        for (const char* key : {kControlAreaOpenKey, kTempoLaneKey, kBeatLaneKey, kToneLaneKey}) {
            Settings()->SetValue("preferences", key, key != kControlAreaOpenKey);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(settings_dir.isValid());
        ModelProvider::GetInstance()->Init({test::SettingsIn(settings_dir.path())});
        StartTrackCase();
    }

    void init() {
        // The band button starts checked, as after a click.
        Settings()->SetValue("preferences", kControlAreaOpenKey, true);
        OpenTrackRig(kAreaSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(OpenTrackWork(MarkedWork()));
        OpenBand();
        test::ClearToasts();
    }

    // ---- Layout and hits ----
    void layoutStacksShownLanes_data() {
        QTest::addColumn<bool>("tempo");
        QTest::addColumn<bool>("beat");
        QTest::addColumn<bool>("tone");
        QTest::addColumn<QList<int>>("tops");  // tempo, time signature, key
        QTest::newRow("all") << true << true << true << QList<int>{2, 34, 66};
        QTest::newRow("no tempo") << false << true << true << QList<int>{2, 2, 34};
        QTest::newRow("no time signature") << true << false << true << QList<int>{2, 34, 34};
        QTest::newRow("key only") << false << false << true << QList<int>{2, 2, 2};
        QTest::newRow("tempo only") << true << false << false << QList<int>{2, 34, 34};
    }
    void layoutStacksShownLanes() {
        QFETCH(bool, tempo);
        QFETCH(bool, beat);
        QFETCH(bool, tone);
        QFETCH(QList<int>, tops);
        Settings()->SetValue("preferences", kTempoLaneKey, tempo);
        Settings()->SetValue("preferences", kBeatLaneKey, beat);
        Settings()->SetValue("preferences", kToneLaneKey, tone);
        emit state->SnControlAreaTypeChanged();
        for (int lane : {kTempo, kBeat, kTone}) {
            QCOMPARE(LaneOp(lane)->LaneTop(), tops[lane]);
            QCOMPARE(LaneOp(lane)->LaneBottom(), tops[lane] + kLaneHeight);
        }
        // Shown lanes follow the pointer over their marks' text; hidden ones
        // are given no event.
        state->GetYAxis()->SetTracksTop(ControlAreaHeight(false));
        Repaint();
        const QList<bool> shown{tempo, beat, tone};
        for (int lane : {kTempo, kBeat, kTone}) {
            test::Hover(view->viewport(), At(lane, kSecondTick, 30.0));
            QCOMPARE(LaneOp(lane)->HitKindNow() == ControlOp::kHitText, bool(shown[lane]));
        }
        // Closed, the band paints nothing and takes no press.
        Settings()->SetValue("preferences", kControlAreaOpenKey, false);
        emit state->SnOpenControlArea(false);
        QVERIFY(!Band()->IsOpen());
    }

    void hitTest_data() {
        QTest::addColumn<int>("tick");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::newRow("segment before the text") << kSecondTick << 10.0 << 16.0 << int(ControlOp::kHitSegment) << 1;
        QTest::newRow("text zone start") << kSecondTick << 15.5 << 16.0 << int(ControlOp::kHitText) << 1;
        QTest::newRow("text zone end") << kSecondTick << 49.5 << 16.0 << int(ControlOp::kHitText) << 1;
        QTest::newRow("segment after the text") << kSecondTick << 50.5 << 16.0 << int(ControlOp::kHitSegment) << 1;
        QTest::newRow("lane top") << kSecondTick << 80.0 << 0.0 << int(ControlOp::kHitSegment) << 1;
        QTest::newRow("below the lane") << kSecondTick << 80.0 << 32.5 << int(ControlOp::kHitNone) << -1;
        // A mark 10 pixels after the third: the third's segment is narrow,
        // its text zone reaches on; where the zones overlap the earlier wins.
        QTest::newRow("narrow segment's zone") << kThirdTick << 20.0 << 16.0 << int(ControlOp::kHitText) << 2;
        QTest::newRow("earlier mark wins") << kThirdTick << 30.0 << 16.0 << int(ControlOp::kHitText) << 2;
        QTest::newRow("later mark's zone") << kThirdTick + 200 << 45.0 << 16.0 << int(ControlOp::kHitText) << 3;
        QTest::newRow("behind the song") << 96000 << 100.0 << 16.0 << int(ControlOp::kHitNone) << -1;
    }
    void hitTest() {
        QFETCH(int, tick);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(int, kind);
        QFETCH(int, index);
        QVERIFY(work->AddTempo(kThirdTick + 200, 100.0f));  // 10 pixels after the third mark
        Repaint();
        MarkLaneOp* lane = LaneOp(kTempo);
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseMove);
        event.setScenePos(QPointF(state->GetXAxis()->TickToSceneX(tick) + dx, lane->LaneTop() + dy));
        lane->HitTest(&event);
        QCOMPARE(lane->HitKindNow(), kind);
        QCOMPARE(lane->HitIndex(), index);
    }

    void positionText_data() {
        QTest::addColumn<bool>("three_four_from_bar_2");
        QTest::addColumn<int>("tick");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << false << 0 << "00:00:000\n1 | 0";
        QTest::newRow("tick 24") << false << 24 << "00:00:025\n1 | 0";
        QTest::newRow("tick 1440") << false << 1440 << "00:01:500\n1 | 3";
        QTest::newRow("minutes within the hour") << false << 3601 * 960 + 480 << "00:01:500\n1801 | 3";
        QTest::newRow("3/4 from bar 2, its start") << true << 3840 << "00:04:000\n3 | 0";
        QTest::newRow("3/4 from bar 2, a bar on") << true << 5760 << "00:06:000\n4 | 1";
    }
    void positionText() {
        QFETCH(bool, three_four_from_bar_2);
        QFETCH(int, tick);
        QFETCH(QString, text);
        // 120 BPM throughout.
        work->ClearTempos();
        QVERIFY(work->AddTempo(0, 120.0f));
        work->ClearBeats();
        QVERIFY(work->AddBeat(0, 4, 4));
        if (three_four_from_bar_2) {
            QVERIFY(work->AddBeat(2, 3, 4));
        }
        QCOMPARE(ControlOp::PositionText(tick), text);
    }

    // ---- Gestures, for each lane ----

    // A drag moves the mark to the key its end gives: the grid in the tempo
    // lane (not with Ctrl held nor with the work's snap off), whole bars in
    // the others. One step, an exact round trip.
    void dragMovesTheMark_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("snap");
        for (int lane : {kTempo, kBeat, kTone}) {
            QTest::addRow("lane %d", lane) << lane << false << true;
        }
        QTest::newRow("tempo, Ctrl held") << int(kTempo) << true << true;
        QTest::newRow("tempo, snap off") << int(kTempo) << false << false;
    }
    void dragMovesTheMark() {
        QFETCH(int, lane);
        QFETCH(bool, ctrl);
        QFETCH(bool, snap);
        work->SetOpenAdsorb(snap);
        const QByteArray before = Bytes();
        const QPoint from = At(lane, kSecondTick, 8.0);
        const QPoint to = from + QPoint(117, 0);
        // Off the beat grid (480 ticks from the bar at the mark), within the
        // next bar (bars 2 and 3 are in 3/4).
        const int raw = kSecondTick + TicksBetween(from, to);
        QVERIFY((raw - kSecondTick) % 480 != 0);
        const bool snaps = snap && !ctrl;
        const int expected =
            lane == kTempo ? (snaps ? raw - (raw - kSecondTick) % 480 : raw) : work->TickToBar(raw);
        if (lane != kTempo) {
            QCOMPARE(expected, 3);
        }
        DragMark(
            from, to,
            [&] {
                QCOMPARE(state->GetXAxis()->IsSnapping(), snaps);
                QCOMPARE(Cursor(), Qt::SizeHorCursor);
                QCOMPARE(LaneOp(lane)->DragTarget(), expected);
            },
            ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(Key(lane, 1), expected);
        QCOMPARE(Cursor(), Qt::ArrowCursor);
        CheckOneStep(lane, before);
    }

    // A click without movement, a drag back to its start: nothing pushed,
    // nothing changed.
    void clickOrDragBackPushesNothing_data() { AddLaneRows(); }
    void clickOrDragBackPushesNothing() {
        QFETCH(int, lane);
        const QByteArray before = Bytes();
        const QPoint at = At(lane, kSecondTick, 8.0);
        Click(at);
        PressAt(at);
        MoveHeld(at + QPoint(150, 0));
        MoveHeld(at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
    }

    // A drag whose release the band does not forward (playback started
    // meanwhile) leaves nothing behind: no step, and the next press drags
    // its own mark, not the one pressed before.
    void unforwardedReleaseLeavesNothingBehind() {
        const QByteArray before = Bytes();
        const QPoint from = At(kTempo, kSecondTick, 8.0);
        PressAt(from);
        MoveHeld(from + QPoint(60, 0));
        AudioControl::GetInstance()->SetPlayState(true);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
        AudioControl::GetInstance()->SetPlayState(false);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        const QPoint third = At(kTempo, kThirdTick, 8.0);
        DragMark(third, third + QPoint(117, 0));
        QCOMPARE(Key(kTempo, 1), kSecondTick);
        QVERIFY(Key(kTempo, 2) > kThirdTick);
        CheckOneStep(kTempo, before);
    }

    // The view closed while a mark is dragged (the release never came):
    // the drag ends while the view is whole, the work as before the press.
    void closingTheViewMidDragRestores() {
        const QByteArray before = Bytes();
        const QPoint from = At(kTempo, kSecondTick, 8.0);
        PressAt(from);
        MoveHeld(from + QPoint(60, 0));
        QVERIFY(state->Gestures()->IsRunning());
        const std::shared_ptr<Work> open = work;
        CloseTrackRig();
        QCOMPARE(test::PositionOrderedBytes(open), before);
    }

    // The first mark: a drag shows the forbidden cursor and changes
    // nothing, a right release gives the lane's toast and no menu.
    void firstMarkIsProtected_data() { AddLaneRows(); }
    void firstMarkIsProtected() {
        QFETCH(int, lane);
        const QByteArray before = Bytes();
        const QPoint at = At(lane, 0, 8.0);
        DragMark(at, at + QPoint(150, 0), [&] { QCOMPARE(Cursor(), Qt::ForbiddenCursor); });
        QCOMPARE(Key(lane, 0), 0);
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(QString()), kNoMenuMs, "QMenu");
        Click(at, Qt::RightButton);
        QCOMPARE(test::ShownToast(), TextsOf(lane).first_mark);
        QVERIFY(!menu.WaitAnswered(kNoMenuMs));
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
    }

    // A mark never lands on another, nor on or before the first: the
    // forbidden cursor, and nothing at release.
    void dropOnAnotherMarkIsRefused_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<int>("target_tick");
        for (int lane : {kTempo, kBeat, kTone}) {
            QTest::addRow("lane %d on the third mark", lane) << lane << kThirdTick;
            QTest::addRow("lane %d on the first mark", lane) << lane << 0;
        }
    }
    void dropOnAnotherMarkIsRefused() {
        QFETCH(int, lane);
        QFETCH(int, target_tick);
        const QByteArray before = Bytes();
        const QPoint from = At(lane, kSecondTick, 8.0);
        const QPoint to = At(lane, target_tick, 8.0);
        DragMark(from, to, [&] {
            QCOMPARE(Cursor(), Qt::ForbiddenCursor);
            QCOMPARE(LaneOp(lane)->DragTarget(), -1);
        });
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        QCOMPARE(Count(lane), 3);
    }

    // The delete menu removes the mark as one step; a right release where
    // no segment lies opens none.
    void deleteThroughTheMenu_data() { AddLaneRows(); }
    void deleteThroughTheMenu() {
        QFETCH(int, lane);
        const QByteArray before = Bytes();
        {
            test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(TextsOf(lane).delete_action), test::kViewWaitMs,
                                     "QMenu");
            Click(At(lane, kSecondTick, 8.0), Qt::RightButton);
            QVERIFY(menu.Answered());
            QCOMPARE(menu.Entries(), QStringList{TextsOf(lane).delete_action});
        }
        QCOMPARE(Count(lane), 2);
        QCOMPARE(Key(lane, 1), lane == kTempo ? kThirdTick : 4);
        CheckOneStep(lane, before);

        // Behind the end of the song no segment lies.
        work->SetDuration(12000);
        Repaint();
        test::ModalAnswerer none(test::ModalAnswerer::ChooseEntry(QString()), kNoMenuMs, "QMenu");
        Click(At(lane, work->GetDuration(), 60.0), Qt::RightButton);
        QVERIFY(!none.WaitAnswered(kNoMenuMs));
        QCOMPARE(stack->count(), 1);
    }

    // A click on a mark's value text opens the lane's editor: the tempo
    // and time-signature seams, the preset and the key menus. A cancelled
    // editor pushes nothing.
    void valueEditors_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<QString>("entry");  // of the lane's menu; none for the tempo
        QTest::addColumn<QString>("value");
        QTest::newRow("tempo dialog") << int(kTempo) << QString() << "133";
        QTest::newRow("preset") << int(kBeat) << "6/8" << "6/8";
        QTest::newRow("custom signature") << int(kBeat) << "自定义" << "7/16";
        QTest::newRow("key") << int(kTone) << "D小调" << "D小调";
    }
    void valueEditors() {
        QFETCH(int, lane);
        QFETCH(QString, entry);
        QFETCH(QString, value);
        const QByteArray before = Bytes();
        const QPoint text = At(lane, kSecondTick, 30.0);
        // Cancelled first.
        {
            test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(QString()), kNoMenuMs, "QMenu");
            Click(text);
            QCOMPARE(menu.WaitAnswered(kNoMenuMs), lane != kTempo);
        }
        QCOMPARE(stack->count(), 0);

        int asked = 0;
        AnswerDialogs(&asked);
        {
            test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
            Click(text);
            if (lane != kTempo) {
                QVERIFY(menu.Answered());
            }
        }
        QCOMPARE(asked, entry.isEmpty() || entry == "自定义" ? 1 : 0);
        QCOMPARE(Value(lane, 1), value);
        CheckOneStep(lane, before);
    }

    void editorDialogs_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("typed");  // into the dialog's fields, in order
        QTest::addColumn<QString>("end");        // the button that ends the dialog; "": Return in the last field
        QTest::addColumn<QString>("value");      // the second mark's value afterwards
        QTest::newRow("tempo confirmed")
            << int(kTempo) << "vynoa::BPMSettingDialog" << QStringList{"96.5"} << "post_bt" << "96.5";
        QTest::newRow("tempo typed over, Return")
            << int(kTempo) << "vynoa::BPMSettingDialog" << QStringList{"90"} << "" << "90";
        QTest::newRow("tempo cancelled") << int(kTempo) << "vynoa::BPMSettingDialog" << QStringList{"96.5"}
                                         << "cancel_bt" << "150";
        QTest::newRow("custom signature confirmed")
            << int(kBeat) << "vynoa::TimeSignatureSettingDialog" << QStringList{"7", "8"} << "post_bt" << "7/8";
        QTest::newRow("custom signature, Return")
            << int(kBeat) << "vynoa::TimeSignatureSettingDialog" << QStringList{"7", "8"} << "" << "7/8";
        QTest::newRow("custom signature closed")
            << int(kBeat) << "vynoa::TimeSignatureSettingDialog" << QStringList{"7", "8"} << "close_bt" << "3/4";
    }
    // With the editor's dialogs installed, as the editor window does: the
    // tempo mark's value entry and the time-signature menu's "自定义" run
    // the dialog without a parent; what it confirms (its "确认", or Return
    // in a field) becomes the mark's value in one step, a cancel changes
    // nothing. The dialog opens in its first field, the value selected:
    // typing replaces it.
    void editorDialogs() {
        QFETCH(int, lane);
        QFETCH(QString, dialog);
        QFETCH(QStringList, typed);
        QFETCH(QString, end);
        QFETCH(QString, value);
        InstallTrackNumberDialogs(state);
        const QByteArray before = Bytes();

        bool parentless = false;
        test::ModalAnswerer answer(
            [&](QWidget* modal) {
                parentless = modal->parentWidget() == nullptr;
                QApplication::setActiveWindow(modal);
                QVERIFY(QTest::qWaitForWindowActive(modal));
                const QList<QLineEdit*> fields = modal->findChildren<QLineEdit*>();
                QCOMPARE(fields.size(), typed.size());
                for (int i = 0; i < typed.size(); ++i) {
                    // The first field has the focus, its value selected;
                    // Tab goes on to the next, its value selected too.
                    QTRY_VERIFY(fields[i]->hasFocus());
                    QCOMPARE(fields[i]->selectedText(), fields[i]->text());
                    test::TypeText(fields[i], typed[i]);
                    if (i + 1 < typed.size()) {
                        QTest::keyClick(fields[i], Qt::Key_Tab);
                    } else if (end.isEmpty()) {
                        QTest::keyClick(fields[i], Qt::Key_Return);
                        QVERIFY(!modal->isVisible());
                        return;
                    }
                }
                QTest::mouseClick(modal->findChild<QPushButton*>(end), Qt::LeftButton);
            },
            test::kViewWaitMs, qPrintable(dialog));
        {
            test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(QStringLiteral("自定义")), test::kViewWaitMs,
                                     "QMenu");
            Click(At(lane, kSecondTick, 30.0));
            QCOMPARE(menu.Answered(), lane == kBeat);
        }
        QVERIFY(answer.Answered());
        QVERIFY(parentless);
        QCOMPARE(Value(lane, 1), value);
        if (end.isEmpty() || end == QLatin1String("post_bt")) {
            CheckOneStep(lane, before);
        } else {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
        }
    }

    // A preset's text: the numerator clamped to 1..32, an unsupported
    // denominator replaced by 4, each with a toast; one step either way.
    void presetTextIsMadeValid_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("toast");
        QTest::newRow("supported") << "2/2" << "2/2" << QString();
        QTest::newRow("numerator above 32") << "40/8" << "32/8" << "数字调节范围为：1~32";
        QTest::newRow("numerator below 1") << "0/4" << "1/4" << "数字调节范围为：1~32";
        QTest::newRow("denominator 3") << "5/3" << "5/4" << "只支持1、2、4、8、16哦~";
    }
    void presetTextIsMadeValid() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, toast);
        const QByteArray before = Bytes();
        Band()->BeatLane()->SelectBeat(1, text);
        QCOMPARE(Value(kBeat, 1), value);
        QCOMPARE(test::ShownToast(), toast);
        if (!toast.isEmpty()) {
            QCOMPARE(test::ShownToastKind(), int(VnToast::kInfo));
        }
        CheckOneStep(kBeat, before);
    }

    // A double-click in a lane and each header add signal add a mark of
    // the settings' value at the play position (snapped, or its bar); on
    // an occupied position the lane's toast and nothing pushed.
    void addAtThePlayPosition_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<bool>("double_click");
        for (int lane : {kTempo, kBeat, kTone}) {
            QTest::addRow("lane %d, double-click", lane) << lane << true;
            QTest::addRow("lane %d, add signal", lane) << lane << false;
        }
    }
    void addAtThePlayPosition() {
        QFETCH(int, lane);
        QFETCH(bool, double_click);
        Settings()->SetValue("preferences", "preferences_bpm", 140.0);
        Settings()->SetValue("preferences", "preferences_beat_x", 5);
        Settings()->SetValue("preferences", "preferences_beat_y", 8);
        Settings()->SetValue("preferences", "preferences_tone", QStringLiteral("E小调"));
        const QByteArray before = Bytes();
        const int play_tick = 9650;
        AudioControl::GetInstance()->SeekByTick(play_tick);
        // A double-click's first click moves the play position to 2400 (a
        // click on empty space of the view seeks).
        const int key = KeyAt(lane, double_click ? 2400 : AudioControl::GetInstance()->play_pos_tick());
        const auto add = [&] {
            if (double_click) {
                test::DoubleClick(view->viewport(), At(lane, 2400));
            } else if (lane == kTempo) {
                emit state->SnInsertTempo();
            } else if (lane == kBeat) {
                emit state->SnInsertBeat();
            } else {
                emit state->SnInsertTone();
            }
        };
        add();
        QCOMPARE(Count(lane), 4);
        const int index = double_click ? 1 : 3;
        QCOMPARE(Key(lane, index), key);
        const QStringList values{"140", "5/8", "E小调"};
        QCOMPARE(Value(lane, index), values.at(lane));
        CheckOneStep(lane, before);

        if (!double_click) {
            return;  // the header button edits the mark there (below)
        }
        add();
        QCOMPARE(test::ShownToast(), TextsOf(lane).occupied);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(Count(lane), 4);
    }

    // The lane's header button ("+", Return once Tab has reached it) where
    // a mark stands at the play position opens that mark's value editor:
    // what it gives becomes the mark's value in one step, and no mark is
    // added; where none stands it adds one.
    void headerButtonEditsTheMarkAtThePlayPosition_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<QString>("entry");  // of the lane's menu; none for the tempo
        QTest::addColumn<QString>("value");
        QTest::newRow("tempo") << int(kTempo) << QString() << "133";
        QTest::newRow("time signature, preset") << int(kBeat) << "6/8" << "6/8";
        QTest::newRow("time signature, custom") << int(kBeat) << "自定义" << "7/16";
        QTest::newRow("key") << int(kTone) << "D小调" << "D小调";
    }
    void headerButtonEditsTheMarkAtThePlayPosition() {
        QFETCH(int, lane);
        QFETCH(QString, entry);
        QFETCH(QString, value);
        int asked = 0;
        AnswerDialogs(&asked);
        QPushButton* button = AddButton(lane);
        QVERIFY(button);
        const QByteArray before = Bytes();
        AudioControl::GetInstance()->SeekByTick(kSecondTick);
        {
            test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Return);
            QCOMPARE(menu.Answered(), lane != kTempo);
        }
        QCOMPARE(asked, entry.isEmpty() || entry == "自定义" ? 1 : 0);
        QCOMPARE(Count(lane), 3);
        QCOMPARE(Value(lane, 1), value);
        CheckOneStep(lane, before);
        QCOMPARE(test::ShownToast(), QString());

        // Between marks: an add.
        QVERIFY(Reactivate());
        QVERIFY(button->hasFocus());
        AudioControl::GetInstance()->SeekByTick(kThirdTick + 2 * 1920);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(Count(lane), 4);
        QCOMPARE(stack->count(), 2);
    }

    // Tab in the track view walks the marks of the shown lanes (tempo,
    // time signature, key, each in order), the mark reached framed in the
    // keyboard's colour; Return opens its value editor, whose answer is one
    // step. Past the last mark Tab leaves the view; Backtab into the view
    // starts at the last mark, and back from the first mark is the view
    // itself.
    void tabWalksTheMarksAndReturnEdits_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value");
        QTest::newRow("tempo") << int(kTempo) << QString() << "133";
        QTest::newRow("time signature") << int(kBeat) << "自定义" << "7/16";
        QTest::newRow("key") << int(kTone) << "D小调" << "D小调";
    }
    void tabWalksTheMarksAndReturnEdits() {
        QFETCH(int, lane);
        QFETCH(QString, entry);
        QFETCH(QString, value);
        int asked = 0;
        AnswerDialogs(&asked);
        const QByteArray before = Bytes();
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
        // Three marks a lane: the second mark of `lane` is Tab 3 x lane + 2.
        for (int tab = 0; tab < 3 * lane + 2; ++tab) {
            QTest::keyClick(view, Qt::Key_Tab);
            QVERIFY(view->hasFocus());
        }
        QCOMPARE(LaneOp(lane)->FocusedMark(), 1);
        for (int other : {kTempo, kBeat, kTone}) {
            if (other != lane) {
                QCOMPARE(LaneOp(other)->FocusedMark(), -1);
            }
        }
        // The frame round the mark's value (the look is the behaviour).
        Repaint();
        const QImage look = view->viewport()->grab().toImage();
        const QRect zone = view->mapFromScene(LaneOp(lane)->MarkZone(1)).boundingRect();
        int framed = 0;
        for (int x = zone.left(); x <= zone.right(); ++x) {
            framed += look.pixelColor(x, zone.top() + 1) == kKeyboardFocusColour ? 1 : 0;
        }
        QVERIFY2(framed >= 8, qPrintable(QString::number(framed)));
        {
            test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
            QTest::keyClick(view, Qt::Key_Return);
            QCOMPARE(menu.Answered(), lane != kTempo);
        }
        QCOMPARE(asked, lane == kTone ? 0 : 1);
        QCOMPARE(Value(lane, 1), value);
        CheckOneStep(lane, before);
        // The window system gives the window back once the menu is gone:
        // the mark still has the keyboard's focus.
        QVERIFY(Reactivate());
        QVERIFY(view->hasFocus());
        QCOMPARE(LaneOp(lane)->FocusedMark(), 1);

        // On past the last mark: the focus leaves the view.
        for (int tab = 3 * lane + 2; tab < 9 && view->hasFocus(); ++tab) {
            QTest::keyClick(view, Qt::Key_Tab);
        }
        QCOMPARE(LaneOp(kTone)->FocusedMark(), 2);
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(!view->hasFocus());
        QCOMPARE(Band()->FocusedLane(), nullptr);
        // Back in: the last mark; back from the first: the view itself.
        view->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(LaneOp(kTone)->FocusedMark(), 2);
        for (int tab = 0; tab < 8; ++tab) {
            QTest::keyClick(view, Qt::Key_Backtab);
        }
        QCOMPARE(LaneOp(kTempo)->FocusedMark(), 0);
        QTest::keyClick(view, Qt::Key_Backtab);
        QVERIFY(view->hasFocus());
        QCOMPARE(Band()->FocusedLane(), nullptr);
    }

    // The mark Tab reaches is scrolled wholly into sight, its value and
    // the frame round it, also at the song's very end (the scene reaches
    // past it for that); Backtab back to a mark far left of the view shows
    // that one whole too. The view zoomed in, shown at the song's start.
    void tabShowsEachMarkWhole_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<bool>("at_end");  // the fourth mark at the song's end, else mid-song
        QTest::newRow("tempo at the song's end") << int(kTempo) << true;
        QTest::newRow("time signature in the last bar") << int(kBeat) << true;
        QTest::newRow("key in the last bar") << int(kTone) << true;
        QTest::newRow("tempo past the view") << int(kTempo) << false;
        QTest::newRow("key past the view") << int(kTone) << false;
    }
    void tabShowsEachMarkWhole() {
        QFETCH(int, lane);
        QFETCH(bool, at_end);
        const int end = work->GetDuration();
        const int tick = at_end ? end : end / 2;
        if (lane == kTempo) {
            QVERIFY(work->AddTempo(tick, 96.5f));
        } else if (lane == kBeat) {
            QVERIFY(work->AddBeat(work->TickToBar(tick), 7, 8));
        } else {
            QVERIFY(work->AddTone(work->TickToBar(tick), QStringLiteral("F♯大调")));
        }
        view->SetScaleX(4.0);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
        Repaint();
        const QRect viewport = view->viewport()->rect();
        // The frame shows whole where the mark stands: its left and right
        // edges in the keyboard's colour, inside the viewport.
        const auto shown_whole = [&](int index) {
            Repaint();
            const QRect zone = view->mapFromScene(LaneOp(lane)->MarkZone(index)).boundingRect();
            if (!viewport.contains(zone)) {
                qWarning().noquote() << "mark" << index << "at" << zone << "of" << viewport;
                return false;
            }
            const QImage look = view->viewport()->grab().toImage();
            const int middle = zone.center().y();
            const auto framed_near = [&](int x) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (look.pixelColor(x + dx, middle) == kKeyboardFocusColour) {
                        return true;
                    }
                }
                return false;
            };
            return framed_near(zone.left() + 1) && framed_near(zone.right() - 1);
        };
        view->setFocus(Qt::TabFocusReason);
        for (int tab = 0; tab < 3 * lane + 4; ++tab) {
            QTest::keyClick(view, Qt::Key_Tab);
        }
        QCOMPARE(LaneOp(lane)->FocusedMark(), 3);
        QVERIFY(shown_whole(3));
        // Back to the third mark, bar 4: far left of the view now.
        QTest::keyClick(view, Qt::Key_Backtab);
        QCOMPARE(LaneOp(lane)->FocusedMark(), 2);
        QVERIFY(shown_whole(2));
    }

    // A mark added with the lane header's "+" shows whole, its value too,
    // where the user sees it added: at the song's very end, the play head
    // brought to the view's right edge as a typed position is, and mid-song
    // with the view scrolled away from it.
    void addedMarkShowsWhole_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<bool>("at_end");  // else mid-song, the view at the song's start
        QTest::newRow("tempo at the song's end") << int(kTempo) << true;
        QTest::newRow("time signature at the song's end") << int(kBeat) << true;
        QTest::newRow("key at the song's end") << int(kTone) << true;
        QTest::newRow("tempo past the view") << int(kTempo) << false;
    }
    void addedMarkShowsWhole() {
        QFETCH(int, lane);
        QFETCH(bool, at_end);
        view->SetScaleX(4.0);
        QScrollBar* bar = view->horizontalScrollBar();
        bar->setValue(bar->minimum());
        const int end = work->GetDuration();
        AudioControl::GetInstance()->SeekByTick(at_end ? end : end / 2);
        if (at_end) {
            emit TopBarModuleService::GetInstance()->SnPlayPositionTyped();
        }
        Repaint();
        QPushButton* button = AddButton(lane);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(Count(lane), 4);
        Repaint();
        const QRect zone = view->mapFromScene(LaneOp(lane)->MarkZone(3)).boundingRect();
        QVERIFY2(view->viewport()->rect().contains(zone),
                 qPrintable(QStringLiteral("mark at %1..%2 of %3")
                                .arg(zone.left())
                                .arg(zone.right())
                                .arg(view->viewport()->width())));
        AudioControl::GetInstance()->Seek(0.0);
    }

    // A position typed into the top bar is brought into view (the play
    // head kShownMargin clear of the edge it was past); one in view stays
    // where it is.
    void typedPositionIsBroughtIntoView_data() {
        QTest::addColumn<double>("share");  // of the song
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("the song's end") << 1.0 << true;
        QTest::newRow("its middle") << 0.5 << true;
        QTest::newRow("in view") << 0.0 << false;
    }
    void typedPositionIsBroughtIntoView() {
        QFETCH(double, share);
        QFETCH(bool, scrolls);
        view->SetScaleX(4.0);
        QScrollBar* bar = view->horizontalScrollBar();
        bar->setValue(bar->minimum());
        const int before = bar->value();
        AudioControl::GetInstance()->SeekByTick(static_cast<int>(work->GetDuration() * share));
        emit TopBarModuleService::GetInstance()->SnPlayPositionTyped();
        QCOMPARE(bar->value() != before, scrolls);
        const double x = view->SceneXToViewX(
            state->GetXAxis()->TimeToSceneX(AudioControl::GetInstance()->play_pos()));
        QVERIFY2(x >= 0.0 && x < view->viewport()->width(), qPrintable(QString::number(x)));
        if (scrolls) {
            QVERIFY(std::abs(x - (view->viewport()->width() - VNGraphicsWidget::kShownMargin)) <= 1.0);
        }
        AudioControl::GetInstance()->Seek(0.0);
    }

    // A mark added at the play position takes the settings' value, or the
    // default where the settings hold one no work may hold; either way the
    // work saves and opens again with it.
    void addTakesUsableSettings_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<QVariant>("bpm");
        QTest::addColumn<int>("beat_x");
        QTest::addColumn<int>("beat_y");
        QTest::addColumn<QString>("value");
        QTest::newRow("tempo 30") << int(kTempo) << QVariant(30.0) << 4 << 4 << "30";
        QTest::newRow("tempo 400") << int(kTempo) << QVariant(400.0) << 4 << 4 << "400";
        QTest::newRow("tempo 29.9: the default") << int(kTempo) << QVariant(29.9) << 4 << 4 << "120";
        QTest::newRow("tempo 1000: the default") << int(kTempo) << QVariant(1000.0) << 4 << 4 << "120";
        QTest::newRow("tempo nan: the default") << int(kTempo) << QVariant("nan") << 4 << 4 << "120";
        QTest::newRow("32/16") << int(kBeat) << QVariant(120.0) << 32 << 16 << "32/16";
        QTest::newRow("1/1") << int(kBeat) << QVariant(120.0) << 1 << 1 << "1/1";
        QTest::newRow("33/3: the default") << int(kBeat) << QVariant(120.0) << 33 << 3 << "4/4";
        QTest::newRow("0/32: the default") << int(kBeat) << QVariant(120.0) << 0 << 32 << "4/4";
    }
    void addTakesUsableSettings() {
        QFETCH(int, lane);
        QFETCH(QVariant, bpm);
        QFETCH(int, beat_x);
        QFETCH(int, beat_y);
        QFETCH(QString, value);
        Settings()->SetValue("preferences", "preferences_bpm", bpm);
        Settings()->SetValue("preferences", "preferences_beat_x", beat_x);
        Settings()->SetValue("preferences", "preferences_beat_y", beat_y);
        AudioControl::GetInstance()->SeekByTick(9650);
        AddAtPlayPosition(lane);
        QCOMPARE(Count(lane), 4);
        QCOMPARE(Value(lane, 3), value);
        QCOMPARE(stack->count(), 1);
        const std::shared_ptr<Work> reopened = Reopened();
        QVERIFY(reopened);
        QCOMPARE(reopened->GetTempoCount(), work->GetTempoCount());
        QCOMPARE(reopened->GetBeatCount(), work->GetBeatCount());
    }

    // An add that would pass what a project file holds is refused with a
    // toast naming the limit, nothing pushed: a time signature or key past
    // the last bar, a tempo mark past the most tempo marks. At the limit it
    // is added, and the work saves and opens again.
    void addPastTheLimitsIsRefused_data() { AddLaneRows(); }
    void addPastTheLimitsIsRefused() {
        QFETCH(int, lane);
        const int last_bar = WorkLimits::kMaxBar;
        work->SetDuration(work->BarToTick(last_bar + 2));
        int at_limit = work->BarToTick(last_bar);
        const int past_limit = work->BarToTick(last_bar + 1);
        QString toast = QStringLiteral("无法完成此操作：拍号和调号只能放在第1~10001小节");
        if (lane == kTempo) {
            // One mark short of the most: the add at the limit fills it.
            QList<std::shared_ptr<Tempo>> tempos;
            for (int i = work->GetTempoCount(); i < WorkLimits::kMaxTempoMarks - 1; ++i) {
                tempos << std::make_shared<Tempo>(kThirdTick + 480 * (i + 1), 120.0f);
            }
            work->AddTempos(tempos);
            at_limit = past_limit - 4800;
            toast = QStringLiteral("无法完成此操作：曲速数量超出工程可容纳的上限（10000个）");
        }
        const int before_count = Count(lane);
        AudioControl::GetInstance()->SeekByTick(at_limit);
        AddAtPlayPosition(lane);
        QCOMPARE(Count(lane), before_count + 1);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(test::ShownToast(), QString());
        const QByteArray at_limit_bytes = Bytes();

        AudioControl::GetInstance()->SeekByTick(past_limit);
        AddAtPlayPosition(lane);
        QCOMPARE(test::ShownToast(), toast);
        QCOMPARE(Count(lane), before_count + 1);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(Bytes(), at_limit_bytes);
        const std::shared_ptr<Work> reopened = Reopened();
        QVERIFY(reopened);
        QCOMPARE(reopened->GetTempoCount(), work->GetTempoCount());
        QCOMPARE(reopened->GetBeatCount(), work->GetBeatCount());
        QCOMPARE(reopened->GetToneCount(), work->GetToneCount());
    }

    // While playing, presses in the band do nothing; the add signals still
    // add. During a rendering pass they do not either.
    void playbackAndPassKeepTheLanes() {
        const QByteArray before = Bytes();
        AudioControl::GetInstance()->SetPlayState(true);
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(TextsOf(kTempo).delete_action), kNoMenuMs, "QMenu");
        const QPoint from = At(kTempo, kSecondTick, 8.0);
        DragMark(from, from + QPoint(100, 0));
        Click(from, Qt::RightButton);
        test::DoubleClick(view->viewport(), from);
        QVERIFY(!menu.WaitAnswered(kNoMenuMs));
        QCOMPARE(Bytes(), before);
        QCOMPARE(stack->count(), 0);
        AudioControl::GetInstance()->SeekByTick(12000);
        emit state->SnInsertTone();
        QCOMPARE(work->GetToneCount(), 4);
        QCOMPARE(stack->count(), 1);
        AudioControl::GetInstance()->SetPlayState(false);

        test::StartRenderingPass();
        AudioControl::GetInstance()->SeekByTick(15000);
        emit state->SnInsertTempo();
        emit state->SnInsertBeat();
        QCOMPARE(work->GetTempoCount(), 3);
        QCOMPARE(work->GetBeatCount(), 3);
        QCOMPARE(stack->count(), 1);
        test::EndRenderingPass();
        emit state->SnInsertTempo();
        QCOMPARE(work->GetTempoCount(), 4);
    }

    // The menu bar's lanes entry clicks the band button: the band closes.
    void lanesEntryTogglesTheBand() {
        emit TrackModuleService::GetInstance()->SnRefreshControlAreaTrack();
        QVERIFY(!Settings()->GetBoolValue("preferences", kControlAreaOpenKey, true));
        QVERIFY(!Band()->IsOpen());
    }

    // One grab: segments and labels where the marks are, the bubble while
    // a mark is dragged. Pixels: the lanes are only painted.
    void paintsSegmentsAndTheDragBubble() {
        // A lane pixel differs from the pixel of the empty rows below it,
        // which show the same background and grid.
        const int rows_y = view->mapFromScene(QPointF(0.0, state->GetYAxis()->tracks_top() + 60.0)).y();
        const auto lit = [&](const QImage& shot, QPoint at) { return shot.pixel(at) != shot.pixel(at.x(), rows_y); };
        const auto white_in = [](const QImage& shot, QRect rect) {
            int count = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    count += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
                }
            }
            return count;
        };
        const QPoint from = At(kTempo, kSecondTick, 8.0);
        const QPoint to = from + QPoint(200, 0);
        PressAt(from);
        MoveHeld(from + QPoint(100, 0));
        MoveHeld(to);
        const int target = LaneOp(kTempo)->DragTarget();
        QVERIFY(target > kSecondTick);
        const QImage shot = view->viewport()->grab().toImage();
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);

        for (int lane : {kTempo, kBeat, kTone}) {
            // The segment's fill and its mark line; a label in the text zone.
            QVERIFY(lit(shot, At(lane, kSecondTick, 5.0)));
            QVERIFY(lit(shot, At(lane, kSecondTick, 0.0)));
            QVERIFY(white_in(shot, QRect(At(lane, kSecondTick, 16.0, 8.0), At(lane, kSecondTick, 40.0, 24.0))) > 10);
        }
        // The bubble below the tempo lane, at the target.
        const QPoint bubble = At(kTempo, target, 0.0, kLaneHeight + 8.0);
        QCOMPARE(QColor(shot.pixel(bubble)), QColor(0xFF, 0xD4, 0xA9));
        // No bubble without a drag.
        Repaint();
        const QImage after = view->viewport()->grab().toImage();
        QVERIFY(QColor(after.pixel(bubble)) != QColor(0xFF, 0xD4, 0xA9));
    }
};

QTEST_MAIN(TestSongLanes)
#include "test_song_lanes.moc"
