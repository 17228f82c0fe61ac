// The curve canvas of the parameter panels under a shown PianoArea over a
// fixture work: what it paints (sampled pixels where the look is the
// behaviour), pen, eraser and fader strokes with QTest events, each one undo
// step whose undo gives back the saved bytes, the palette of the right
// button, the engine's volume envelope (null device) and the rendering asked
// for after power strokes.

#include <QAbstractButton>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/AudioApi.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/module/PianoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/params/ParamsArea.h"
#include "view/piano/params/ParamsToolBar.h"
#include "view/piano/params/ParamsWidget.h"
#include "view/piano/params/RightWidget.h"
#include "view/support/FixtureWork.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/StrokeCheck.h"
#include "view/support/UndoSteps.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/undo/command/params/CurveEditCommand.h"
#include "works/bean/FragmentSpan.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(900, 600);
constexpr int kPatternStart = 1920;  // song ticks
constexpr int kPatternLength = 3840;  // 4 s at 120 BPM
// Notes in pattern ticks: 960 .. 1440 (consonant 120) and 1920 .. 2400.
constexpr int kFirstNote = 960;
constexpr int kSecondNote = 1920;
constexpr int kNoteWidth = 480;
constexpr int kConsonant = 120;
constexpr float kTolerance = 1e-4f;
const QColor kTrackColor(QStringLiteral("#EC8E59"));

MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Pixels: the curves are only painted, so where a light line lies is the
// behaviour. A line (white edit or grey reference, antialiased over two rows
// at most) near row y.
bool BrightNear(const QImage& image, int x, double y, int min_low = 90) {
    for (int dy = -2; dy <= 2; ++dy) {
        const int row = static_cast<int>(std::lround(y)) + dy;
        if (row < 0 || row >= image.height()) {
            continue;
        }
        const QColor c = image.pixelColor(x, row);
        if (std::min({c.red(), c.green(), c.blue()}) >= min_low) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TestParamsCanvas : public test::ViewTestCase {
    Q_OBJECT

private:
    std::unique_ptr<test::FixtureWork> fixture;
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
    PianoArea* area = nullptr;
    QUndoStack* stack = nullptr;

    PianoState* State() const { return area->GetState(); }
    PianoWidget* View() const { return area->GetPianoWidget(); }
    ScaledXAxis* Axis() const { return View()->GetScaledXAxis(); }
    QWidget* Panel(int i = 0) const { return area->GetParamsArea()->Panels().at(i); }
    RightWidget* Canvas(int i = 0) const { return Panel(i)->findChild<ParamsWidget*>()->GetRightWidget(); }
    QAbstractButton* Button(const char* name, int i = 0) const {
        return Panel(i)->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    void UseKind(CurveType kind, bool edit = true, int i = 0) {
        auto* button = Panel(i)->findChild<QPushButton*>(edit ? QStringLiteral("edit_type_btn_")
                                                              : QStringLiteral("preview_type_btn_"));
        button->menu()->actions().at(kind)->trigger();
    }
    void UseTool(const char* button, int i = 0) { QTest::mouseClick(Button(button, i), Qt::LeftButton); }

    int H() const { return Canvas()->height(); }
    // The canvas x of pattern tick `tick` (the piano view's viewport x).
    int X(int tick) const { return Axis()->TickToViewX(kPatternStart + tick); }
    // The pattern tick under canvas x.
    int Tick(int x) const { return Axis()->ViewportXToTick(x) - kPatternStart; }
    double Y(CurveType kind, double value) const { return RightWidget::ValueToY(kind, value, H()); }
    QList<float> Curve(CurveType kind) const { return pattern->GetCurve(kind); }
    QImage Grab() const { return Canvas()->grab().toImage().scaled(Canvas()->size()); }
    QByteArray Bytes() const { return ProjectFileManager().SerializeProject(work, QStringLiteral("work.vn")); }

    void Stroke(const QList<QPoint>& points) { test::DragThrough(Canvas(), points); }

    // The curve command of the last step.
    const CurveEditCommand* LastStroke() const { return test::OnlyCommandOfLastStep<CurveEditCommand>(stack); }

    // The last step is one "编辑曲线" that undoes to `before` and redoes to
    // what it made.
    void CheckOneExactStep(const QByteArray& before) {
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("编辑曲线"));
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    // Rendered power: `first` up to 2 s, `second` after; a negative
    // `second`: `first` up to 2.2 s and nothing after (a fragment's last
    // 0.3 s are its tail, not written).
    void RenderPower(float first, float second) {
        work->ResetParams();
        FragmentSpan span;
        span.pattern_id = pattern->GetPatternId();
        span.pattern_start_tick = kPatternStart;
        span.pattern_length = kPatternLength;
        span.start_time = 0.0;
        span.end_time = second < 0.0f ? 2.5 : 4.3;
        std::vector<float> pows(second < 0.0f ? 500 : 400, first);
        if (second >= 0.0f) {
            pows.insert(pows.end(), 462, second);
        }
        work->SetAdditionParameter(span, pows);
    }

    void SelectWithRubberBand(int from_tick, int to_tick) {
        const double top = View()->GetYAxis()->PitchToY(80);
        const double bottom = View()->GetYAxis()->PitchToY(40);
        const QPoint from = View()->mapFromScene(QPointF(Axis()->TickToSceneX(kPatternStart + from_tick), top));
        const QPoint to = View()->mapFromScene(QPointF(Axis()->TickToSceneX(kPatternStart + to_tick), bottom));
        test::Drag(View()->viewport(), from, to);
    }

protected:
    void tidyUp() override {
        delete area;
        area = nullptr;
        delete stack;
        stack = nullptr;
        Settle();
        pattern.reset();
        track.reset();
        work.reset();
        fixture.reset();
    }

private slots:
    void init() {
        fixture = std::make_unique<test::FixtureWork>();
        auto blank = test::MakeBlankWork(38400);
        auto made = test::AddSingTrack(*blank, kTrackColor.name(), {{kPatternStart, kPatternLength}});
        auto shell = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        auto first = test::MakeLaNote(kFirstNote, kNoteWidth, 62, QStringLiteral("啦"));
        first->SetUserConsonantLen(kConsonant);
        shell->AddNote(first);
        shell->AddNote(test::MakeLaNote(kSecondNote, kNoteWidth, 60, QStringLiteral("啦")));
        work = fixture->Open(blank);
        QVERIFY2(work, qPrintable(fixture->Error()));
        track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
        QVERIFY(track);
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);

        area = new PianoArea();
        area->InitView();
        area->InitConnect();
        QVERIFY(test::ShowAtSize(area, kAreaSize));
        emit PianoModuleService::GetInstance()->SwitchPattern(track, pattern);
        QCOMPARE(State()->GetPattern(), pattern);
        stack = new QUndoStack();
        State()->seams.push_command = [this](QUndoCommand* command) { stack->push(command); };
        State()->SetParamsAreaOpen(true);
        Settle();
        // 0.1 pixel per tick, the pattern's start 100 pixels in: the
        // pattern spans canvas x 100 .. 484.
        View()->SetScaleX(2.0);
        View()->ScrollTickToViewX(kPatternStart, 100);
        View()->AlignPitchToY(62, 200);
        Settle();
        QCOMPARE(X(0), 100);
        QCOMPARE(X(kPatternLength), 484);
        QVERIFY(Canvas()->width() > 500);
        QVERIFY(H() > 80);
    }

    // ---- Painting ----

    // Unedited volume is its neutral 1.0 at mid height; unedited power
    // follows the rendered power; only the audible window is drawn.
    void uneditedCurves() {
        RenderPower(0.25f, 0.75f);
        pattern->SetPlayDur(3000);  // audible: pattern ticks 0 .. 3000
        QImage power = Grab();
        QVERIFY(BrightNear(power, X(960), Y(kCurvePower, 0.25)));
        QVERIFY(!BrightNear(power, X(960), Y(kCurvePower, 0.75)));
        QVERIFY(BrightNear(power, X(2500), Y(kCurvePower, 0.75)));
        QVERIFY(!BrightNear(power, X(3400), Y(kCurvePower, 0.75)));

        UseKind(kCurveVolume);
        UseKind(kCurveNone, false);
        const QImage volume = Grab();
        for (int tick : {200, 1500, 2800}) {
            QVERIFY2(BrightNear(volume, X(tick), H() / 2.0), qPrintable(QString::number(tick)));
        }
        QVERIFY(!BrightNear(volume, X(3400), H() / 2.0));
        QVERIFY(!BrightNear(volume, 50, H() / 2.0));  // before the pattern
    }

    void erasingPowerBringsBackTheReference() {
        RenderPower(0.25f, 0.25f);
        pattern->SetCurveValues(kCurvePower, 500, QList<float>(1500, 0.75f));
        QImage image = Grab();
        QVERIFY(BrightNear(image, X(1200), Y(kCurvePower, 0.75)));
        // The reference under the edit.
        QVERIFY(BrightNear(image, X(1200), Y(kCurvePower, 0.25), 60));
        QVERIFY(!BrightNear(image, X(1200), Y(kCurvePower, 0.5) + 5, 60));

        UseTool("erase_btn_");
        const QByteArray before = Bytes();
        Stroke({QPoint(X(400), 10), QPoint(X(2100), 10)});
        QCOMPARE(Curve(kCurvePower).mid(300, 2000), QList<float>(2000, CurveContainer::kNotEdited));
        // The stroke asked for a parameter pass; until it has taken the
        // pattern, the canvas waits with it.
        QVERIFY(!BrightNear(Grab(), X(1200), Y(kCurvePower, 0.25)));
        test::EndRenderingPass();
        image = Grab();
        QVERIFY(!BrightNear(image, X(1200), Y(kCurvePower, 0.75)));
        QVERIFY(BrightNear(image, X(1200), Y(kCurvePower, 0.25)));
        CheckOneExactStep(before);
    }

    // The preview kind's line with its area below it filled; above the
    // line the canvas stays dark.
    void previewFillsBelowItsLine() {
        pattern->SetCurveValues(kCurveVolume, 0, QList<float>(kPatternLength + 1, 0.5f));  // y at 3/4 h
        const QImage image = Grab();
        const int x = X(1700);
        const int below = qGray(image.pixel(x, static_cast<int>(H() * 0.8)));
        const int above = qGray(image.pixel(x, static_cast<int>(H() * 0.65)));
        const int outside = qGray(image.pixel(50, static_cast<int>(H() * 0.8)));
        QVERIFY2(below > above, qPrintable(QStringLiteral("%1 vs %2").arg(below).arg(above)));
        QCOMPARE(above, outside);
    }

    void noteLinesInTheTracksColour() {
        const QImage image = Grab();
        for (int tick : {kFirstNote, kSecondNote}) {
            const QColor line = image.pixelColor(X(tick), H() / 3);
            const QColor plain = image.pixelColor(X(tick) + 5, H() / 3);
            QVERIFY(line != plain);
            // Orange over the dark background: red above green above blue.
            QVERIFY(line.red() > line.green() && line.green() > line.blue());
            QVERIFY(line.red() > plain.red() + 40);
        }
    }

    // A pattern that waits for a running pass shows only the background
    // lines and takes no stroke.
    void dirtyPatternDuringAPass() {
        UseKind(kCurveVolume);
        QVERIFY(BrightNear(Grab(), X(1000), H() / 2.0));
        test::StartRenderingPass();
        pattern->MarkDirty();
        QVERIFY(!BrightNear(Grab(), X(1000), H() / 2.0));
        const QByteArray before = Bytes();
        Stroke({QPoint(X(1000), 20), QPoint(X(1600), 20)});
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        QVERIFY(!Canvas()->IsStroking());
        QVERIFY(pattern->TakeDirty());
        test::EndRenderingPass();
    }

    // ---- Pen and eraser ----

    // The pen's y read as a value of the kind, kept in its range: off the
    // panel at the top gives the maximum, anywhere below it 0 (never the
    // -1 of "unedited").
    void penValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("y_in_heights");  // of the panel's height
        QTest::addColumn<float>("value");
        QTest::newRow("power a quarter down") << int(kCurvePower) << 0.25 << 0.75f;
        QTest::newRow("volume a quarter down") << int(kCurveVolume) << 0.25 << 1.5f;
        QTest::newRow("volume at mid height") << int(kCurveVolume) << 0.5 << 1.0f;
        QTest::newRow("power above the panel") << int(kCurvePower) << -0.5 << 1.0f;
        QTest::newRow("volume above the panel") << int(kCurveVolume) << -0.5 << 2.0f;
        QTest::newRow("power below the panel") << int(kCurvePower) << 1.5 << 0.0f;
        QTest::newRow("volume a panel below") << int(kCurveVolume) << 2.0 << 0.0f;
    }
    void penValues() {
        QFETCH(int, kind);
        QFETCH(double, y_in_heights);
        QFETCH(float, value);
        const auto type = static_cast<CurveType>(kind);
        UseKind(type);
        const QByteArray before = Bytes();
        const int y = static_cast<int>(std::lround(H() * y_in_heights));
        // Expected from the pixel row itself: (h - y) / h in the kind's units.
        const float max = RightWidget::MaxValue(type);
        const float expected = std::clamp(static_cast<float>((H() - y) / double(H()) * max), 0.0f, max);
        QVERIFY(std::abs(expected - value) < 0.02f);
        Stroke({QPoint(X(1000), y), QPoint(X(1400), y)});

        const int lo = Tick(X(1000));
        const int hi = Tick(X(1400));
        const QList<float> curve = Curve(type);
        for (int k = lo; k <= hi; ++k) {
            QVERIFY2(std::abs(curve[k] - expected) < kTolerance, qPrintable(QString::number(k)));
        }
        QCOMPARE(curve[lo - 1], CurveContainer::kNotEdited);
        QCOMPARE(curve[hi + 1], CurveContainer::kNotEdited);
        const CurveEditCommand* command = LastStroke();
        QVERIFY(command);
        QCOMPARE(command->Start(), lo);
        QCOMPARE(command->CurveType(), kind);
        QCOMPARE(command->NewValues(), curve.mid(lo, hi - lo + 1));
        CheckOneExactStep(before);
    }

    // A stroke that turns back is covered as a whole, past the press or
    // short of it.
    void strokeTurningBack_data() {
        QTest::addColumn<int>("back_to");  // pattern tick of the last point
        QTest::newRow("back past the press") << 600;
        QTest::newRow("back short of the press") << 1400;
    }
    void strokeTurningBack() {
        QFETCH(int, back_to);
        pattern->SetCurveValues(kCurvePower, 800, QList<float>(1200, 0.5f));
        const QByteArray before = Bytes();
        const QList<float> curve_before = Curve(kCurvePower);
        const QPoint press(X(1000), H() / 4);
        const QPoint turn(X(1800), H() / 8);
        const QPoint last(X(back_to), H() / 2);
        Stroke({press, turn, last});

        const int lo = std::min(Tick(press.x()), Tick(last.x()));
        const int hi = Tick(turn.x());
        const CurveEditCommand* command = LastStroke();
        QVERIFY(command);
        QCOMPARE(command->Start(), lo);
        QCOMPARE(command->OldValues(), curve_before.mid(lo, hi - lo + 1));
        QCOMPARE(command->NewValues(), Curve(kCurvePower).mid(lo, hi - lo + 1));
        QVERIFY(std::abs(Curve(kCurvePower)[hi] - 0.875f) < 0.02f);  // the turn was written
        CheckOneExactStep(before);
        stack->undo();
        QCOMPARE(Curve(kCurvePower), curve_before);
    }

    // What the stroke saves for its undo grows with it, to the left and to
    // the right, up to the curve's first and last tick: the step holds the
    // values the stroke found over exactly the ticks it touched, and its
    // undo gives them back and nothing else.
    void strokeCoversWhatItTouched_data() {
        QTest::addColumn<QList<int>>("ticks");  // pattern ticks: the press, then the moves
        QTest::newRow("left, then right past the press") << QList<int>{1800, 1200, 2600, 2000};
        QTest::newRow("right, left past the press, right past the turn") << QList<int>{1800, 2400, 900, 3000};
        QTest::newRow("from the last tick to the first") << QList<int>{kPatternLength, 0};
        QTest::newRow("from the first tick past the end and back") << QList<int>{0, kPatternLength + 300, 1000};
    }
    void strokeCoversWhatItTouched() {
        QFETCH(QList<int>, ticks);
        // Edits of their own on most ticks, so that a value saved for the
        // wrong tick shows.
        QList<float> edits;
        for (int k = 0; k <= kPatternLength; ++k) {
            edits.append(k % 7 == 0 ? CurveContainer::kNotEdited : 0.0001f * static_cast<float>(k));
        }
        pattern->SetCurveValues(kCurvePower, 0, edits);
        const QByteArray before = Bytes();
        QList<QPoint> points;
        int lo = kPatternLength;
        int hi = 0;
        for (int i = 0; i < ticks.size(); ++i) {
            points.append(QPoint(X(ticks[i]), H() / 8 + (i % 3) * H() / 4));
            QVERIFY(points.last().x() < Canvas()->width());
            const int tick = std::clamp(Tick(points.last().x()), 0, kPatternLength);
            lo = std::min(lo, tick);
            hi = std::max(hi, tick);
        }
        Stroke(points);

        test::CheckStrokeCovers(LastStroke(), edits, Curve(kCurvePower), lo, hi);
        if (QTest::currentTestFailed()) {
            return;
        }
        CheckOneExactStep(before);
        stack->undo();
        QCOMPARE(Curve(kCurvePower), edits);
    }

    // A move left of the pattern's start writes nothing and keeps the
    // previous point.
    void moveLeftOfThePatternChangesNothing() {
        pattern->SetCurveValues(kCurvePower, 0, QList<float>(600, 0.5f));
        const QByteArray before = Bytes();
        const QList<float> curve_before = Curve(kCurvePower);
        Stroke({QPoint(X(300), 20), QPoint(50, 30)});
        QCOMPARE(Curve(kCurvePower), curve_before);
        QCOMPARE(Bytes(), before);
    }

    // The volume stroke reaches the engine's envelope on its push, and its
    // undo gives the old envelope back.
    void volumeStrokeReachesTheEngine() {
        UseKind(kCurveVolume);
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
        AudioBridge::GetInstance()->AddTrack(track, false);
        const PatternID key = pattern->GetPatternId();
        auto envelope = [&key] { return audio::GetVolumeCurve(key.audio_track_id, key.audio_pattern_id); };
        const std::vector<float> unedited = envelope();
        QCOMPARE(unedited.size(), size_t(400));
        QCOMPARE(unedited[150], 1.0f);

        // Pattern ticks 960 .. 1920: 1 s to 2 s, drawn at 1.5.
        Stroke({QPoint(X(960), H() / 4), QPoint(X(1920), H() / 4)});
        const std::vector<float> drawn = envelope();
        const float gain = Curve(kCurveVolume)[1440];  // 1.5 s
        QVERIFY(std::abs(gain - 1.5f) < 0.02f);
        QCOMPARE(drawn[150], gain);
        QCOMPARE(drawn[50], 1.0f);
        QCOMPARE(drawn[250], 1.0f);
        stack->undo();
        QCOMPARE(envelope(), unedited);
        stack->redo();
        QCOMPARE(envelope(), drawn);

        AudioBridge::GetInstance()->RemoveTrack(track);
        AudioBridge::GetInstance()->ReleaseAudioEngine();
    }

    // One parameter pass after a power stroke; a volume stroke asks none.
    void renderingAfterPowerStrokesOnly_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("requests");
        QTest::newRow("power") << int(kCurvePower) << 1;
        QTest::newRow("volume") << int(kCurveVolume) << 0;
    }
    void renderingAfterPowerStrokesOnly() {
        QFETCH(int, kind);
        QFETCH(int, requests);
        UseKind(static_cast<CurveType>(kind));
        QList<int> types;
        const QMetaObject::Connection spy =
            connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
                    [&types](const WorkRenderingRequestEvent& event) { types.append(event.GetType()); });
        Stroke({QPoint(X(1000), 30), QPoint(X(1400), 40)});
        disconnect(spy);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(types, requests > 0 ? QList<int>{int(WorkRenderingRequestEvent::kParameter)} : QList<int>{});
    }

    // ---- Fader ----

    // Notes selected in the piano roll switch the panel to the fader, with
    // handles at their starts and the range from max(5, consonant) before
    // the first to the end of the last.
    void selectionSwitchesToTheFader() {
        RenderPower(0.5f, 0.5f);
        QSignalSpy selected(Canvas(), &RightWidget::NoteSelected);
        SelectWithRubberBand(kFirstNote - 100, kSecondNote + 100);
        QCOMPARE(State()->SelectedNoteItems().size(), 2);
        Grab();
        QCOMPARE(selected.count(), 1);
        QVERIFY(Button("fader_btn_")->isChecked());
        QVERIFY(!Button("pen_btn_")->isChecked());
        QCOMPARE(Canvas()->Tool(), kToolFader);
        QCOMPARE(Palette()->GetTool(MenuEditObj::kParamsKind), int(kToolFader));
        QVERIFY(Canvas()->HasFaderRange());
        QCOMPARE(Canvas()->FaderStart(), kFirstNote - kConsonant);
        QCOMPARE(Canvas()->FaderEnd(), kSecondNote + kNoteWidth);
        QCOMPARE(Canvas()->Handles().size(), 2);
        QCOMPARE(Canvas()->Handles().at(0).x(), double(X(kFirstNote)));
        QCOMPARE(Canvas()->Handles().at(1).x(), double(X(kSecondNote)));
        // On the edit line, drawn in red and white.
        QVERIFY(std::abs(Canvas()->Handles().at(0).y() - Y(kCurvePower, 0.5)) < 1.0);
        const QColor rim = Grab().pixelColor(X(kFirstNote) + 4, static_cast<int>(Y(kCurvePower, 0.5)));
        QVERIFY(rim.red() > rim.green() + 40);

        // The same selection painted again switches nothing.
        UseTool("pen_btn_");
        Grab();
        QCOMPARE(selected.count(), 1);
        QCOMPARE(Canvas()->Tool(), kToolPen);
    }

    // The shift follows the pointer (one panel height is 1.0); values
    // pushed past a limit stop there and regain their shape on the way back.
    void faderShift_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("first_leg");  // in panel heights, up positive
        QTest::addColumn<double>("second_leg");
        QTest::newRow("power up past 1 and back") << int(kCurvePower) << 0.25 << -0.25;
        QTest::newRow("power down past 0 and back") << int(kCurvePower) << -0.5 << 0.5;
        QTest::newRow("power up, back half way") << int(kCurvePower) << 0.25 << -0.125;
        QTest::newRow("volume up past 2 and back") << int(kCurveVolume) << 0.75 << -0.75;
        QTest::newRow("volume down") << int(kCurveVolume) << -0.25 << 0.0;
    }
    void faderShift() {
        QFETCH(int, kind);
        QFETCH(double, first_leg);
        QFETCH(double, second_leg);
        const auto type = static_cast<CurveType>(kind);
        const float max = RightWidget::MaxValue(type);
        UseKind(type);
        // A shape over the first note's range: 0.4 and 0.9 of the maximum.
        const int start = kFirstNote - kConsonant;
        const int end = kFirstNote + kNoteWidth;
        QList<float> shape;
        for (int k = start; k < end; ++k) {
            shape.append(k < 1200 ? 0.4f * max : 0.9f * max);
        }
        pattern->SetCurveValues(type, start, shape);
        const QByteArray before = Bytes();
        UseTool("fader_btn_");

        const int y0 = H() / 2;
        const int y1 = y0 - static_cast<int>(std::lround(first_leg * H()));
        const int y2 = y1 - static_cast<int>(std::lround(second_leg * H()));
        const float d1 = float(y0 - y1) / H();
        const float d2 = float(y1 - y2) / H();
        const int x = X(kFirstNote + 200);
        QTest::mousePress(Canvas(), Qt::LeftButton, {}, QPoint(x, y0));
        QVERIFY(Canvas()->IsStroking());
        QCOMPARE(Canvas()->FaderStart(), start);
        QCOMPARE(Canvas()->FaderEnd(), end);
        QTest::mouseMove(Canvas(), QPoint(x, (y0 + y1) / 2));
        QTest::mouseMove(Canvas(), QPoint(x, y1));
        QList<float> curve = Curve(type);
        for (int k = start; k < end; ++k) {
            const float was = shape[k - start];
            QVERIFY2(std::abs(curve[k] - std::clamp(was + d1, 0.0f, max)) < kTolerance, qPrintable(QString::number(k)));
        }
        QTest::mouseMove(Canvas(), QPoint(x, y2));
        QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(x, y2));
        curve = Curve(type);
        for (int k = start; k < end; ++k) {
            // Where the first leg did not clip, the values simply moved;
            // a clipped value comes back from its unclamped remembered one.
            const float was = shape[k - start];
            const float expected = std::clamp(was + d1 + d2, 0.0f, max);
            QVERIFY2(std::abs(curve[k] - expected) < 1e-3f,
                     qPrintable(QStringLiteral("%1: %2 not %3").arg(k).arg(curve[k]).arg(expected)));
        }
        QCOMPARE(curve[start - 1], CurveContainer::kNotEdited);
        QCOMPARE(curve[end + 1], CurveContainer::kNotEdited);
        const CurveEditCommand* command = LastStroke();
        QVERIFY(command);
        QCOMPARE(command->Start(), start);
        QCOMPARE(command->OldValues().mid(0, end - start), shape);
        CheckOneExactStep(before);
    }

    // Without a selection the note under the press is the range; power
    // without user values starts from the rendered power, and ticks with
    // neither keep -1, in the curve and in the command.
    void faderOnTheNoteUnderThePress() {
        RenderPower(0.5f, -1.0f);  // rendered up to 2.2 s: pattern tick 2112
        UseTool("fader_btn_");
        QVERIFY(!Canvas()->HasFaderRange());
        const QByteArray before = Bytes();
        const int start = kSecondNote - 5;  // no consonant: 5 ticks before
        const int end = kSecondNote + kNoteWidth;
        const int x = X(kSecondNote + 100);
        const int dy = H() / 10;
        // The note under the pointer shows its handle.
        test::Hover(Canvas(), QPoint(x, 40));
        Grab();
        QCOMPARE(Canvas()->Handles().size(), 1);
        QCOMPARE(Canvas()->Handles().first().x(), double(X(kSecondNote)));
        test::Drag(Canvas(), QPoint(x, 40), QPoint(x, 40 - dy));

        const float up = float(dy) / H();
        const QList<float> curve = Curve(kCurvePower);
        for (int k = start; k < end; ++k) {
            if (work->GetParameterValue(pattern->GetPatternId(), kCurvePower, k) >= 0.0f) {
                QVERIFY2(std::abs(curve[k] - (0.5f + up)) < kTolerance, qPrintable(QString::number(k)));
            } else {
                QCOMPARE(curve[k], CurveContainer::kNotEdited);
            }
        }
        QVERIFY(curve[2000] > 0.5f);
        QCOMPARE(curve[2300], CurveContainer::kNotEdited);
        QCOMPARE(curve[start - 1], CurveContainer::kNotEdited);
        const CurveEditCommand* command = LastStroke();
        QVERIFY(command);
        QCOMPARE(command->Start(), start);
        QCOMPARE(command->OldValues(), QList<float>(command->OldValues().size(), CurveContainer::kNotEdited));
        QCOMPARE(command->NewValues(), curve.mid(start, command->NewValues().size()));
        QVERIFY(command->NewValues().size() >= end - start);
        CheckOneExactStep(before);
    }

    // No selection and no note under the press: no stroke, nothing pushed.
    void faderWithoutANotePushesNothing() {
        RenderPower(0.5f, 0.5f);
        UseTool("fader_btn_");
        const QByteArray before = Bytes();
        test::Drag(Canvas(), QPoint(X(300), 40), QPoint(X(300), 10));
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
    }

    // ---- Palette ----

    // A right press opens the parameter palette and draws nothing; sliding
    // onto the eraser and releasing chooses it for the panel.
    void paletteChoosesTheEraser() {
        QSignalSpy changed(Canvas(), &RightWidget::ToolTypeChanged);
        const QByteArray before = Bytes();
        const QPoint press(X(1000), 30);
        QTest::mousePress(Canvas(), Qt::RightButton, {}, press);
        QVERIFY(Palette()->isVisible());
        QCOMPARE(Palette()->OpenKind(), int(MenuEditObj::kParamsKind));
        QWidget* eraser = nullptr;
        for (QWidget* item : Palette()->ToolItems()) {
            if (Palette()->ToolOfItem(item) == kToolEraser) {
                eraser = item;
            }
        }
        QVERIFY(eraser);
        const QPoint onto = Canvas()->mapFromGlobal(eraser->mapToGlobal(eraser->rect().center()));
        QTest::mouseMove(Canvas(), onto);
        QVERIFY(Palette()->IsItemHighlighted(eraser));
        QTest::mouseRelease(Canvas(), Qt::RightButton, {}, onto);

        QVERIFY(!Palette()->isVisible());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<ToolType>(), kToolEraser);
        QVERIFY(Button("erase_btn_")->isChecked());
        QVERIFY(!Button("pen_btn_")->isChecked());
        QCOMPARE(Canvas()->Tool(), kToolEraser);
        QCOMPARE(Canvas()->cursor().pixmap().toImage(),
                 View()->ToolCursor(QStringLiteral(":/cursor/cursor_eraser")).pixmap().toImage());
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
    }
};

QTEST_MAIN(TestParamsCanvas)
#include "test_params_canvas.moc"
