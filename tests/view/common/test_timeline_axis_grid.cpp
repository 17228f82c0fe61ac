// The time axis and the grid walk: conversions and snapping on a fixture
// work (truncation toward zero, the grid measured from each bar's start,
// Ctrl held), the lines of the grid at several zoom factors and time
// signatures, and the scene rectangle following zoom and duration. Also the
// same calls with no open work.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <QtTest>

#include <limits>
#include <memory>

#include "models/works/WorkServices.h"
#include "view/common/TimelineTestView.h"
#include "view/common/timeline/TimelineGrid.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

enum class Op { kSceneXToTick, kSnapTick, kSceneXToSnappedTick, kTimeToSceneX, kSceneXToTime, kSnapUnitAt };

// Describes grid lines as "tick kind" words: B bar, b beat, u unit.
QString Describe(const std::vector<GridLine>& lines) {
    QStringList words;
    for (const GridLine& line : lines) {
        const char* kind = line.kind == GridLine::kBar ? "B" : line.kind == GridLine::kBeat ? "b" : "u";
        words << QString::number(line.tick) + QLatin1String(kind);
    }
    return words.join(QLatin1Char(' '));
}

// Holds or releases Ctrl as the window system reports it, so that the
// application's keyboard modifiers follow.
void SetCtrl(QWidget* widget, bool held) {
    if (held) {
        QTest::keyPress(widget->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    } else {
        QTest::keyRelease(widget->windowHandle(), Qt::Key_Control, Qt::NoModifier);
    }
}

}  // namespace

Q_DECLARE_METATYPE(Op)

class TestTimelineAxisGrid : public test::ViewTestCase {
    Q_OBJECT

private slots:
    void axis_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<double>("input");
        QTest::addColumn<bool>("beat_grid");
        QTest::addColumn<bool>("adsorb");  // the work's snap switch
        QTest::addColumn<int>("cells");    // grid division of the piano roll
        QTest::addColumn<bool>("three_four_from_bar_1");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expected");

        // Pixel to tick truncates toward zero, after dividing by unit then factor.
        QTest::newRow("x -0.01 is tick 0") << Op::kSceneXToTick << -0.01 << true << true << 16 << false << false << 1.0 << 0.0;
        QTest::newRow("x 23.99 is tick 479") << Op::kSceneXToTick << 23.99 << true << true << 16 << false << false << 1.0 << 479.0;
        QTest::newRow("x 24 at factor 2 is 240") << Op::kSceneXToTick << 24.0 << true << true << 16 << false << false << 2.0 << 240.0;
        // The beat grid, measured from the bar at 1920.
        QTest::newRow("beat 2399 -> 1920") << Op::kSnapTick << 2399.0 << true << true << 16 << false << false << 1.0 << 1920.0;
        QTest::newRow("beat 2400 stays") << Op::kSnapTick << 2400.0 << true << true << 16 << false << false << 1.0 << 2400.0;
        QTest::newRow("ctrl 2399 stays") << Op::kSnapTick << 2399.0 << true << true << 16 << false << true << 1.0 << 2399.0;
        QTest::newRow("ctrl 2400 stays") << Op::kSnapTick << 2400.0 << true << true << 16 << false << true << 1.0 << 2400.0;
        QTest::newRow("switch off 2399 stays") << Op::kSnapTick << 2399.0 << true << false << 16 << false << false << 1.0 << 2399.0;
        // The snap division: 1/16 is 120 ticks, 1/8 is 240.
        QTest::newRow("1/16 2399 -> 2280") << Op::kSnapTick << 2399.0 << false << true << 16 << false << false << 1.0 << 2280.0;
        QTest::newRow("1/8 2399 -> 2160") << Op::kSnapTick << 2399.0 << false << true << 8 << false << false << 1.0 << 2160.0;
        QTest::newRow("1/16 unit") << Op::kSnapUnitAt << 2399.0 << false << true << 16 << false << false << 1.0 << 120.0;
        QTest::newRow("beat unit") << Op::kSnapUnitAt << 2399.0 << true << true << 16 << false << false << 1.0 << 480.0;
        // Before the song: bar 0 starts at 0, so the tick moves toward zero.
        QTest::newRow("negative -> 0") << Op::kSnapTick << -100.0 << true << true << 16 << false << false << 1.0 << 0.0;
        // After a change to 3/4 at bar 1 (tick 1920) bars are 1440 long:
        // bar 2 starts at 3360, so 3860 lies one beat after it.
        QTest::newRow("3/4 bar start") << Op::kSnapTick << 3860.0 << true << true << 16 << true << false << 1.0 << 3840.0;
        QTest::newRow("scene x snapped") << Op::kSceneXToSnappedTick << 119.95 << true << true << 16 << false << false << 1.0 << 1920.0;
        QTest::newRow("scene x ctrl") << Op::kSceneXToSnappedTick << 119.95 << true << true << 16 << false << true << 1.0 << 2399.0;
        // 120 BPM: 480 ticks are half a second, 24 pixels at factor 1.
        QTest::newRow("time to x") << Op::kTimeToSceneX << 0.5 << true << true << 16 << false << false << 1.0 << 24.0;
        QTest::newRow("x to time") << Op::kSceneXToTime << 48.0 << true << true << 16 << false << false << 1.0 << 1.0;
    }

    void axis() {
        QFETCH(Op, op);
        QFETCH(double, input);
        QFETCH(bool, beat_grid);
        QFETCH(bool, adsorb);
        QFETCH(int, cells);
        QFETCH(bool, three_four_from_bar_1);
        QFETCH(bool, ctrl);
        QFETCH(double, factor);
        QFETCH(double, expected);

        auto work = MakeBlankWork();
        work->SetOpenAdsorb(adsorb);
        work->SetPianoCells(cells);
        if (three_four_from_bar_1) {
            QVERIFY(work->AddBeat(1, 3, 4));
        }
        FixtureWork fixture;
        QVERIFY2(fixture.Open(work), qPrintable(fixture.Error()));

        TimelineTestView view(beat_grid);
        QVERIFY(ShowAtSize(&view, QSize(800, 400)));
        ScaledXAxis* axis = view.GetScaledXAxis();
        axis->set_scale_factor(factor);
        SetCtrl(&view, ctrl);
        QCOMPARE(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier), ctrl);
        QCOMPARE(axis->IsSnapping(), adsorb && !ctrl);

        double actual = 0.0;
        switch (op) {
            case Op::kSceneXToTick:
                actual = axis->SceneXToTick(input);
                break;
            case Op::kSnapTick:
                actual = axis->SnapTick(static_cast<int>(input));
                break;
            case Op::kSceneXToSnappedTick:
                actual = axis->SceneXToSnappedTick(input);
                break;
            case Op::kTimeToSceneX:
                actual = axis->TimeToSceneX(input);
                break;
            case Op::kSceneXToTime:
                actual = axis->SceneXToTime(input);
                break;
            case Op::kSnapUnitAt:
                actual = axis->SnapUnitAt(static_cast<int>(input));
                break;
        }
        SetCtrl(&view, false);
        QCOMPARE(actual, expected);
    }

    // The view's x conversions go through its scroll position.
    void viewConversionsFollowScroll() {
        FixtureWork fixture;
        QVERIFY2(fixture.Open(MakeBlankWork(192000)), qPrintable(fixture.Error()));
        TimelineTestView view;
        QVERIFY(ShowAtSize(&view, QSize(800, 400)));
        ScaledXAxis* axis = view.GetScaledXAxis();
        view.horizontalScrollBar()->setValue(240);
        QCOMPARE(axis->TickToViewX(4800), 0);
        QCOMPARE(axis->TickToViewXF(4800), 0.0);
        QCOMPARE(axis->ViewXToTick(24.0), 5280);
        QCOMPARE(axis->ViewportXToTick(24), 5280);
        QCOMPARE(axis->ViewXToTime(0.0), 5.0);
        QCOMPARE(axis->TimeToViewX(5.5), 24.0);
        QCOMPARE(view.ViewXToSceneX(10.0), 250.0);
        QCOMPARE(view.SceneXToViewX(250.0), 10.0);
        QCOMPARE(view.ViewYToSceneY(10.0), 10.0);
    }

    // Decision: no open work gives 0 for times, the tick for SnapTick, and
    // the song counts as one tick for the zoom limit.
    void noOpenWork() {
        WorkServices::Scoped none(WorkServices::WithOpenWork(nullptr));
        TimelineTestView view;
        QVERIFY(ShowAtSize(&view, QSize(800, 400)));
        ScaledXAxis* axis = view.GetScaledXAxis();
        QCOMPARE(axis->TimeToSceneX(3.0), 0.0);
        QCOMPARE(axis->SceneXToTime(300.0), 0.0);
        QCOMPARE(axis->ViewXToTime(300.0), 0.0);
        QCOMPARE(axis->TimeToViewX(3.0), 0.0);
        QCOMPARE(axis->SnapTick(2399), 2399);
        QVERIFY(!axis->IsSnapping());
        QVERIFY(axis->SnapUnitAt(100) > 0);
        QCOMPARE(view.sceneRect().width(), 0.0);
        QVERIFY(!view.SetScaleX(1.0));
        QCOMPARE(axis->scale_factor(), VNGraphicsWidget::kMaxScaleX);
        QVERIFY(!view.grab().isNull());  // grid, ruler and overlay paint without a work
    }

    void grid_data() {
        QTest::addColumn<bool>("beat_grid");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QList<int>>("signature");  // bar, numerator, denominator of a second one
        QTest::addColumn<int>("duration");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("expected");

        const QList<int> none;
        // Piano roll, 1/16 (120 ticks): beats only at factor 1 (24 px per
        // beat), every eighth at 2, every sixteenth at 4.
        QTest::newRow("piano 1/16 factor 1") << false << 16 << none << 19200 << 1.0 << 0 << 1920
                                             << "0B 480b 960b 1440b";
        QTest::newRow("piano 1/16 factor 2") << false << 16 << none << 19200 << 2.0 << 0 << 960
                                             << "0B 240u 480b 720u 960b 1200u 1440b 1680u 1920B 2160u 2400b 2640u "
                                                "2880b 3120u 3360b 3600u";
        QTest::newRow("piano 1/16 factor 4") << false << 16 << none << 19200 << 4.0 << 0 << 480
                                             << "0B 120u 240u 360u 480b 600u 720u 840u 960b 1080u 1200u 1320u "
                                                "1440b 1560u 1680u 1800u 1920B 2040u 2160u 2280u 2400b 2520u 2640u "
                                                "2760u 2880b 3000u 3120u 3240u 3360b 3480u 3600u 3720u";
        // Track view (unit = beat): two beats at 0.5, two bars at 0.2.
        QTest::newRow("track factor 0.5") << true << 16 << none << 19200 << 0.5 << 0 << 7680
                                          << "0B 960b 1920B 2880b 3840B 4800b 5760B 6720b";
        QTest::newRow("track factor 0.2") << true << 16 << none << 19200 << 0.2 << 0 << 19200
                                          << "0B 3840B 7680B 11520B 15360B";
        // One bar of margin left of the range; nothing left of tick 0.
        QTest::newRow("margin bar") << true << 16 << none << 19200 << 1.0 << 5000 << 6000
                                    << "1920B 2400b 2880b 3360b 3840B 4320b 4800b 5280b 5760B";
        // A range shorter than a bar is widened to two bars.
        QTest::newRow("short range") << true << 16 << none << 19200 << 1.0 << 0 << 100
                                     << "0B 480b 960b 1440b 1920B 2400b 2880b 3360b";
        // Nothing past the song's end.
        QTest::newRow("song end") << true << 16 << none << 2000 << 1.0 << 0 << 19200 << "0B 480b 960b 1440b 1920B";
        // A change to 3/4 at bar 1 restarts the count: bars at 1920, 3360.
        QTest::newRow("3/4 from bar 1") << false << 16 << QList<int>{1, 3, 4} << 19200 << 1.0 << 0 << 4000
                                        << "0B 480b 960b 1440b 1920B 2400b 2880b 3360B 3840b";
        // 6/8 from bar 1: the margin is one 6/8 bar (1440), so the walk
        // starts at 480, inside the 4/4 bar, which still counts from 0. In
        // 6/8 the 1/16 unit (120, 12 px at factor 2) thins to the beat (240).
        QTest::newRow("6/8 from bar 1") << false << 16 << QList<int>{1, 6, 8} << 19200 << 2.0 << 1920 << 3000
                                        << "480b 720u 960b 1200u 1440b 1680u 1920B 2160b 2400b 2640b 2880b";
        // So small a factor that bars are far below a pixel: one line, no spin.
        QTest::newRow("factor 1e-12") << true << 16 << none << 19200 << 1e-12 << 0 << 19200 << "0B";
        QTest::newRow("empty song") << true << 16 << none << 0 << 1.0 << 0 << 19200 << "";
    }

    void grid() {
        QFETCH(bool, beat_grid);
        QFETCH(int, cells);
        QFETCH(QList<int>, signature);
        QFETCH(int, duration);
        QFETCH(double, factor);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(QString, expected);

        auto work = MakeBlankWork(duration);
        work->SetPianoCells(cells);
        if (!signature.isEmpty()) {
            QVERIFY(work->AddBeat(signature[0], signature[1], signature[2]));
        }
        ScaledXAxis axis(nullptr, nullptr, ScaledXAxis::kUnitSize, factor);
        QCOMPARE(Describe(ListGridLines(*work, axis, left, right, beat_grid)), expected);
    }

    // The scene is as wide as the song at the current zoom, and follows a
    // zoom and a change of duration.
    void sceneRectFollowsZoomAndDuration() {
        FixtureWork fixture;
        const std::shared_ptr<Work> work = fixture.Open(MakeBlankWork(19200));
        QVERIFY2(work, qPrintable(fixture.Error()));
        TimelineTestView view;
        QVERIFY(ShowAtSize(&view, QSize(400, 300)));
        ScaledXAxis* axis = view.GetScaledXAxis();
        QCOMPARE(view.sceneRect(), QRectF(0, 0, 960, 600));
        QVERIFY(view.SetScaleX(2.0));
        QCOMPARE(view.sceneRect().width(), 1920.0);
        work->SetDuration(38400);
        view.test_scene->SyncSceneRect();
        QCOMPARE(view.sceneRect().width(), 3840.0);
        view.test_scene->SetHeight(900);
        QCOMPARE(view.sceneRect().height(), 900.0);
        axis->set_scale_factor(0.5);
        QCOMPARE(view.sceneRect().width(), 960.0);
        QCOMPARE(view.horizontalScrollBar()->maximum(), 960 - view.viewport()->width());
        work->SetDuration(0);
        view.test_scene->SyncSceneRect();
        QCOMPARE(view.sceneRect().width(), 0.0);
    }
};

QTEST_MAIN(TestTimelineAxisGrid)
#include "test_timeline_axis_grid.moc"
