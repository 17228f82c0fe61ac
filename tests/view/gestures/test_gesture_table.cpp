// One table of every editing gesture kind against each way a gesture ends,
// driven with real mouse and key events (QTest) on the shown views, offscreen,
// over one fixture work: a track view (patterns, the song lanes, the track
// heads' volume fader, pan knob and reverb level bar), a piano roll on the work's first pattern (note drags, the pen note,
// the pitch line's pen and eraser, a vibrato handle, an anchor drag) and a
// parameter panel's canvas over the piano roll's time axis (its pen and
// fader).
//
// A kind is a press, moves and a release on a widget (`Plan`); a new kind is
// a new plan and its rows. What a gesture may change (`Snapshot`) is the work
// as its project file holds it, the vibrato note's values and the anchors
// shown, and the first track's reverb as the engine plays it. The endings:
//
//     release     exactly one step, named as the gesture names it; its undo
//                 gives back the saved snapshot, its redo what the gesture
//                 made
//     escape      Escape mid-gesture: the live data back at once, the stack
//                 untouched, and the rest of the press (moves, release)
//                 does nothing; the key is the gesture's, not the shortcut
//                 the editor binds to it (deselect), which the views here
//                 carry too
//     pass        a rendering pass about to start: as Escape for the gated
//                 gestures, the release coming while the pass runs; the
//                 head controls' (ungated: the engine applies volume, pan
//                 and reverb at once, a pass never reads them) go on to
//                 their one step
//     pass ended  the same, the pass over before the release comes (the gate
//                 open again)
//     lost        the release never comes: the stack untouched; the next
//                 press finds the live data as before the lost gesture, and
//                 its own gesture (`second`) makes exactly one step whose
//                 undo gives back the saved snapshot
#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "view/common/EditorKeys.h"
#include "view/common/MenuEditObj.h"
#include "view/common/PanSetWidget.h"
#include "view/common/ReverbSetWidget.h"
#include "view/common/timeline/DragGesture.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/piano/AnchorLayer.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/SingNoteItem.h"
#include "view/piano/VibratoLayer.h"
#include "view/piano/params/RightWidget.h"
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
#include "view/track/TrackHeadActions.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/track/VolumeSetWidget.h"
#include "view/undo/GestureHost.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
const QSize kPianoSize(1000, 600);
const QSize kCanvasSize(900, 150);
// The song's second and third tempo marks.
constexpr int kSecondTempo = 3840;
constexpr int kThirdTempo = 7680;
// The first pattern (song ticks 0 .. 3840) and its second note, which the
// note drags, the vibrato handle and the panel's fader work on: 480 .. 960,
// key 62.
constexpr int kPatternLength = 3840;
constexpr int kNoteStart = 480;
constexpr int kNoteWidth = 480;
constexpr int kNoteKey = 62;
constexpr double kRowCentre = kNoteKey + 0.5;

// One gesture of a kind: a press at the first point with the left button,
// moves through the others, the release at the last.
struct Plan {
    QWidget* widget = nullptr;
    QList<QPoint> points;
    // The step's text; the fader's and the lanes' begin so (they name
    // values).
    QString text;
    bool exact_text = true;
    // The host that runs the gesture; null: not asked.
    GestureHost* host = nullptr;
    // Ends on a rendering pass about to start.
    bool gated = true;
    // Writes the live data as the pointer moves (the snapshot differs
    // before the release).
    bool live = false;
    // Its step changes the work's bytes (an anchor step changes only the
    // anchors shown, a vibrato step only the note's vibrato object).
    bool in_work = true;
    // The press alone writes the live data (the fader takes the pressed
    // value at once).
    bool press_writes = false;
    // An item's drag: its classification (Armed after the press, `mode`
    // once moved, idle when ended) and its edit copy; the item stands where
    // its model is once the drag is dropped. Empty for the other kinds.
    std::function<int()> drag_mode;
    int mode = 0;
    std::function<bool()> editing;
    std::function<bool()> at_model_place;
    // The view keeps nothing of the gesture once it ended (no stroke, no
    // handle drag, no note being drawn, no mark drag).
    std::function<bool()> idle;
};

MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

}  // namespace

class TestGestureTable : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir;
    PianoState* piano_state = nullptr;
    PianoWidget* piano = nullptr;
    // A parameter panel's canvas over the piano roll's time axis.
    std::unique_ptr<RightWidget> canvas;
    // The editor's deselect, bound to Escape for every window here, as the
    // editor's window binds it for its views; and how often it fired.
    std::unique_ptr<QAction> deselect;
    int deselected = 0;
    std::shared_ptr<SingPattern> pattern;
    std::shared_ptr<Note> note;

    // ---- The piano roll, over the work's first pattern ----

    void OpenPiano() {
        piano_state = new PianoState();
        piano = new PianoWidget(piano_state);
        QVERIFY(test::ShowAtSize(piano, kPianoSize));
        const auto sing = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0));
        pattern = std::dynamic_pointer_cast<SingPattern>(sing->GetPatterns().first());
        note = pattern->GetNote(1);
        piano_state->SwitchPattern(sing, pattern);
        // 0.2 pixels per tick, the pattern's start 80 pixels in.
        piano->SetScaleX(4.0);
        piano->ScrollTickToViewX(0, 80);
        piano->AlignPitchToY(kNoteKey, 300);
        canvas = std::make_unique<RightWidget>(nullptr, piano_state, piano_state->GetXAxis());
        QVERIFY(test::ShowAtSize(canvas.get(), kCanvasSize));
    }
    void ClosePiano() {
        canvas.reset();
        delete piano;
        piano = nullptr;
        delete piano_state;
        piano_state = nullptr;
        note.reset();
        pattern.reset();
    }
    // The piano viewport's point of pattern tick `tick` (plus `dx` pixels)
    // in the middle of key `key`'s row.
    QPoint PianoAt(double tick, double key, double dx = 0) const { return PitchAt(tick, key + 0.5, dx); }
    // The piano viewport's point of pattern tick `tick` at `pitch`.
    QPoint PitchAt(double tick, double pitch, double dx = 0) const {
        return piano->mapFromScene(QPointF(piano_state->GetXAxis()->TickToSceneX(static_cast<int>(tick)) + dx,
                                           piano_state->GetYAxis()->PitchToY(pitch)));
    }
    // The canvas point of pattern tick `tick`, `y` pixels down.
    QPoint OnCanvas(int tick, int y) const { return QPoint(piano_state->GetXAxis()->TickToViewX(tick), y); }
    int NoteItemsInScene() const {
        int count = 0;
        for (QGraphicsItem* item : piano_state->GetScene()->items()) {
            count += dynamic_cast<SingNoteItem*>(item) ? 1 : 0;
        }
        return count;
    }
    int PianoUnit() const { return piano_state->GetXAxis()->SnapUnitAt(0); }
    // The vibrato's frequency knob: at its end, at the band's bottom.
    QPoint FrequencyKnob() const {
        return PitchAt(kNoteStart + static_cast<int>(0.75 * kNoteWidth), kRowCentre - 1.0);
    }
    AnchorLayer* Anchors() const { return piano_state->GetScene()->GetPitchLineEditor()->GetAnchorLayer(); }
    static void Click(QWidget* target, QPoint p) {
        test::Hover(target, p);
        QTest::mousePress(target, Qt::LeftButton, {}, p);
        QTest::mouseRelease(target, Qt::LeftButton, {}, p);
    }

    // ---- The track view ----

    std::shared_ptr<Work> FixtureWork() const {
        auto blank = test::MakeBlankWork(96000);
        blank->AddTempo(kSecondTempo, 150.0f);
        blank->AddTempo(kThirdTempo, 90.0f);
        auto sing = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, kPatternLength}, {7680, 1920}});
        auto first = std::dynamic_pointer_cast<SingPattern>(sing->GetPatterns().first());
        first->AddNote(test::MakeLaNote(0, 480, 60, QStringLiteral("啦")));
        first->AddNote(test::MakeLaNote(kNoteStart, kNoteWidth, kNoteKey, QStringLiteral("你")));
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
    SingerHeadItem* Head(int row) const {
        for (SingerHeadItem* head : area->findChildren<SingerHeadItem*>()) {
            if (head->GetTrack() == work->GetTrack(row)) {
                return head;
            }
        }
        return nullptr;
    }
    VolumeSetWidget* Fader(int row) const { return Head(row) ? Head(row)->Volume() : nullptr; }
    template <typename T>
    T* HeadPart(int row, const char* name) const {
        return Head(row) ? Head(row)->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // What a gesture may change: the work as its project file holds it, the
    // vibrato note's values and the anchors shown.
    QByteArray Snapshot() const {
        QByteArray seen = Bytes();
        const Vibrato& v = *note->GetVibrato();
        seen += QStringLiteral("|vibrato %1 %2 %3 %4 %5")
                    .arg(v.GetStartPercent())
                    .arg(v.GetEndPercent())
                    .arg(v.GetFreq())
                    .arg(v.GetAmp())
                    .arg(v.GetPhase())
                    .toUtf8();
        for (const std::shared_ptr<QPointF>& anchor : Anchors()->Anchors().points) {
            seen += QStringLiteral("|anchor %1 %2").arg(anchor->x()).arg(anchor->y()).toUtf8();
        }
        // The level bar's drag reaches the engine alone until its release.
        if (const audio::PresetReverbNode* reverb = test::ReverbNode(work->GetTrack(0)->GetAudioTrackId())) {
            seen += QStringLiteral("|reverb %1").arg(reverb->getRatio()).toUtf8();
        }
        return seen;
    }

    // Makes the gesture of `kind` ready, once before its first press: its
    // tool chosen and what it edits there; the stack empty afterwards.
    void Prepare(const QString& kind) {
        if (kind.startsWith("note") || kind == "pen note") {
            Palette()->SetTool(MenuEditObj::kNoteKind, kind == "pen note" ? kToolPen : kToolPointer);
            emit piano_state->SnPianoToolChanged();
        } else if (kind.startsWith("pitch") || kind.startsWith("panel") || kind == "vibrato handle" ||
                   kind == "anchor drag") {
            piano_state->SetPitchMode(true);
        }
        if (kind.startsWith("pitch")) {
            // Edits under the stroke, so that the eraser changes them.
            pattern->SetCurveValues(kCurvePitch, 320, QList<float>(1600, 64.0f));
            Palette()->SetTool(MenuEditObj::kPitchKind, kind == "pitch pen" ? kToolPen : kToolEraser);
        } else if (kind == "panel pen") {
            canvas->SetEditType(kCurvePower);
            canvas->SetToolType(kToolPen);
        } else if (kind == "panel fader") {
            // Edited volume on every tick: the press fills nothing in.
            pattern->SetCurveValues(kCurveVolume, 0, QList<float>(kPatternLength + 1, 1.2f));
            canvas->SetEditType(kCurveVolume);
            canvas->SetToolType(kToolFader);
        } else if (kind == "vibrato handle") {
            note->GetVibrato()->Set(0.25f, 0.75f, 5.0f, 2.0f, 0.0f, 0.2f, 0.8f, 0.2f, 1.0f);
            Palette()->SetTool(MenuEditObj::kPitchKind, kToolVibrato);
            // A click on the note makes it current; the pointer then rests
            // on the knob the drag takes.
            Click(piano->viewport(), PitchAt(kNoteStart + 10, kRowCentre));
            test::Hover(piano->viewport(), FrequencyKnob());
        } else if (kind == "anchor drag") {
            Palette()->SetTool(MenuEditObj::kPitchKind, kToolAnchor);
            Click(piano->viewport(), PitchAt(720, 61.5));
        } else if (kind == "reverb level") {
            // The bar takes input while the reverb is on; the engine plays
            // the track (as playback puts it there).
            const auto sing = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0));
            AudioBridge::GetInstance()->AddTrack(sing, false);
            QVERIFY(test::ReverbNode(sing->GetAudioTrackId()));
            sing->SetReverbOpen(true);
            AudioBridge::GetInstance()->ModifyReverbSwitch(sing);
            AudioBridge::GetInstance()->ModifyReverb(sing);
            emit state->SnTrackParamsUpdate(sing);
        }
        QCoreApplication::processEvents();
        stack->clear();
    }

    // The gesture of `kind`, `second` for the one after a lost release.
    Plan PlanOf(const QString& kind, bool second = false) {
        Plan plan;
        const int u = PianoUnit();
        if (kind.startsWith("note")) {
            // The note at 480 (key 62, 480 ticks long): its body a little
            // over one grid step right and a key up, its edges 2 pixels
            // inside them.
            plan.widget = piano->viewport();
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
            plan.host = piano_state->Gestures();
            const std::shared_ptr<Note> dragged = note;
            plan.drag_mode = [this, dragged] { return piano_state->NoteItem(dragged)->DragMode(); };
            plan.editing = [this, dragged] { return piano_state->NoteItem(dragged)->IsEditing(); };
        } else if (kind == "pen note") {
            plan.widget = piano->viewport();
            plan.points = {PianoAt(2000, 64), PianoAt(2500, 64), PianoAt(3000, 64)};
            plan.text = QStringLiteral("添加音符");
            plan.host = piano_state->Gestures();
            // No note being drawn, and no item in the scene but the
            // pattern's notes'.
            plan.idle = [this] {
                return piano_state->GetScene()->DrawingItem() == nullptr &&
                       NoteItemsInScene() == pattern->GetNoteCount();
            };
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
            plan.host = state->Gestures();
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
            plan.exact_text = false;
            plan.host = state->Gestures();
            plan.idle = [this] { return !TempoLane()->IsDraggingMark(); };
        } else if (kind == "volume fader") {
            VolumeSetWidget* fader = Fader(0);
            plan.widget = fader;
            const int y = fader->height() / 2;
            plan.points = {QPoint(20, y), QPoint(30, y), QPoint(40, y)};
            plan.text = QStringLiteral("设置响度：");
            plan.exact_text = false;
            plan.press_writes = true;
            plan.gated = false;
        } else if (kind == "pan knob") {
            auto* knob = HeadPart<PanSetWidget>(0, "pan_set");
            plan.widget = knob;
            const QPoint from = knob ? knob->rect().center() : QPoint();
            plan.points = {from, from + QPoint(20, 0), from + QPoint(40, 0)};
            plan.text = QStringLiteral("设置声相：");
            plan.exact_text = false;
            plan.host = state->HeadActions()->Mixer();
            plan.gated = false;
            plan.live = true;
            // Not dragging, showing the track's pan (the knob ten times
            // smaller).
            const std::shared_ptr<Track> track = work->GetTrack(0);
            plan.idle = [knob, track] {
                return !knob->IsDragging() && std::abs(knob->Value() - track->GetPan() / 10.0) < 1e-6;
            };
        } else if (kind == "reverb level") {
            auto* bar = HeadPart<ReverbSetWidget>(0, "reverb_edit");
            plan.widget = bar;
            const int y = bar ? bar->height() / 2 : 0;
            plan.points = {QPoint(20, y), QPoint(30, y), QPoint(40, y)};
            plan.text = QStringLiteral("设置轨道混响");
            plan.host = state->HeadActions()->Mixer();
            plan.gated = false;
            plan.live = true;
            // Not dragging, showing the track's level.
            const auto sing = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0));
            plan.idle = [bar, sing] { return !bar->IsDragging() && bar->Level() == sing->GetReverbDb(); };
        } else if (kind.startsWith("pitch")) {
            plan.widget = piano->viewport();
            plan.points = {PitchAt(520, 61.5), PitchAt(920, 63.5), PitchAt(1320, 60.5)};
            plan.text = QStringLiteral("编辑曲线");
            plan.idle = [this] { return !piano_state->GetScene()->GetPitchLineEditor()->IsStroking(); };
        } else if (kind == "panel pen") {
            plan.widget = canvas.get();
            plan.points = {OnCanvas(520, 30), OnCanvas(920, 60), OnCanvas(1320, 40)};
            plan.text = QStringLiteral("编辑曲线");
            plan.idle = [this] { return !canvas->IsStroking(); };
        } else if (kind == "panel fader") {
            plan.widget = canvas.get();
            const int y = canvas->height() / 2;
            const int tick = kNoteStart + 200;
            plan.points = {OnCanvas(tick, y), OnCanvas(tick, y - 10), OnCanvas(tick, y - 25)};
            plan.text = QStringLiteral("编辑曲线");
            plan.idle = [this] { return !canvas->IsStroking(); };
        } else if (kind == "vibrato handle") {
            const QPoint knob = FrequencyKnob();
            plan.widget = piano->viewport();
            plan.points = {knob, knob + QPoint(20, 0), knob + QPoint(40, 0)};
            plan.text = QStringLiteral("编辑颤音");
            plan.in_work = false;
            plan.idle = [this] { return !piano_state->GetScene()->GetPitchLineEditor()->GetVibratoLayer()->IsDragging(); };
        } else if (kind == "anchor drag") {
            plan.widget = piano->viewport();
            plan.points = {PitchAt(720, 61.5), PitchAt(1020, 63.5), PitchAt(1220, 64.5)};
            plan.text = QStringLiteral("编辑锚点");
            plan.in_work = false;
            plan.idle = [this] { return !Anchors()->IsPressing(); };
        }
        if (kind.startsWith("pitch") || kind.startsWith("panel") || kind == "vibrato handle" || kind == "anchor drag") {
            plan.host = piano_state->Gestures();
            plan.live = true;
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

    // The gesture has ended: its host runs nothing, an item's drag is idle
    // with its edit copy gone, the view keeps nothing of it.
    static void CheckEnded(const Plan& plan) {
        if (plan.host) {
            QVERIFY(!plan.host->IsRunning());
        }
        if (plan.drag_mode) {
            QCOMPARE(plan.drag_mode(), int(DragGesture::kIdle));
            QVERIFY(!plan.editing());
        }
        if (plan.idle) {
            QVERIFY(plan.idle());
        }
    }

    // One step named as `plan` says, whose undo gives back `before` (and
    // `before_bytes`), whose redo what the gesture made.
    void CheckOneStep(const Plan& plan, const QByteArray& before, const QByteArray& before_bytes) {
        QCOMPARE(stack->count(), 1);
        if (plan.exact_text) {
            QCOMPARE(stack->text(0), plan.text);
        } else {
            QVERIFY2(stack->text(0).startsWith(plan.text), qPrintable(stack->text(0)));
        }
        const QByteArray after = Snapshot();
        QVERIFY(after != before);
        if (plan.in_work) {
            QVERIFY(Bytes() != before_bytes);
        }
        stack->undo();
        QCOMPARE(Snapshot(), before);
        QCOMPARE(Bytes(), before_bytes);
        stack->redo();
        QCOMPARE(Snapshot(), after);
    }

protected:
    void tidyUp() override {
        deselect.reset();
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
        // The piano roll and the canvas shown first, the band opened last:
        // the pattern items stand below the band when the rows press there.
        OpenPiano();
        OpenBand();
        deselected = 0;
        deselect = std::make_unique<QAction>();
        deselect->setShortcuts(EditorKeys::Bindings(EditorCommand::kDeselect));
        deselect->setShortcutContext(Qt::ApplicationShortcut);
        connect(deselect.get(), &QAction::triggered, this, [this] { ++deselected; });
        area->addAction(deselect.get());
    }

    void endings_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ending");
        for (const char* kind : {"note move", "note start", "note end", "pattern move", "pattern head", "pattern tail",
                                 "lane mark", "pen note", "volume fader", "pan knob", "reverb level", "pitch pen",
                                 "pitch eraser", "panel pen", "panel fader", "vibrato handle", "anchor drag"}) {
            for (const char* ending : {"release", "escape", "pass", "pass ended", "lost"}) {
                QTest::addRow("%s, %s", kind, ending) << QString::fromLatin1(kind) << QString::fromLatin1(ending);
            }
        }
    }
    void endings() {
        QFETCH(QString, kind);
        QFETCH(QString, ending);
        Prepare(kind);
        const Plan plan = PlanOf(kind);
        QVERIFY(plan.widget);
        QCOMPARE(stack->count(), 0);
        const QByteArray before = Snapshot();
        const QByteArray before_bytes = Bytes();
        Press(plan);
        if (plan.drag_mode) {
            QCOMPARE(plan.drag_mode(), int(DragGesture::kArmed));
        }
        Move(plan);
        if (plan.host) {
            QVERIFY(plan.host->IsRunning());
        }
        if (plan.drag_mode) {
            QCOMPARE(plan.drag_mode(), plan.mode);
            QVERIFY(plan.editing());
        }
        if (plan.live) {
            QVERIFY2(Snapshot() != before, "the gesture shows its change as it goes");
        }
        if (plan.idle) {
            QVERIFY2(!plan.idle(), "the view shows the gesture running");
        }

        const bool pass = ending == "pass" || ending == "pass ended";
        if (ending == "release" || (pass && !plan.gated)) {
            if (pass) {
                test::StartRenderingPass();
            }
            if (ending == "pass ended") {
                test::EndRenderingPass();
            }
            Release(plan);
            if (ending == "pass") {
                test::EndRenderingPass();
            }
            CheckEnded(plan);
            QVERIFY(NoneRunning());
            CheckOneStep(plan, before, before_bytes);
            return;
        }
        if (ending == "lost") {
            // The release never comes; nothing is pushed meanwhile. The next
            // press finds the live data as before the lost gesture, and its
            // own gesture is clean.
            QCOMPARE(stack->count(), 0);
            const Plan next = PlanOf(kind, true);
            Press(next);
            if (!next.press_writes) {
                QCOMPARE(Snapshot(), before);
            }
            QCOMPARE(stack->count(), 0);
            if (next.drag_mode) {
                QCOMPARE(next.drag_mode(), int(DragGesture::kArmed));
            } else if (next.host) {
                QVERIFY(next.host->IsRunning());
            }
            Move(next);
            Release(next);
            CheckEnded(next);
            QVERIFY(NoneRunning());
            CheckOneStep(next, before, before_bytes);
            if (kind == "lane mark") {
                // The next press moved its own mark, not the one pressed
                // before.
                QCOMPARE(work->GetTempo(1)->GetTick(), kSecondTempo);
                QVERIFY(work->GetTempo(2)->GetTick() > kThirdTempo);
            }
            return;
        }
        if (ending == "escape") {
            QTest::keyClick(plan.widget, Qt::Key_Escape);
            QCOMPARE(deselected, 0);
        } else {
            test::StartRenderingPass();
            if (ending == "pass ended") {
                test::EndRenderingPass();
            }
        }
        // Back at once, before the release.
        QCOMPARE(Snapshot(), before);
        QCOMPARE(stack->count(), 0);
        CheckEnded(plan);
        QVERIFY(NoneRunning());
        if (plan.at_model_place) {
            QVERIFY(plan.at_model_place());
        }
        // The rest of the press does nothing.
        QTest::mouseMove(plan.widget, plan.points.last() + QPoint(20, 0));
        if (plan.editing) {
            QVERIFY(!plan.editing());
        }
        QCOMPARE(Snapshot(), before);
        Release(plan);
        CheckEnded(plan);
        QCOMPARE(Snapshot(), before);
        QCOMPARE(stack->count(), 0);
        if (ending == "pass") {
            test::EndRenderingPass();
        }
        // Nor does the pointer moving without a button afterwards.
        test::Hover(plan.widget, plan.points.first());
        test::Hover(plan.widget, plan.points.last());
        CheckEnded(plan);
        QCOMPARE(Snapshot(), before);
        QCOMPARE(stack->count(), 0);
    }
};

QTEST_MAIN(TestGestureTable)
#include "test_gesture_table.moc"
