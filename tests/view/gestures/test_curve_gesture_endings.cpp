// Every curve gesture of the piano roll against every way it ends, with
// real mouse and key events on a shown piano view and a parameter panel's
// canvas over a fixture work: the pitch line's pen and eraser, the panel's
// pen and fader, a vibrato handle and an anchor drag, each
//   released          exactly one step with its text; its undo gives back
//                     the saved bytes (and the anchors shown), its redo what
//                     the gesture made;
//   Escape            the live data back at once, and the release that
//                     follows pushes nothing;
//   a pass starting   the same when a rendering pass is about to start;
//   release lost      the next press begins with the live data as before the
//                     lost gesture, and its gesture makes exactly one step
//                     that undoes to the saved bytes.
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/AnchorLayer.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/params/RightWidget.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/WidgetInput.h"
#include "view/undo/GestureHost.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kViewSize(900, 450);
const QSize kCanvasSize(900, 150);
constexpr int kPatternStart = 1920;  // song ticks
constexpr int kPatternLength = 3840;
// The note, in pattern ticks: 960 .. 1440, key 62.
constexpr int kNoteStart = 960;
constexpr int kNoteWidth = 480;
constexpr int kNoteKey = 62;
constexpr double kRowCentre = kNoteKey + 0.5;

enum class Kind { kPitchPen, kPitchEraser, kPanelPen, kPanelFader, kVibratoHandle, kAnchorDrag };
enum class Ending { kRelease, kEscape, kPass, kLostRelease };

MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

}  // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Ending)

class TestCurveGestureEndings : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;
    std::shared_ptr<Note> note;
    // A parameter panel's canvas over the view's time axis.
    std::unique_ptr<RightWidget> canvas;

    QWidget* Viewport() const { return view->viewport(); }
    AnchorLayer* Anchors() const { return state->GetScene()->GetPitchLineEditor()->GetAnchorLayer(); }
    ScaledXAxis* Axis() const { return state->GetXAxis(); }

    // The viewport point of pattern tick `tick` at `pitch`.
    QPoint At(int tick, double pitch) const {
        return view->mapFromScene(
            QPointF(Axis()->TickToSceneX(kPatternStart + tick), state->GetYAxis()->PitchToY(pitch)));
    }
    // The canvas point of pattern tick `tick`, `y` pixels down.
    QPoint OnCanvas(int tick, int y) const { return QPoint(Axis()->TickToViewX(kPatternStart + tick), y); }
    void UseCanvas(CurveType kind, ToolType tool) {
        canvas->SetEditType(kind);
        canvas->SetToolType(tool);
    }
    void Click(QWidget* target, QPoint p) {
        test::Hover(target, p);
        QTest::mousePress(target, Qt::LeftButton, {}, p);
        QTest::mouseRelease(target, Qt::LeftButton, {}, p);
    }

    // What a gesture may change: the work as its project file holds it, the
    // note's vibrato and the anchors shown.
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
        return seen;
    }

    // The gesture of `kind` made ready: its tool chosen and what it edits
    // there; the widget it is drawn on and its points (the press first).
    struct Gesture {
        QWidget* target = nullptr;
        QList<QPoint> points;
        QString step;
    };
    Gesture Prepare(Kind kind) {
        Gesture g;
        switch (kind) {
            case Kind::kPitchPen:
            case Kind::kPitchEraser:
                // Edits under the stroke, so that the eraser changes them.
                pattern->SetCurveValues(kCurvePitch, 800, QList<float>(1600, 64.0f));
                Palette()->SetTool(MenuEditObj::kPitchKind,
                                   kind == Kind::kPitchPen ? kToolPen : kToolEraser);
                g.target = Viewport();
                g.points = {At(1000, 61.5), At(1400, 63.5), At(1800, 60.5)};
                g.step = QStringLiteral("编辑曲线");
                break;
            case Kind::kPanelPen:
                UseCanvas(kCurvePower, kToolPen);
                g.target = canvas.get();
                g.points = {OnCanvas(1000, 30), OnCanvas(1400, 60), OnCanvas(1800, 40)};
                g.step = QStringLiteral("编辑曲线");
                break;
            case Kind::kPanelFader: {
                // Edited volume on every tick: the press fills nothing in.
                pattern->SetCurveValues(kCurveVolume, 0, QList<float>(kPatternLength + 1, 1.2f));
                UseCanvas(kCurveVolume, kToolFader);
                g.target = canvas.get();
                const int y = canvas->height() / 2;
                g.points = {OnCanvas(kNoteStart + 200, y), OnCanvas(kNoteStart + 200, y - 10),
                            OnCanvas(kNoteStart + 200, y - 25)};
                g.step = QStringLiteral("编辑曲线");
                break;
            }
            case Kind::kVibratoHandle: {
                note->GetVibrato()->Set(0.25f, 0.75f, 5.0f, 2.0f, 0.0f, 0.2f, 0.8f, 0.2f, 1.0f);
                Palette()->SetTool(MenuEditObj::kPitchKind, kToolVibrato);
                // A click on the note makes it current; its frequency knob
                // sits at the vibrato's end, at the band's bottom.
                Click(Viewport(), At(kNoteStart + 10, kRowCentre));
                const int end_tick = kNoteStart + static_cast<int>(0.75 * kNoteWidth);
                const QPoint knob = At(end_tick, kRowCentre - 1.0);
                test::Hover(Viewport(), knob);
                g.target = Viewport();
                g.points = {knob, knob + QPoint(20, 0), knob + QPoint(40, 0)};
                g.step = QStringLiteral("编辑颤音");
                break;
            }
            case Kind::kAnchorDrag: {
                Palette()->SetTool(MenuEditObj::kPitchKind, kToolAnchor);
                const QPoint anchor = At(1200, 61.5);
                Click(Viewport(), anchor);
                g.target = Viewport();
                g.points = {anchor, At(1500, 63.5), At(1700, 64.5)};
                g.step = QStringLiteral("编辑锚点");
                break;
            }
        }
        QCoreApplication::processEvents();
        stack->clear();
        return g;
    }

    static void PressAndMove(const Gesture& g) {
        QTest::mousePress(g.target, Qt::LeftButton, {}, g.points.first());
        for (int i = 1; i < g.points.size(); ++i) {
            QTest::mouseMove(g.target, g.points[i]);
        }
    }
    static void Release(const Gesture& g) { QTest::mouseRelease(g.target, Qt::LeftButton, {}, g.points.last()); }

    // One step named `name`, undone to `before` and redone to `after`.
    void CheckOneStep(const QString& name, const QByteArray& before) {
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), name);
        const QByteArray after = Snapshot();
        QVERIFY(after != before);
        stack->undo();
        QCOMPARE(Snapshot(), before);
        stack->redo();
        QCOMPARE(Snapshot(), after);
    }

protected:
    void tidyUp() override {
        canvas.reset();
        note.reset();
        pattern.reset();
        ClosePianoRig();
    }

private slots:
    void init() {
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{kPatternStart, kPatternLength}});
        std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first())
            ->AddNote(test::MakeLaNote(kNoteStart, kNoteWidth, kNoteKey, QStringLiteral("啦")));
        OpenPianoRig(blank, kViewSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        note = pattern->GetNote(0);
        QVERIFY(note);
        state->SwitchPattern(track, pattern);
        state->SetPitchMode(true);
        // 0.1 pixel per tick, the pattern's start 100 pixels in.
        view->SetScaleX(2.0);
        view->ScrollTickToViewX(kPatternStart, 100);
        view->AlignPitchToY(kNoteKey, kViewSize.height() / 2.0);
        canvas = std::make_unique<RightWidget>(nullptr, state, state->GetXAxis());
        QVERIFY(test::ShowAtSize(canvas.get(), kCanvasSize));
    }

    void endings_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Ending>("ending");
        const QList<QPair<const char*, Kind>> kinds = {
            {"pitch pen", Kind::kPitchPen},         {"pitch eraser", Kind::kPitchEraser},
            {"panel pen", Kind::kPanelPen},         {"panel fader", Kind::kPanelFader},
            {"vibrato handle", Kind::kVibratoHandle}, {"anchor drag", Kind::kAnchorDrag}};
        const QList<QPair<const char*, Ending>> endings = {{"release", Ending::kRelease},
                                                           {"escape", Ending::kEscape},
                                                           {"pass", Ending::kPass},
                                                           {"lost release", Ending::kLostRelease}};
        for (const auto& [kind_name, kind] : kinds) {
            for (const auto& [ending_name, ending] : endings) {
                QTest::addRow("%s, %s", kind_name, ending_name) << kind << ending;
            }
        }
    }
    void endings() {
        QFETCH(Kind, kind);
        QFETCH(Ending, ending);
        const Gesture g = Prepare(kind);
        QCOMPARE(stack->count(), 0);
        const QByteArray before = Snapshot();
        GestureHost* host = state->Gestures();

        PressAndMove(g);
        QVERIFY(host->IsRunning());
        QVERIFY2(Snapshot() != before, "the gesture shows its change as it goes");

        switch (ending) {
            case Ending::kRelease:
                Release(g);
                QVERIFY(!host->IsRunning());
                CheckOneStep(g.step, before);
                return;
            case Ending::kEscape:
                QTest::keyClick(g.target, Qt::Key_Escape);
                break;
            case Ending::kPass:
                test::StartRenderingPass();
                break;
            case Ending::kLostRelease:
                // The release never comes; the next press finds the live data
                // as before the lost gesture, and its own gesture is clean.
                QTest::mousePress(g.target, Qt::LeftButton, {}, g.points.first());
                QCOMPARE(Snapshot(), before);
                QCOMPARE(stack->count(), 0);
                QVERIFY(host->IsRunning());
                for (int i = 1; i < g.points.size(); ++i) {
                    QTest::mouseMove(g.target, g.points[i]);
                }
                Release(g);
                CheckOneStep(g.step, before);
                return;
        }
        QVERIFY(!host->IsRunning());
        QCOMPARE(Snapshot(), before);
        Release(g);
        QCOMPARE(Snapshot(), before);
        QCOMPARE(stack->count(), 0);
        test::EndRenderingPass();
    }
};

QTEST_MAIN(TestCurveGestureEndings)
#include "test_curve_gesture_endings.moc"
