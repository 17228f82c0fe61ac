// One table of every editing gesture kind against each way a gesture ends,
// driven with real mouse and key events (QTest) on the shown views, offscreen,
// over one fixture work: a track view (patterns, the song lanes, the track
// heads) and a piano roll on the work's first pattern.
//
// A kind is a press, moves and a release on a widget (`Plan`); a new kind is
// a new plan and its rows. The endings:
//
//     release   exactly one step, named as the gesture names it; its undo
//               gives back the saved project bytes
//     escape    Escape mid-gesture: bytes and stack as before the press, and
//               the rest of the press (moves, release) does nothing
//     pass      a rendering pass about to start: as Escape for the gated
//               gestures; the fader's (ungated: the engine applies volume at
//               once, a pass never reads it) goes on to its one step
//     lost      the release never comes: the stack untouched, and the next
//               gesture (`second`) starts clean: exactly one step of its own,
//               whose undo gives back the saved bytes
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/provider/ModelProvider.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/DragGesture.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/FixtureWork.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/ControlAreaOp.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/TempoAreaOp.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/track/VolumeSetWidget.h"
#include "view/undo/GestureHost.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
const QSize kPianoSize(1000, 600);
// The song's second and third tempo marks.
constexpr int kSecondTempo = 3840;
constexpr int kThirdTempo = 7680;

// One gesture of a kind: a press at the first point with the left button,
// moves through the others, the release at the last.
struct Plan {
    QWidget* widget = nullptr;
    QList<QPoint> points;
    // The step's text begins so (the fader and the lanes name values).
    QString text;
    // Ends on a rendering pass about to start.
    bool gated = true;
    // An item's drag: its classification (Armed after the press, `mode`
    // once moved, idle when ended) and its edit copy; the item stands where
    // its model is once the drag is dropped. Empty for the other kinds.
    std::function<int()> drag_mode;
    int mode = 0;
    std::function<bool()> editing;
    std::function<bool()> at_model_place;
};

}  // namespace

class TestGestureTable : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir;
    PianoState* piano_state = nullptr;
    PianoWidget* piano = nullptr;
    std::shared_ptr<SingPattern> pattern;

    // ---- The piano roll, over the work's first pattern ----

    void OpenPiano() {
        piano_state = new PianoState();
        piano = new PianoWidget(piano_state);
        QVERIFY(test::ShowAtSize(piano, kPianoSize));
        const auto sing = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0));
        pattern = std::dynamic_pointer_cast<SingPattern>(sing->GetPatterns().first());
        piano_state->SwitchPattern(sing, pattern);
        // 0.2 pixels per tick, the pattern's start 80 pixels in.
        piano->SetScaleX(4.0);
        piano->ScrollTickToViewX(0, 80);
        piano->AlignPitchToY(62, 300);
    }
    void ClosePiano() {
        delete piano;
        piano = nullptr;
        delete piano_state;
        piano_state = nullptr;
        pattern.reset();
    }
    // The piano viewport's point of pattern tick `tick` (plus `dx` pixels)
    // in the middle of key `key`'s row.
    QPoint PianoAt(double tick, double key, double dx = 0) const {
        return piano->mapFromScene(
            QPointF(piano_state->GetXAxis()->TickToSceneX(static_cast<int>(tick)) + dx,
                    piano_state->GetYAxis()->PitchToY(key + 0.5)));
    }
    int PianoUnit() const { return piano_state->GetXAxis()->SnapUnitAt(0); }

    // ---- The track view ----

    std::shared_ptr<Work> FixtureWork() const {
        auto blank = test::MakeBlankWork(96000);
        blank->AddTempo(kSecondTempo, 150.0f);
        blank->AddTempo(kThirdTempo, 90.0f);
        auto sing = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 3840}, {7680, 1920}});
        auto first = std::dynamic_pointer_cast<SingPattern>(sing->GetPatterns().first());
        first->AddNote(test::MakeLaNote(0, 480, 60, QStringLiteral("啦")));
        first->AddNote(test::MakeLaNote(480, 480, 62, QStringLiteral("你")));
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{3840, 1920}});
        return blank;
    }
    void OpenBand() {
        ModelProvider::GetInstance()->SetValue("preferences", kControlAreaOpenKey, true);
        state->GetYAxis()->SetTracksTop(ControlAreaHeight(false));
        emit state->SnOpenControlArea(true);
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    TempoAreaOp* TempoLane() const { return scene->GetLanes()->TempoLane(); }
    QPoint LaneAt(int tick, double dx) const {
        return view->mapFromScene(
            QPointF(state->GetXAxis()->TickToSceneX(tick) + dx, TempoLane()->LaneTop() + kLaneHeight / 2.0));
    }
    VolumeSetWidget* Fader(int row) const {
        for (SingerHeadItem* head : area->findChildren<SingerHeadItem*>()) {
            if (head->GetTrack() == work->GetTrack(row)) {
                return head->Volume();
            }
        }
        return nullptr;
    }

    // The gesture of `kind`, `second` for the one after a lost release.
    Plan PlanOf(const QString& kind, bool second = false) {
        Plan plan;
        const int u = PianoUnit();
        if (kind.startsWith("note") || kind == "pen note") {
            plan.widget = piano->viewport();
            MenuEditObj::GetInstance()->SetTool(MenuEditObj::kNoteKind, kind == "pen note" ? kToolPen : kToolPointer);
            emit piano_state->SnPianoToolChanged();
        }
        if (kind.startsWith("note")) {
            // The note at 480 (key 62, 480 ticks long): its body a little
            // over one grid step right and a key up, its edges 2 pixels
            // inside them.
            if (kind == "note move") {
                plan.points = {PianoAt(700, 62), PianoAt(700 + 0.7 * u, 63), PianoAt(700 + 1.4 * u, 63)};
                plan.mode = SingNoteItem::Move;
            } else if (kind == "note start") {
                plan.points = {PianoAt(480, 62, 2), PianoAt(480 - 0.3 * u, 62), PianoAt(480 - 0.6 * u, 62)};
                plan.mode = SingNoteItem::ResizeStart;
            } else {
                plan.points = {PianoAt(960, 62, -2), PianoAt(960 + 0.7 * u, 62), PianoAt(960 + 1.4 * u, 62)};
                plan.mode = SingNoteItem::ResizeEnd;
            }
            plan.text = QStringLiteral("音符位置、长度改变");
            const std::shared_ptr<Note> note = pattern->GetNote(1);
            plan.drag_mode = [this, note] { return piano_state->NoteItem(note)->DragMode(); };
            plan.editing = [this, note] { return piano_state->NoteItem(note)->IsEditing(); };
        } else if (kind == "pen note") {
            plan.points = {PianoAt(2000, 64), PianoAt(2500, 64), PianoAt(3000, 64)};
            plan.text = QStringLiteral("添加音符");
        } else if (kind.startsWith("pattern")) {
            // The second track's pattern (3840 to 5760): its body moved
            // left, its head cut right, its tail cut left.
            plan.widget = view->viewport();
            const std::shared_ptr<Pattern> dragged = PatternOf(1, 0);
            QPoint from = ViewPos(4800, 1);
            QPoint by(-60, 0);
            plan.mode = BasePatternItem::Move;
            if (kind == "pattern head") {
                from = ViewPos(3840, 1) + QPoint(1, 0);
                by = QPoint(60, 0);
                plan.mode = BasePatternItem::ResizeStart;
            } else if (kind == "pattern tail") {
                from = ViewPos(5760, 1) - QPoint(1, 0);
                plan.mode = BasePatternItem::ResizeEnd;
            }
            plan.points = {from, from + by / 2, from + by};
            plan.text = QStringLiteral("分片位置、长度改变");
            plan.drag_mode = [this, dragged] { return int(state->GetPatternItem(dragged)->GetDragMode()); };
            plan.editing = [this, dragged] { return state->GetPatternItem(dragged)->IsTempEditing(); };
            plan.at_model_place = [this, dragged] {
                const BasePatternItem* item = state->GetPatternItem(dragged);
                return item->pos().x() == state->GetXAxis()->TickToSceneX(item->GetPlayStart());
            };
        } else if (kind == "lane mark") {
            plan.widget = view->viewport();
            // A tempo mark's segment; after a lost release the next one.
            const QPoint from = LaneAt(second ? kThirdTempo : kSecondTempo, 8.0);
            plan.points = {from, from + QPoint(60, 0), from + QPoint(117, 0)};
            plan.text = QStringLiteral("编辑速度(");
        } else if (kind == "volume fader") {
            VolumeSetWidget* fader = Fader(0);
            plan.widget = fader;
            const int y = fader->height() / 2;
            plan.points = {QPoint(20, y), QPoint(30, y), QPoint(40, y)};
            plan.text = QStringLiteral("设置响度：");
            plan.gated = false;
        }
        return plan;
    }

    static void Press(const Plan& plan) {
        QTest::mousePress(plan.widget, Qt::LeftButton, Qt::NoModifier, plan.points.first());
    }
    static void Move(const Plan& plan) {
        for (qsizetype i = 1; i < plan.points.size(); ++i) {
            QTest::mouseMove(plan.widget, plan.points.at(i));
        }
    }
    static void Release(const Plan& plan) {
        QTest::mouseRelease(plan.widget, Qt::LeftButton, Qt::NoModifier, plan.points.last());
    }
    // No gesture of any view is left running.
    static bool NoneRunning() { return !GestureHost::AbortRunning(true); }

    // An item's drag has ended: idle, its edit copy gone.
    static void CheckIdle(const Plan& plan) {
        if (plan.drag_mode) {
            QCOMPARE(plan.drag_mode(), int(DragGesture::kIdle));
            QVERIFY(!plan.editing());
        }
    }

    // One step named as `plan` says, whose undo gives back `before`.
    void CheckOneStep(const Plan& plan, const QByteArray& before) {
        QCOMPARE(stack->count(), 1);
        QVERIFY2(stack->text(0).startsWith(plan.text), qPrintable(stack->text(0)));
        const QByteArray after = Bytes();
        QVERIFY(after != before);
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

protected:
    void tidyUp() override {
        ClosePiano();
        if (work) {
            for (const std::shared_ptr<Track>& track : work->GetTracks()) {
                AudioBridge::GetInstance()->RemoveTrack(track);
            }
        }
        CloseTrackRig();
        ModelProvider::GetInstance()->SetValue("preferences", kControlAreaOpenKey, false);
    }

private slots:
    void initTestCase() {
        QVERIFY(settings_dir.isValid());
        ModelProvider::GetInstance()->Init({test::SettingsIn(settings_dir.path())});
        StartTrackCase();
    }

    void init() {
        AudioControl::GetInstance()->Seek(0.0);
        ModelProvider::GetInstance()->SetValue("preferences", kControlAreaOpenKey, true);
        OpenTrackRig(kAreaSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(OpenTrackWork(FixtureWork()));
        OpenBand();
        OpenPiano();
    }

    void endings_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ending");
        for (const char* kind : {"note move", "note start", "note end", "pattern move", "pattern head", "pattern tail",
                                 "lane mark", "pen note", "volume fader"}) {
            for (const char* ending : {"release", "escape", "pass", "lost"}) {
                QTest::addRow("%s, %s", kind, ending) << QString::fromLatin1(kind) << QString::fromLatin1(ending);
            }
        }
    }
    void endings() {
        QFETCH(QString, kind);
        QFETCH(QString, ending);
        const Plan plan = PlanOf(kind);
        QVERIFY(plan.widget);
        const QByteArray before = Bytes();
        Press(plan);
        if (plan.drag_mode) {
            QCOMPARE(plan.drag_mode(), int(DragGesture::kArmed));
        }
        Move(plan);
        if (plan.drag_mode) {
            QCOMPARE(plan.drag_mode(), plan.mode);
            QVERIFY(plan.editing());
        }
        if (ending == "release" || (ending == "pass" && !plan.gated)) {
            if (ending == "pass") {
                test::StartRenderingPass();
                test::EndRenderingPass();
            }
            Release(plan);
            QVERIFY(NoneRunning());
            CheckIdle(plan);
            CheckOneStep(plan, before);
            return;
        }
        if (ending == "lost") {
            // The release never comes; nothing is pushed meanwhile.
            QCOMPARE(stack->count(), 0);
            const Plan next = PlanOf(kind, true);
            Press(next);
            Move(next);
            Release(next);
            QVERIFY(NoneRunning());
            CheckIdle(next);
            CheckOneStep(next, before);
            if (kind == "lane mark") {
                // The next press moved its own mark, not the one pressed
                // before.
                QCOMPARE(work->GetTempo(1)->GetTick(), kSecondTempo);
                QVERIFY(work->GetTempo(2)->GetTick() > kThirdTempo);
            }
            return;
        }
        if (ending == "escape") {
            QTest::keyClick(plan.widget->window(), Qt::Key_Escape);
        } else {
            test::StartRenderingPass();
            test::EndRenderingPass();
        }
        QCOMPARE(Bytes(), before);
        QCOMPARE(stack->count(), 0);
        QVERIFY(NoneRunning());
        CheckIdle(plan);
        if (plan.at_model_place) {
            QVERIFY(plan.at_model_place());
        }
        // The rest of the press does nothing.
        QTest::mouseMove(plan.widget, plan.points.last() + QPoint(20, 0));
        if (plan.editing) {
            QVERIFY(!plan.editing());
        }
        Release(plan);
        CheckIdle(plan);
        QCOMPARE(Bytes(), before);
        QCOMPARE(stack->count(), 0);
    }
};

QTEST_MAIN(TestGestureTable)
#include "test_gesture_table.moc"
