// The pitch line editor of the piano roll over a fixture work, driven with
// QTest events on a shown view in pitch mode: pen and eraser strokes, each
// one undo step whose undo gives back the saved bytes; the pattern's edges
// and the pitch range; consonant drags in phoneme mode; the editing gate
// during and across a stroke; the rendering asked for after a stroke; the
// smoothing and the painted lines.
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/provider/ModelProvider.h"
#include "util/PitchUtil.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/StrokeCheck.h"
#include "view/support/UndoSteps.h"
#include "view/support/WidgetInput.h"
#include "view/undo/command/params/CurveEditCommand.h"
#include "works/bean/FragmentSpan.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kPatternStart = 480;  // song ticks
constexpr int kPatternLength = 1920;
constexpr float kTolerance = 1e-3f;

MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

// What the grabbed viewport shows around a row.
// Pixels: the two lines differ only by their colours (grey rendered pitch,
// white sung pitch), so the colour is the behaviour. A line is told by its
// ink down the column near the row (its light over the dark rows, summed):
// antialiasing splits a line between two pixel rows wherever it does not
// fall on one, but keeps its ink: 1.5 px of white is about 340, 1 px of
// grey about 165.
enum class Seen { kNothing, kWhite, kGrey, kLight };

Seen SeenAt(const QImage& image, int x, int y) {
    constexpr int kRows = 3;
    constexpr int kDark = 28;  // the rows' darkest channel, about
    int ink = 0;
    for (int dy = -kRows; dy <= kRows; ++dy) {
        if (y + dy < 0 || y + dy >= image.height() || x < 0 || x >= image.width()) {
            continue;
        }
        const QColor c = image.pixelColor(x, y + dy);
        const int low = std::min({c.red(), c.green(), c.blue()});
        const int high = std::max({c.red(), c.green(), c.blue()});
        if (high - low <= 12) {  // grey or white, not a note's colour
            ink += std::max(0, low - kDark);
        }
    }
    if (ink >= 270) {
        return Seen::kWhite;
    }
    if (ink >= 120 && ink <= 215) {
        return Seen::kGrey;
    }
    return ink >= 40 ? Seen::kLight : Seen::kNothing;
}

// The region a widget repainted, collected from its paint events.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

}  // namespace

class TestPitchLine : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;  // song ticks 480 .. 2400
    std::shared_ptr<Note> consonant_note;  // pattern ticks 960 .. 1440, key 62

    QWidget* Viewport() const { return view->viewport(); }
    // The viewport point of song tick `tick` at `pitch` (scene y may lie
    // outside the scene).
    QPoint At(int tick, double pitch) const {
        return view->mapFromScene(
            QPointF(state->GetXAxis()->TickToSceneX(tick), state->GetYAxis()->PitchToY(pitch)));
    }
    // Where the view puts a viewport point of a mouse event.
    QPointF SceneOf(QPoint p) const { return view->mapToScene(p); }
    // The curve index under a viewport point, not clamped.
    int Index(QPoint p) const { return state->GetXAxis()->SceneXToTick(SceneOf(p).x()) - kPatternStart; }
    double PitchAt(QPoint p) const { return state->GetYAxis()->YToPitch(SceneOf(p).y()); }
    QList<float> Pitch() const { return pattern->GetCurve(kCurvePitch); }

    void Stroke(const QList<QPoint>& points) { test::DragThrough(Viewport(), points); }

    // The curve command of the last step.
    const CurveEditCommand* LastStroke() const { return test::OnlyCommandOfLastStep<CurveEditCommand>(stack); }

    // The last step undoes to `before` and redoes to what it made.
    void CheckUndoExact(const QByteArray& before) {
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    QImage Grab() const { return Viewport()->grab().toImage(); }

protected:
    void tidyUp() override {
        consonant_note.reset();
        pattern.reset();
        ClosePianoRig();
    }

private slots:
    // Every case at two key heights (keys of 19 px, keys shrunk).
    void initTestCase_data() { AddKeyHeightRows(); }

    void init() {
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{kPatternStart, kPatternLength}});
        auto note = test::MakeLaNote(960, 480, 62, QStringLiteral("啦"));
        note->SetUserConsonantLen(120);
        std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first())->AddNote(note);
        OpenPianoRig(blank, {1000, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        consonant_note = pattern->GetNote(0);
        state->SwitchPattern(track, pattern);
        state->SetPitchMode(true);
        // 0.2 pixels per tick, song tick 0 80 pixels in: the pattern spans
        // viewport x 176 .. 560.
        view->SetScaleX(4.0);
        view->ScrollTickToViewX(0, 80);
        ShowKeysOfTheRow();
        view->AlignPitchToY(62, 300);
        QCoreApplication::processEvents();
    }


    // ---- Strokes ----

    // One straight line between the press and the release point, whichever
    // way it is drawn, as one undo step over exactly its ticks.
    void penStrokeEitherWay_data() {
        QTest::addColumn<bool>("right_to_left");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void penStrokeEitherWay() {
        QFETCH(bool, right_to_left);
        const QPoint left = At(1000, 60.5);
        const QPoint right = At(1800, 66.5);
        const QByteArray before = Bytes();
        Stroke(right_to_left ? QList<QPoint>{right, left} : QList<QPoint>{left, right});

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("编辑曲线"));
        const int lo = Index(left);
        const int hi = Index(right);
        const double a = PitchAt(left);
        const double b = PitchAt(right);
        const QList<float> curve = Pitch();
        QCOMPARE(curve.size(), kPatternLength + 1);
        for (int k = 0; k < curve.size(); ++k) {
            if (k < lo || k > hi) {
                QCOMPARE(curve[k], CurveContainer::kNotEdited);
                continue;
            }
            const double expected = a + (b - a) * (k - lo) / (hi - lo);
            QVERIFY2(std::abs(curve[k] - expected) < kTolerance,
                     qPrintable(QStringLiteral("tick %1: %2, not %3").arg(k).arg(curve[k]).arg(expected)));
        }
        const CurveEditCommand* command = LastStroke();
        QVERIFY(command);
        QCOMPARE(command->Start(), lo);
        QCOMPARE(command->CurveType(), int(kCurvePitch));
        QCOMPARE(command->OldValues(), QList<float>(hi - lo + 1, CurveContainer::kNotEdited));
        QCOMPARE(command->NewValues(), curve.mid(lo, hi - lo + 1));
        CheckUndoExact(before);
    }

    // A stroke that turns back covers every tick it wrote, past the press
    // or short of it: undo restores them all.
    void strokeTurningBack_data() {
        QTest::addColumn<int>("back_to");  // song tick of the last point
        QTest::newRow("back past the press") << 1000;
        QTest::newRow("back short of the press") << 1600;
    }
    void strokeTurningBack() {
        QFETCH(int, back_to);
        // Edits under part of the stroke.
        pattern->SetCurveValues(kCurvePitch, 700, QList<float>(1000, 55.0f));
        const QByteArray before = Bytes();
        const QList<float> curve_before = Pitch();
        const QPoint press = At(1400, 61.5);
        const QPoint turn = At(1800, 65.5);
        const QPoint last = At(back_to, 63.5);
        Stroke({press, turn, last});

        QCOMPARE(stack->count(), 1);
        const int lo = std::min(Index(press), Index(last));
        const int hi = Index(turn);
        const CurveEditCommand* command = LastStroke();
        QVERIFY(command);
        QCOMPARE(command->Start(), lo);
        QCOMPARE(command->NewValues().size(), hi - lo + 1);
        QCOMPARE(command->OldValues(), curve_before.mid(lo, hi - lo + 1));
        QCOMPARE(command->NewValues(), Pitch().mid(lo, hi - lo + 1));
        QVERIFY(Pitch()[hi] != curve_before[hi]);  // the turn was written
        CheckUndoExact(before);
        stack->undo();
        QCOMPARE(Pitch(), curve_before);
    }

    // What the stroke saves for its undo grows with it, to the left and to
    // the right, up to the curve's first and last tick: the step holds the
    // values the stroke found over exactly the ticks it touched, and its
    // undo gives them back and nothing else.
    void strokeCoversWhatItTouched_data() {
        QTest::addColumn<QList<int>>("ticks");  // song ticks: the press, then the moves
        QTest::newRow("left, then right past the press") << QList<int>{1400, 1100, 1800, 1600};
        QTest::newRow("right, left past the press, right past the turn") << QList<int>{1400, 1700, 900, 2000};
        QTest::newRow("from the last tick to the first") << QList<int>{kPatternStart + kPatternLength, kPatternStart};
        QTest::newRow("from the first tick past the end and back")
            << QList<int>{kPatternStart, kPatternStart + kPatternLength + 300, 1000};
    }
    void strokeCoversWhatItTouched() {
        QFETCH(QList<int>, ticks);
        // Edits of their own on most ticks, so that a value saved for the
        // wrong tick shows.
        QList<float> edits;
        for (int k = 0; k <= kPatternLength; ++k) {
            edits.append(k % 7 == 0 ? CurveContainer::kNotEdited : 40.0f + 0.01f * static_cast<float>(k));
        }
        pattern->SetCurveValues(kCurvePitch, 0, edits);
        const QByteArray before = Bytes();
        QList<QPoint> points;
        int lo = kPatternLength;
        int hi = 0;
        for (int i = 0; i < ticks.size(); ++i) {
            points.append(At(ticks[i], 60.5 + 2.0 * (i % 3)));
            const int index = std::clamp(Index(points.last()), 0, kPatternLength);
            lo = std::min(lo, index);
            hi = std::max(hi, index);
        }
        Stroke(points);

        QCOMPARE(stack->count(), 1);
        test::CheckStrokeCovers(LastStroke(), edits, Pitch(), lo, hi);
        if (QTest::currentTestFailed()) {
            return;
        }
        CheckUndoExact(before);
        stack->undo();
        QCOMPARE(Pitch(), edits);
    }

    // Undo and redo of a stroke repaint the stroke's columns (and the pen's
    // width beside them) over the whole height, not the whole view.
    void undoRepaintsTheStrokeColumns() {
        const QPoint from = At(1000, 60.5);
        const QPoint to = At(1400, 63.5);
        Stroke({from, to});
        QCOMPARE(stack->count(), 1);
        QCoreApplication::processEvents();
        for (const bool undo : {true, false}) {
            PaintWatch watch(Viewport());
            undo ? stack->undo() : stack->redo();
            QTRY_VERIFY(!watch.painted.isEmpty());
            const QRect band = watch.painted.boundingRect();
            const QByteArray columns = QByteArray::number(band.left()) + " .. " + QByteArray::number(band.right());
            QVERIFY2(band.left() <= from.x() && band.right() >= to.x(), columns);
            QVERIFY2(band.left() >= from.x() - 12 && band.right() <= to.x() + 12, columns);
            QCOMPARE(band.top(), 0);
            QCOMPARE(band.bottom(), Viewport()->height() - 1);
        }
    }

    void eraserClearsEdits() {
        pattern->SetCurveValues(kCurvePitch, 500, QList<float>(500, 62.0f));
        const QByteArray before = Bytes();
        Palette()->SetTool(MenuEditObj::kPitchKind, kToolEraser);
        const QPoint from = At(kPatternStart + 400, 70.5);
        const QPoint to = At(kPatternStart + 800, 50.5);
        Stroke({from, to});

        QCOMPARE(stack->count(), 1);
        const QList<float> curve = Pitch();
        for (int k = 490; k < 1010; ++k) {
            const bool erased = k >= Index(from) && k <= Index(to);
            const float expected = erased || k < 500 || k >= 1000 ? CurveContainer::kNotEdited : 62.0f;
            QCOMPARE(curve[k], expected);
        }
        CheckUndoExact(before);
    }

    // A stroke dragged past the pattern's end writes up to real_dur; one
    // moved left of its start writes nothing; pitches stay in 0 .. 127.
    void edgesOfThePattern_data() {
        QTest::addColumn<int>("to_tick");
        QTest::addColumn<double>("to_pitch");
        QTest::addColumn<int>("last_written");  // -1: nothing
        QTest::addColumn<double>("last_pitch");
        QTest::newRow("past the end") << 2700 << 64.5 << kPatternLength << -1.0;
        QTest::newRow("left of the start") << 300 << 64.5 << -1 << -1.0;
        QTest::newRow("above the scene top") << 1200 << 140.0 << 1200 - kPatternStart << 127.0;
        QTest::newRow("below the scene bottom") << 1200 << -20.0 << 1200 - kPatternStart << 0.0;
    }
    void edgesOfThePattern() {
        QFETCH(int, to_tick);
        QFETCH(double, to_pitch);
        QFETCH(int, last_written);
        QFETCH(double, last_pitch);
        const QByteArray before = Bytes();
        const QList<float> curve_before = Pitch();
        const QPoint from = At(kPatternStart + 300, 60.5);
        const QPoint to = At(to_tick, to_pitch);
        QCOMPARE(Index(to) == last_written, to_tick == 1200);
        Stroke({from, to});

        const QList<float> curve = Pitch();
        QCOMPARE(curve.size(), kPatternLength + 1);
        QCOMPARE(stack->count(), 1);
        if (last_written < 0) {
            QCOMPARE(curve, curve_before);
        } else {
            for (int k = Index(from); k <= last_written; ++k) {
                QVERIFY2(curve[k] >= 0.0f && curve[k] <= 127.0f, qPrintable(QString::number(k)));
            }
            if (last_pitch >= 0.0) {
                QCOMPARE(curve[last_written], float(last_pitch));
            }
            if (last_written < kPatternLength) {
                QCOMPARE(curve[last_written + 1], CurveContainer::kNotEdited);
            }
            const CurveEditCommand* command = LastStroke();
            QVERIFY(command);
            QCOMPARE(command->Start() + command->NewValues().size() - 1, last_written);
        }
        CheckUndoExact(before);
    }

    // In phoneme mode a press at a consonant line drags the consonant; the
    // pitch curve is not touched.
    void consonantDragWritesNoCurve() {
        state->SetPhonemeMode(true);
        SingNoteItem* item = state->NoteItem(consonant_note);
        QVERIFY(item);
        const QPointF line = item->mapToScene(item->ConsonantRect().topLeft()) +
                             QPointF(1.0, state->GetYAxis()->KeyHeight() / 2);
        const QPoint press = view->mapFromScene(line);
        test::Drag(Viewport(), press, press - QPoint(20, 0));

        QCOMPARE(Pitch(), QList<float>(kPatternLength + 1, CurveContainer::kNotEdited));
        QCOMPARE(stack->count(), 1);
        QVERIFY(!LastStroke());
        QVERIFY(consonant_note->GetUserConsonantLen() > 120);
    }

    // ---- The editing gate ----

    // While a pass runs, a pattern that waits for it shows no line and
    // takes no press; once the pass took it, the line shows again.
    void dirtyPatternDuringPassDrawsNothing() {
        pattern->SetCurveValues(kCurvePitch, 500, QList<float>(400, 64.5f));
        const QPoint on_line = At(kPatternStart + 700, 64.5);
        QCOMPARE(SeenAt(Grab(), on_line.x(), on_line.y()), Seen::kWhite);

        test::StartRenderingPass();
        pattern->MarkDirty();
        QCOMPARE(SeenAt(Grab(), on_line.x(), on_line.y()), Seen::kNothing);
        const QList<float> curve_before = Pitch();
        Stroke({At(kPatternStart + 1000, 60.5), At(kPatternStart + 1400, 62.5)});
        QCOMPARE(Pitch(), curve_before);
        QCOMPARE(stack->count(), 0);

        QVERIFY(pattern->TakeDirty());
        QCOMPARE(SeenAt(Grab(), on_line.x(), on_line.y()), Seen::kWhite);
    }

    // ---- Rendering ----

    void strokeAsksForRendering_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("type");
        QTest::newRow("stopped: a parameter pass") << false << int(WorkRenderingRequestEvent::kParameter);
        QTest::newRow("playing: a singing pass") << true << int(WorkRenderingRequestEvent::kSinging);
    }
    void strokeAsksForRendering() {
        QFETCH(bool, playing);
        QFETCH(int, type);
        AudioControl::GetInstance()->SetPlayState(playing);
        QList<int> requests;
        const QMetaObject::Connection spy =
            connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
                    [&requests](const WorkRenderingRequestEvent& event) { requests.append(event.GetType()); });
        Stroke({At(1000, 60.5), At(1400, 62.5)});
        disconnect(spy);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(requests, QList<int>{type});
        QVERIFY(!AudioControl::GetInstance()->IsPassFinished());
    }

    // ---- Painting ----

    void smoothing_data() {
        QTest::addColumn<QVector<float>>("raw");
        QTest::addColumn<QVector<float>>("smoothed");
        QTest::newRow("fewer than seven") << QVector<float>{10, 80, 10, 10, 10, 10}
                                          << QVector<float>{10, 80, 10, 10, 10, 10};
        QTest::newRow("a spike") << QVector<float>{10, 10, 10, 80, 10, 10, 10}
                                 << QVector<float>{10, 10, 10, 20, 10, 10, 10};
        QTest::newRow("absent neighbours left out") << QVector<float>{10, -1, 10, 40, -1, 10, 10}
                                                    << QVector<float>{10, -1, 10, 16, -1, 10, 10};
        QTest::newRow("absent stays absent") << QVector<float>{10, 10, 10, -1, 10, 10, 10}
                                             << QVector<float>{10, 10, 10, -1, 10, 10, 10};
        // Index 4 averages the unsmoothed 80 at index 3, not its new 20.
        QTest::newRow("left neighbours unsmoothed") << QVector<float>{10, 10, 10, 80, 10, 10, 10, 10}
                                                    << QVector<float>{10, 10, 10, 20, 20, 10, 10, 10};
        QTest::newRow("edges kept") << QVector<float>{70, 10, 10, 10, 10, 10, 10, 10, 70}
                                    << QVector<float>{70, 10, 10, 130.0f / 7, 10, 130.0f / 7, 10, 10, 70};
    }
    void smoothing() {
        QFETCH(QVector<float>, raw);
        QFETCH(QVector<float>, smoothed);
        QVector<float> out;
        PitchLineEditor::Smooth(raw, out);
        QCOMPARE(out.size(), smoothed.size());
        for (int i = 0; i < out.size(); ++i) {
            QVERIFY2(std::abs(out[i] - smoothed[i]) < kTolerance,
                     qPrintable(QStringLiteral("%1: %2, not %3").arg(i).arg(out[i]).arg(smoothed[i])));
        }
    }

    // The sung pitch in white: the user's where edited, else the rendered
    // one; the rendered pitch in grey under an edit; nothing outside the
    // pattern's audible window.
    void paintShowsTheLines() {
        work->ResetParams();
        FragmentSpan span;
        span.pattern_id = pattern->GetPatternId();
        span.pattern_start_tick = kPatternStart;
        span.pattern_length = kPatternLength;
        span.start_time = 0.0;
        span.end_time = 2.3;
        work->SetBaseParameter(span, std::vector<float>(461, MidiToHz(60.5)), {});
        QVERIFY(std::abs(work->GetParameterValue(span.pattern_id, 0, 1000) - 60.5f) < 0.01f);
        pattern->SetPlayDur(1440);  // audible: song ticks 480 .. 1920
        pattern->SetCurveValues(kCurvePitch, 200, QList<float>(400, 64.5f));
        pattern->SetCurveValues(kCurvePitch, 1550, QList<float>(300, 64.5f));
        const QImage image = Grab();

        const QPoint edited_user = At(kPatternStart + 400, 64.5);
        const QPoint edited_rendered = At(kPatternStart + 400, 60.5);
        QCOMPARE(SeenAt(image, edited_user.x(), edited_user.y()), Seen::kWhite);
        QCOMPARE(SeenAt(image, edited_rendered.x(), edited_rendered.y()), Seen::kGrey);
        const QPoint rendered_only = At(kPatternStart + 1000, 60.5);
        QCOMPARE(SeenAt(image, rendered_only.x(), rendered_only.y()), Seen::kWhite);
        QCOMPARE(SeenAt(image, rendered_only.x(), At(kPatternStart + 1000, 64.5).y()), Seen::kNothing);
        for (const double pitch : {60.5, 64.5}) {
            const QPoint outside = At(kPatternStart + 1700, pitch);
            QCOMPARE(SeenAt(image, outside.x(), outside.y()), Seen::kNothing);
        }

        state->SetPitchMode(false);
        QCOMPARE(SeenAt(Grab(), edited_user.x(), edited_user.y()), Seen::kNothing);
    }
};

QTEST_MAIN(TestPitchLine)
#include "test_pitch_line.moc"
