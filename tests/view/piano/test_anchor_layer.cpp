// The anchor tool of the pitch mode over a fixture work, driven with QTest
// events on a shown view: placing, hitting, dragging and deleting anchors,
// each press and release one undo step; the panel and its buttons; anchors
// that keep their pitch across a vertical zoom; applying the curve through
// the anchors into the pitch curve (one step with the anchors, its undo
// giving back the saved bytes), and applying with nothing to write.
#include <QImage>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/provider/ModelProvider.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/AnchorLayer.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/undo/command/params/AnchorCommand.h"
#include "view/undo/command/params/CurveEditCommand.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kPatternStart = 480;  // song ticks
constexpr int kPatternLength = 1920;
constexpr float kTolerance = 1e-3f;
const QString kEditStep = QStringLiteral("编辑锚点");
const QString kApplyStep = QStringLiteral("提交锚点");

MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

// Ticks and pitches of an anchor set, in order.
QList<QPointF> Values(const AnchorState& anchors) {
    QList<QPointF> values;
    for (const std::shared_ptr<QPointF>& point : anchors.points) {
        values.append(*point);
    }
    return values;
}

// The same rectangle within a hundredth of a pixel.
bool Near(const QRectF& a, const QRectF& b) {
    constexpr double kSlack = 0.01;
    return std::abs(a.left() - b.left()) < kSlack && std::abs(a.top() - b.top()) < kSlack &&
           std::abs(a.width() - b.width()) < kSlack && std::abs(a.height() - b.height()) < kSlack;
}

QString Text(const QRectF& r) {
    return QStringLiteral("%1, %2, %3 x %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

}  // namespace

class TestAnchorLayer : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;  // song ticks 480 .. 2400

    QWidget* Viewport() const { return view->viewport(); }
    AnchorLayer* Layer() const { return state->GetScene()->GetPitchLineEditor()->GetAnchorLayer(); }
    QList<QPointF> Shown() const { return Values(Layer()->Anchors()); }
    // The viewport point of song tick `tick` at `pitch`.
    QPoint At(int tick, double pitch) const {
        return view->mapFromScene(
            QPointF(state->GetXAxis()->TickToSceneX(tick), state->GetYAxis()->PitchToY(pitch)));
    }
    // The anchor a press at a viewport point places.
    QPointF AnchorOf(QPoint p) const {
        const QPointF scene = view->mapToScene(p);
        return QPointF(state->GetXAxis()->SceneXToTick(scene.x()), state->GetYAxis()->YToPitch(scene.y()));
    }
    // Where an anchor is at the axes' current scales.
    QPointF SceneOf(const QPointF& anchor) const {
        return QPointF(state->GetXAxis()->TickToSceneX(static_cast<int>(anchor.x())),
                       state->GetYAxis()->PitchToY(anchor.y()));
    }
    QPoint ViewOf(const QPointF& anchor) const { return view->mapFromScene(SceneOf(anchor)); }
    QPoint ApplyButton() const { return view->mapFromScene(Layer()->ApplyRect().center()); }
    QPoint CancelButton() const { return view->mapFromScene(Layer()->CancelRect().center()); }
    QList<float> Pitch() const { return pattern->GetCurve(kCurvePitch); }

    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(Viewport(), button, {}, p);
        QTest::mouseRelease(Viewport(), button, {}, p);
    }
    // Clicks each point; every click must add one anchor and one step.
    void Place(const QList<QPoint>& points) {
        for (const QPoint& p : points) {
            const int count = Layer()->Anchors().points.size();
            const int steps = stack->count();
            Click(p);
            QCOMPARE(Layer()->Anchors().points.size(), count + 1);
            QCOMPARE(stack->count(), steps + 1);
        }
    }
    // The step on top of the stack.
    const QUndoCommand* Top() const { return stack->count() ? stack->command(stack->count() - 1) : nullptr; }

protected:
    void tidyUp() override {
        pattern.reset();
        ClosePianoRig();
    }

private slots:
    // Every case at two key heights (keys of 19 px, keys shrunk).
    void initTestCase_data() { AddKeyHeightRows(); }

    void init() {
        Palette()->SetTool(MenuEditObj::kPitchKind, kToolAnchor);
        auto blank = test::MakeBlankWork();
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{kPatternStart, kPatternLength}});
        OpenPianoRig(blank, {1000, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        state->SwitchPattern(track, pattern);
        state->SetPitchMode(true);
        // 0.2 pixels per tick, song tick 0 80 pixels in: the pattern spans
        // viewport x 176 .. 560.
        view->SetScaleX(4.0);
        view->ScrollTickToViewX(0, 80);
        ShowKeysOfTheRow();
        view->AlignPitchToY(62, 300);
        QCoreApplication::processEvents();
        QVERIFY(Layer());
        QVERIFY(Layer()->Anchors().points.isEmpty());
    }

    // ---- The anchor set ----

    // A click adds an anchor at its tick and pitch, after those of smaller
    // tick and before those of the same or a greater one.
    void sortedInsertion_data() {
        QTest::addColumn<QList<int>>("ticks");  // placed first, at pitches 60.5, 64.5, ...
        QTest::addColumn<int>("tick");          // then one at pitch 58.5
        QTest::addColumn<int>("index");
        QTest::newRow("empty") << QList<int>{} << 1200 << 0;
        QTest::newRow("first") << QList<int>{1200, 1600} << 800 << 0;
        QTest::newRow("between") << QList<int>{1200, 1600} << 1400 << 1;
        QTest::newRow("last") << QList<int>{1200, 1600} << 2000 << 2;
        QTest::newRow("an equal tick") << QList<int>{1200, 1600, 2000} << 1600 << 1;
    }
    void sortedInsertion() {
        QFETCH(QList<int>, ticks);
        QFETCH(int, tick);
        QFETCH(int, index);
        QList<QPoint> points;
        for (int i = 0; i < ticks.size(); ++i) {
            points.append(At(ticks[i], 60.5 + 4 * i));
        }
        Place(points);
        const QPoint p = At(tick, 58.5);
        Place({p});

        const QList<QPointF> shown = Shown();
        QCOMPARE(shown.size(), ticks.size() + 1);
        QCOMPARE(shown[index], AnchorOf(p));
        for (int i = 1; i < shown.size(); ++i) {
            QVERIFY(shown[i - 1].x() <= shown[i].x());
        }
        for (int i = 0; i < stack->count(); ++i) {
            QCOMPARE(stack->text(i), kEditStep);
        }
    }

    // An anchor is hit within 5 screen pixels on each axis of its centre,
    // whatever the key height.
    void hitWithinFivePixels_data() {
        QTest::addColumn<QPointF>("offset");  // in pixels
        QTest::addColumn<bool>("hit");
        QTest::newRow("centre") << QPointF(0, 0) << true;
        QTest::newRow("4.9 right") << QPointF(4.9, 0) << true;
        QTest::newRow("4.9 up and 4.9 left") << QPointF(-4.9, -4.9) << true;
        QTest::newRow("5.1 right") << QPointF(5.1, 0) << false;
        QTest::newRow("5.1 down") << QPointF(0, 5.1) << false;
    }
    void hitWithinFivePixels() {
        QFETCH(QPointF, offset);
        QFETCH(bool, hit);
        Place({At(1200, 62.5)});
        const std::shared_ptr<QPointF> anchor = Layer()->Anchors().points.first();
        const QPointF scene_offset(offset.x(), state->GetYAxis()->PixelsToSceneY(offset.y()));
        QCOMPARE(Layer()->AnchorAt(SceneOf(*anchor) + scene_offset), hit ? anchor : nullptr);
    }

    // A press on an anchor drags that very point object, but never onto or
    // past the pattern's edges; a press beside it adds one.
    void dragKeepsThePointInsideThePattern() {
        const QPoint placed = At(1200, 62.5);
        Place({placed});
        const std::shared_ptr<QPointF> anchor = Layer()->Anchors().points.first();
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, ViewOf(*anchor) + QPoint(-3, 3));
        const QPoint to = At(1600, 65.5);
        QTest::mouseMove(Viewport(), to);
        QCOMPARE(Layer()->Anchors().points.size(), 1);
        QCOMPARE(Layer()->Anchors().points.first(), anchor);
        QCOMPARE(*anchor, AnchorOf(to));
        for (const QPoint& outside : {At(2600, 60.5), At(300, 60.5)}) {
            QTest::mouseMove(Viewport(), outside);
            QCOMPARE(*anchor, AnchorOf(to));
        }
        for (const QPoint& edge : {At(kPatternStart + kPatternLength, 60.5), At(kPatternStart, 60.5)}) {
            QTest::mouseMove(Viewport(), edge);
            QVERIFY(anchor->x() > kPatternStart && anchor->x() < kPatternStart + kPatternLength);
            QCOMPARE(Layer()->Anchors().points.first(), anchor);
        }
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(300, 60.5));
        QCOMPARE(Shown().size(), 1);
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->text(1), kEditStep);

        // 6 pixels beside it: a second anchor.
        Place({ViewOf(Shown().first()) + QPoint(6, 0)});
    }

    // A press with the right button drags the anchor under it, and its
    // release deletes it; undo brings it back.
    void rightReleaseDeletes() {
        Place({At(1000, 61.5), At(1600, 63.5)});
        const QList<QPointF> placed = Shown();
        Click(ViewOf(placed[0]), Qt::RightButton);
        QCOMPARE(Shown(), QList<QPointF>{placed[1]});
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->text(2), kEditStep);
        QVERIFY(!Palette()->isVisible());

        // A left drag, then a right click while the left button is held,
        // deletes as well, in the same step.
        const QPoint to = At(1700, 63.5);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, ViewOf(placed[1]));
        QTest::mouseMove(Viewport(), to);
        QTest::mousePress(Viewport(), Qt::RightButton, {}, to);
        QTest::mouseRelease(Viewport(), Qt::RightButton, {}, to);
        QVERIFY(Shown().isEmpty());
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(stack->count(), 4);
        QVERIFY(!Palette()->isVisible());

        stack->undo();
        QCOMPARE(Shown(), QList<QPointF>{placed[1]});
        stack->undo();
        QCOMPARE(Shown(), placed);
    }

    // On screen, the panel reaches 30 pixels past the outermost anchors, at
    // least 64 x 32; its 24-pixel buttons sit in its top right corner.
    void panelAndButtons_data() {
        QTest::addColumn<QList<QPoint>>("anchors");  // ticks and tenths of a pitch
        QTest::newRow("one") << QList<QPoint>{{1200, 625}};
        QTest::newRow("two on one tick") << QList<QPoint>{{1200, 605}, {1200, 645}};
        QTest::newRow("several") << QList<QPoint>{{900, 615}, {1300, 655}, {1900, 595}};
    }
    void panelAndButtons() {
        QFETCH(QList<QPoint>, anchors);
        QVERIFY(!Layer()->PanelRect().isValid());
        QList<QPoint> points;
        for (const QPoint& a : anchors) {
            points.append(At(a.x(), a.y() / 10.0));
        }
        Place(points);

        // In viewport pixels.
        const QTransform shown = view->viewportTransform();
        double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
        for (const QPointF& anchor : Shown()) {
            const QPointF at = shown.map(SceneOf(anchor));
            left = std::min(left, at.x());
            right = std::max(right, at.x());
            top = std::min(top, at.y());
            bottom = std::max(bottom, at.y());
        }
        const QRectF panel = shown.mapRect(Layer()->PanelRect());
        const QRectF wanted(left - 30, top - 30, std::max(right - left + 60, 64.0), std::max(bottom - top + 60, 32.0));
        QVERIFY2(Near(panel, wanted), qPrintable(Text(panel)));
        const QRectF cancel = shown.mapRect(Layer()->CancelRect());
        QVERIFY2(Near(cancel, QRectF(panel.right() - 30, panel.top() + 4, 24, 24)), qPrintable(Text(cancel)));
        const QRectF apply = shown.mapRect(Layer()->ApplyRect());
        QVERIFY2(Near(apply, QRectF(panel.right() - 54, panel.top() + 4, 24, 24)), qPrintable(Text(apply)));
        QCOMPARE(Layer()->Anchors().path.isEmpty(), anchors.size() == 1);
        if (anchors.size() > 1) {
            QCOMPARE(Layer()->Anchors().path.elementCount(), 1 + 3 * (anchors.size() - 1));
        }
    }

    // ---- Steps ----

    // Every press and release is one step, a press that changes nothing
    // included; undo shows the anchors of before as new point objects, and
    // redo those of after.
    void everyPressReleaseIsOneStep() {
        Place({At(1000, 61.5), At(1600, 63.5)});
        const QList<QPointF> two = Shown();
        Click(ViewOf(two[0]));
        QCOMPARE(stack->count(), 3);
        QCOMPARE(Shown(), two);
        const QList<std::shared_ptr<QPointF>> objects = Layer()->Anchors().points;

        const QPoint to = At(1300, 66.5);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, ViewOf(two[1]));
        QTest::mouseMove(Viewport(), to);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(stack->count(), 4);
        const QList<QPointF> moved{two[0], AnchorOf(to)};
        QCOMPARE(Shown(), moved);
        for (int i = 0; i < stack->count(); ++i) {
            QCOMPARE(stack->text(i), kEditStep);
            QCOMPARE(stack->command(i)->childCount(), 1);
            const auto* command = dynamic_cast<const AnchorCommand*>(stack->command(i)->child(0));
            QVERIFY(command);
            QVERIFY(command->NeedResetAi());
            QVERIFY(!command->NeedResetPlay());
        }

        stack->undo();
        QCOMPARE(Shown(), two);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(Layer()->Anchors().points[i] != objects[i]);
        }
        stack->redo();
        QCOMPARE(Shown(), moved);
        stack->undo();
        stack->undo();
        stack->undo();
        QCOMPARE(Shown(), QList<QPointF>{two[0]});
        stack->undo();
        QVERIFY(Shown().isEmpty());
    }

    // The cancel button clears the anchors as one step; undo brings them
    // back. The work is not touched.
    void cancelThenUndo() {
        const QByteArray bytes = Bytes();
        Place({At(1000, 61.5), At(1600, 63.5)});
        const QList<QPointF> two = Shown();
        Click(CancelButton());
        QVERIFY(Shown().isEmpty());
        QVERIFY(!Layer()->PanelRect().isValid());
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->text(2), kEditStep);
        stack->undo();
        QCOMPARE(Shown(), two);
        QCOMPARE(Bytes(), bytes);
    }

    // A tool change clears the anchors, outside the undo stack.
    void toolChangeClears() {
        Place({At(1000, 61.5), At(1600, 63.5)});
        emit state->SnPianoToolChanged();
        QVERIFY(Shown().isEmpty());
        QCOMPARE(stack->count(), 2);
    }

    // A release while a rendering pass reads the model gives back the
    // anchors of the press and pushes nothing; once the pass ended, presses
    // take steps again.
    void releaseDuringPassGivesBack() {
        Place({At(1000, 61.5)});
        const QList<QPointF> one = Shown();
        const QPoint added = At(1600, 63.5);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, added);
        QCOMPARE(Shown().size(), 2);
        test::StartRenderingPass();
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, added);
        QCOMPARE(Shown(), one);
        QCOMPARE(stack->count(), 1);
        Click(added);  // the gate is closed: no press
        QCOMPARE(Shown(), one);
        test::EndRenderingPass();
        Place({added});
    }

    // ---- Zoom ----

    // After a vertical zoom each anchor keeps its pitch: it is painted and
    // hit at the row of that pitch at the new scale, and a press there drags
    // it.
    void verticalZoomKeepsPitch_data() {
        QTest::addColumn<double>("angle");
        QTest::newRow("in") << 240.0;
        QTest::newRow("out") << -240.0;
    }
    void verticalZoomKeepsPitch() {
        QFETCH(double, angle);
        Place({At(1000, 60.5), At(1600, 63.5)});
        const QList<QPointF> placed = Shown();
        const double factor = state->GetYAxis()->scale_factor();
        QVERIFY(view->WheelScaleY(angle, QPointF(300, 200)));
        QVERIFY(state->GetYAxis()->scale_factor() != factor);
        QCOMPARE(Shown(), placed);

        const QImage image = Viewport()->grab().toImage();
        for (const QPointF& anchor : placed) {
            const QPointF scene = SceneOf(anchor);
            QCOMPARE(Layer()->AnchorAt(scene), Layer()->Anchors().points[placed.indexOf(anchor)]);
            // The red centre is where the anchor is (the white path runs
            // level through it).
            const QPoint p = view->mapFromScene(scene);
            bool red = false;
            for (int dx = -2; dx <= 2; ++dx) {
                for (int dy = -2; dy <= 2; ++dy) {
                    const QColor c = image.pixelColor(p + QPoint(dx, dy));
                    red = red || (c.red() > 200 && c.green() < 120 && c.blue() < 120);
                }
            }
            QVERIFY2(red, qPrintable(QString::number(anchor.y())));
        }
        const QPoint to = At(1200, 66.5);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, view->mapFromScene(SceneOf(placed[1])));
        QTest::mouseMove(Viewport(), to);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(Shown(), (QList<QPointF>{placed[0], AnchorOf(to)}));
    }

    // ---- Apply ----

    // Two anchors at one pitch write that pitch over their ticks, and
    // nothing else, as one step with the anchors; the release adds none.
    // Undo gives back the anchors and the curve; redo applies again.
    void applyOnePitch() {
        const QByteArray bytes = Bytes();
        Place({At(1000, 62.5), At(1800, 62.5)});
        const QList<QPointF> placed = Shown();
        QCOMPARE(placed[0].y(), placed[1].y());
        int requests = 0;
        const QMetaObject::Connection spy =
            connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
                    [&requests](const WorkRenderingRequestEvent&) { ++requests; });
        Click(ApplyButton());
        disconnect(spy);
        QCOMPARE(requests, 1);

        QVERIFY(Shown().isEmpty());
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->text(2), kApplyStep);
        QCOMPARE(Top()->childCount(), 2);
        QVERIFY(dynamic_cast<const AnchorCommand*>(Top()->child(0)));
        const auto* curve_command = dynamic_cast<const CurveEditCommand*>(Top()->child(1));
        QVERIFY(curve_command);
        const int first = int(placed[0].x()) - kPatternStart;
        const int last = int(placed[1].x()) - kPatternStart;
        QCOMPARE(curve_command->Start(), first);
        QCOMPARE(curve_command->OldValues(), QList<float>(last - first + 1, CurveContainer::kNotEdited));
        const QList<float> curve = Pitch();
        for (int k = 0; k < curve.size(); ++k) {
            QCOMPARE(curve[k], k < first || k > last ? CurveContainer::kNotEdited : float(placed[0].y()));
        }
        QCOMPARE(curve_command->NewValues(), curve.mid(first, last - first + 1));
        const QByteArray applied = Bytes();
        QVERIFY(applied != bytes);

        stack->undo();
        QCOMPARE(Shown(), placed);
        QCOMPARE(Bytes(), bytes);
        stack->redo();
        QVERIFY(Shown().isEmpty());
        QCOMPARE(Bytes(), applied);
    }

    // The curve follows the drawn path: a flat stretch holds its pitch
    // exactly up to the next anchor, each anchor's tick holds its pitch, and
    // a steep stretch rises from one anchor's pitch to the next, through
    // their mean at its middle tick.
    void applyFollowsTheCurve() {
        Place({At(800, 60.5), At(1400, 60.5), At(1600, 70.5), At(2200, 64.5)});
        const QList<QPointF> placed = Shown();
        QCOMPARE(placed[0].y(), placed[1].y());
        Click(ApplyButton());
        QCOMPARE(stack->text(stack->count() - 1), kApplyStep);

        const QList<float> curve = Pitch();
        auto value = [&curve](double tick) { return curve[int(tick) - kPatternStart]; };
        for (int t = int(placed[0].x()); t <= int(placed[1].x()); ++t) {
            QCOMPARE(value(t), float(placed[0].y()));
        }
        for (const QPointF& anchor : placed) {
            QVERIFY2(std::abs(value(anchor.x()) - anchor.y()) < kTolerance, qPrintable(QString::number(anchor.x())));
        }
        const QPointF& b = placed[1];
        const QPointF& c = placed[2];
        for (int t = int(b.x()) + 1; t <= int(c.x()); ++t) {
            QVERIFY(value(t) >= value(t - 1));
        }
        QVERIFY(value(b.x() + 1) - b.y() < 0.01);  // leaves b level
        const int middle = int(b.x() + c.x()) / 2;
        if (int(b.x() + c.x()) % 2 == 0) {
            QVERIFY(std::abs(value(middle) - (b.y() + c.y()) / 2) < kTolerance);
        }
        QCOMPARE(value(placed[3].x() + 1), CurveContainer::kNotEdited);
    }

    // Anchors that reach outside the pattern (it moved since they were
    // placed) write only its own ticks, 0 .. real_dur.
    void applyOnlyInsideThePattern_data() {
        QTest::addColumn<int>("moved_to");  // the pattern's new start
        QTest::newRow("first anchor before the start") << 900;
        QTest::newRow("last anchor past the end") << 100;
    }
    void applyOnlyInsideThePattern() {
        QFETCH(int, moved_to);
        Place({At(700, 60.5), At(1400, 66.5), At(2300, 62.5)});
        const AnchorState placed = AnchorLayer::CopyAnchorState(Layer()->Anchors());
        pattern->SetRealPos(moved_to);
        QCoreApplication::processEvents();
        Click(ApplyButton());
        QCOMPARE(stack->text(stack->count() - 1), kApplyStep);

        const int lo = std::max(0, int(placed.points.first()->x()) - moved_to);
        const int hi = std::min(kPatternLength, int(placed.points.last()->x()) - moved_to);
        const QList<float> curve = Pitch();
        QCOMPARE(curve.size(), kPatternLength + 1);
        for (int k = 0; k < curve.size(); ++k) {
            if (k < lo || k > hi) {
                QCOMPARE(curve[k], CurveContainer::kNotEdited);
            } else {
                QVERIFY(std::abs(curve[k] - AnchorLayer::PitchOnCurve(placed, moved_to + k)) < kTolerance);
            }
        }
        const auto* command = dynamic_cast<const CurveEditCommand*>(Top()->child(1));
        QVERIFY(command);
        QCOMPARE(command->Start(), lo);
        QCOMPARE(command->NewValues().size(), hi - lo + 1);
    }

    // With nothing to write, apply acts as the cancel button: the anchors
    // go as one step whose undo brings them back, the curve stays.
    void applyWithNothingToWrite_data() {
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("moved_to");  // the pattern's new start, -1: stays
        QTest::newRow("one anchor") << QList<int>{1200} << -1;
        QTest::newRow("two on one tick") << QList<int>{1200, 1200} << -1;
        QTest::newRow("all before the pattern") << QList<int>{1000, 1400} << 2000;
        QTest::newRow("all after the pattern") << QList<int>{2000, 2300} << 0;
    }
    void applyWithNothingToWrite() {
        QFETCH(QList<int>, ticks);
        QFETCH(int, moved_to);
        QList<QPoint> points;
        for (int i = 0; i < ticks.size(); ++i) {
            points.append(At(ticks[i], 60.5 + 3 * i));
        }
        Place(points);
        const QList<QPointF> placed = Shown();
        if (moved_to >= 0) {
            pattern->SetRealPos(moved_to);
        }
        const QByteArray bytes = Bytes();
        int requests = 0;
        const QMetaObject::Connection spy =
            connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
                    [&requests](const WorkRenderingRequestEvent&) { ++requests; });
        Click(ApplyButton());
        disconnect(spy);

        QVERIFY(Shown().isEmpty());
        QCOMPARE(requests, 0);
        QCOMPARE(stack->count(), ticks.size() + 1);
        QCOMPARE(stack->text(ticks.size()), kEditStep);
        QCOMPARE(Bytes(), bytes);
        QCOMPARE(Pitch(), QList<float>(kPatternLength + 1, CurveContainer::kNotEdited));
        stack->undo();
        QCOMPARE(Shown(), placed);
    }

    // An anchor dragged above the scene's top writes pitches clamped to
    // 0 .. 127, in the curve and in the command.
    void applyClampsThePitch() {
        Place({At(1000, 62.5), At(1600, 64.5)});
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, ViewOf(Shown()[1]));
        QTest::mouseMove(Viewport(), At(1600, 140.0));
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(1600, 140.0));
        const QList<QPointF> placed = Shown();
        QVERIFY(placed[1].y() > 128.0);
        Click(ApplyButton());
        QCOMPARE(stack->text(stack->count() - 1), kApplyStep);

        const QList<float> curve = Pitch();
        const int first = int(placed[0].x()) - kPatternStart;
        const int last = int(placed[1].x()) - kPatternStart;
        for (int k = first; k <= last; ++k) {
            QVERIFY2(curve[k] >= 0.0f && curve[k] <= 127.0f, qPrintable(QString::number(k)));
        }
        QCOMPARE(curve[first], float(placed[0].y()));
        QCOMPARE(curve[last], 127.0f);
        const auto* command = dynamic_cast<const CurveEditCommand*>(Top()->child(1));
        QVERIFY(command);
        QCOMPARE(command->NewValues(), curve.mid(first, last - first + 1));
    }
};

QTEST_MAIN(TestAnchorLayer)
#include "test_anchor_layer.moc"
