// The timeline view bases with real input on the viewport: zoom by
// Ctrl+wheel, pinch and the limits; scrolling by Shift+wheel, by a plain
// wheel (which pauses following), by the middle button and by the edge
// auto-scroll; a click on empty space seeking; following the playhead; the
// side widgets' requests through the time axis; and all of it without an
// open work.
#include <QGraphicsRectItem>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/TimelineTestView.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

// Each test sends input to a shown view, or emits a signal of its time axis, and then reads the
// result from the scroll bars, the scale factor or the playback position. init() builds a new work
// and view before every test function and data row, while the AudioControl instance is shared by
// them all. Expected numbers rest on three facts: a tick is 0.05 px at factor 1, a second is 960
// ticks, and the viewport is 800 by 400. Tests that scroll first move away from the ends of the
// range, so that a bar's limit cannot hide or distort the movement.
constexpr QSize kViewSize(800, 430);  // a viewport of 800 × 400 under the ruler
constexpr int kSongTicks = 192000;    // 100 bars of 4/4: 9600 px at factor 1

// One point serves as local, scene and global position, so the position is only meaningful as a
// view coordinate. For a zoom the value is the relative change: 0.5 means half as large again.
QNativeGestureEvent Pinch(QPointF pos, double value, Qt::NativeGestureType type = Qt::ZoomNativeGesture) {
    return QNativeGestureEvent(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, pos, value, QPointF());
}

}  // namespace

class TestTimelineView : public test::ViewTestCase {
    Q_OBJECT

    std::unique_ptr<FixtureWork> fixture_;
    // Shared with the fixture. Holding it here does not keep the work open: noOpenWork() drops the
    // fixture and then expects no open work.
    std::shared_ptr<Work> work_;
    std::unique_ptr<TimelineTestView> view_;
    // Not owned: the instance is fetched once in initTestCase() and outlives the views and works
    // of the single tests.
    AudioControl* control_ = nullptr;

    // Valid only while view_ is set; noOpenWork() resets view_ and has to use its own local view
    // instead.
    ScaledXAxis* Axis() const { return view_->GetScaledXAxis(); }
    QWidget* Port() const { return view_->viewport(); }

protected:
    // The view goes first, while the work it shows still exists, and the fixture last. After
    // noOpenWork() all three are already empty and the resets do nothing.
    void tidyUp() override {
        view_.reset();
        work_.reset();
        fixture_.reset();
    }

private slots:
    void initTestCase() {
        QuietOffscreenWarnings();
        control_ = AudioControl::GetInstance();
    }

    // The work is opened before the view is built, so the view starts with a song to show.
    // Snapping is switched on for clickSeeks(), and a scene height of 2000 leaves 1600 px of
    // vertical scrolling.
    void init() {
        fixture_ = std::make_unique<FixtureWork>();
        work_ = fixture_->Open(MakeBlankWork(kSongTicks));
        QVERIFY2(work_, qPrintable(fixture_->Error()));
        work_->SetOpenAdsorb(true);
        view_ = std::make_unique<TimelineTestView>(true);
        view_->test_scene->SetHeight(2000);
        QVERIFY(ShowAtSize(view_.get(), kViewSize));
        // A different ruler height or a frame would shift nearly every number below, so the test
        // stops here and not in a confusing place later.
        QCOMPARE(Port()->size(), QSize(800, 400));
        // The position belongs to the shared AudioControl and would otherwise carry over from the
        // test before.
        control_->Seek(0.0);
    }

    // ---- Zoom ----

    void ctrlWheelKeepsTickUnderPointer_data() {
        QTest::addColumn<int>("angle");
        QTest::addColumn<double>("ratio");
        QTest::newRow("notch up") << 120 << 1.2;
        QTest::newRow("notch down") << -120 << 0.8;
    }

    // Tick 48000 at the left edge means scroll position 2400. Near the song's start a zoom out
    // could need a position below 0, and the tick under the pointer could not be held.
    void ctrlWheelKeepsTickUnderPointer() {
        QFETCH(int, angle);
        QFETCH(double, ratio);
        view_->ScrollTickToViewX(48000, 0);
        const int before = Axis()->ViewXToTick(200);
        const double factor = Axis()->scale_factor();
        const int syncs = view_->sync_scroll_calls;
        QVERIFY(Wheel(Port(), QPoint(200, 150), QPoint(0, angle), Qt::ControlModifier));
        // The factor is multiplied per notch, so a notch up followed by one down gives 1.2 * 0.8 =
        // 0.96 and not 1.
        QCOMPARE(Axis()->scale_factor(), factor * ratio);
        // The tick stays within the pixel it stood in.
        QVERIFY2(std::abs(Axis()->ViewXToTick(200) - before) <= 20 / ratio,
                 qPrintable(QString::number(Axis()->ViewXToTick(200) - before)));
        // Counts calls of the test view's own hook, to show that a zoom also reaches the scroll
        // synchronisation.
        QVERIFY(view_->sync_scroll_calls > syncs);
        QVERIFY(view_->IsFollowPlayhead());  // a zoom does not pause following
    }

    void zoomClamps() {
        // 800 / 0.05 / 192000 is about 0.083, the factor at which 192000 ticks are exactly 800 px
        // wide.
        const double whole_song = 800 / ScaledXAxis::kUnitSize / kSongTicks;
        // Above 30: 30 is applied and the request reported outside the range.
        QVERIFY(view_->SetScaleX(29.0));
        // One notch from 29 asks for 29 * 1.2 = 34.8, the same request made directly two lines on.
        QVERIFY(Wheel(Port(), QPoint(100, 100), QPoint(0, 120), Qt::ControlModifier));
        QCOMPARE(Axis()->scale_factor(), 30.0);
        // A false result does not mean that nothing happened: the nearest limit has been applied.
        QVERIFY(!view_->SetScaleX(34.8));
        QCOMPARE(Axis()->scale_factor(), 30.0);
        // Below the factor at which the whole song fills the viewport.
        QVERIFY(!view_->SetScaleX(whole_song / 2));
        QCOMPARE(Axis()->scale_factor(), whole_song);
        QCOMPARE(view_->sceneRect().width(), 800.0);
        // A narrower view keeps the factor; a wider one raises it.
        view_->setFixedSize(600, 430);
        // At 600 px the lower limit falls to 0.0625, and the current 0.083 is still above it. At
        // 1000 px it rises to about 0.104, so the view must raise the factor or leave an empty
        // strip after the song.
        QCOMPARE(Axis()->scale_factor(), whole_song);
        view_->setFixedSize(1000, 430);
        QCOMPARE(Axis()->scale_factor(), 1000 / ScaledXAxis::kUnitSize / kSongTicks);
        QVERIFY(view_->SetScaleX(1.0));
    }

    // The gesture arrives at x 100, yet the tick that must hold still is the one at the viewport's
    // centre: a pinch ignores where the pointer is.
    void pinchZoomsAboutCentre() {
        view_->ScrollTickToViewX(48000, 0);
        const int centre_tick = Axis()->ViewXToTick(Port()->rect().center().x());
        QNativeGestureEvent pinch = Pinch(QPointF(100, 100), 0.5);
        QVERIFY(view_->OnNativeGesture(&pinch));
        QVERIFY(pinch.isAccepted());
        QCOMPARE(Axis()->scale_factor(), 1.5);
        QVERIFY(std::abs(Axis()->ViewXToTick(Port()->rect().center().x()) - centre_tick) <= 20);
        // Delivered as an event to the view.
        QNativeGestureEvent again = Pinch(QPointF(100, 100), 1.0);
        QVERIFY(QCoreApplication::sendEvent(view_.get(), &again));
        // 1.5 * (1 + 1.0) = 3.0; adding the value to the factor would have given 2.5.
        QCOMPARE(Axis()->scale_factor(), 3.0);
        // Other gestures are not a pinch.
        QNativeGestureEvent rotate = Pinch(QPointF(100, 100), 1.0, Qt::RotateNativeGesture);
        // The rotation carries the value 1.0, which would double the factor to 6.0 if its type
        // were not checked.
        QVERIFY(!view_->OnNativeGesture(&rotate));
        QCOMPARE(Axis()->scale_factor(), 3.0);
    }

    // ---- Scrolling ----

    void shiftWheelScrollsHorizontally() {
        QScrollBar* hor = view_->horizontalScrollBar();
        QScrollBar* ver = view_->verticalScrollBar();
        hor->setValue(4000);
        // What the horizontal bar makes of a sixteenth of the angle, sideways.
        QWheelEvent sideways(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(-360 / 16, 0), Qt::NoButton,
                             Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(hor, &sideways);
        const int expected = hor->value();
        // Guards the comparison below: if the bar ignored the event, both values would be 4000 and
        // the test would pass without any scrolling.
        QVERIFY(expected != 4000);
        // Back to the same start, so that both wheel turns are measured from one position.
        hor->setValue(4000);
        QVERIFY(Wheel(Port(), QPoint(100, 100), QPoint(0, -360), Qt::ShiftModifier));
        QCOMPARE(hor->value(), expected);
        QCOMPARE(ver->value(), 0);
        QCOMPARE(view_->GetHorScrollBar()->value(), expected);  // mirrored into the own bar
    }

    void plainWheelPausesFollowing_data() {
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << true;
        QTest::newRow("stopped") << false;
    }

    // Scrolling by hand suspends following in both states, but the way back differs. During
    // playback a single-shot timer is started; when stopped no timer runs, and following waits for
    // the next start.
    void plainWheelPausesFollowing() {
        QFETCH(bool, playing);
        control_->SetPlayState(playing);
        QVERIFY(view_->IsFollowPlayhead());
        QVERIFY(Wheel(Port(), QPoint(100, 100), QPoint(0, -120)));
        QVERIFY(view_->verticalScrollBar()->value() > 0);
        QVERIFY(!view_->IsFollowPlayhead());
        // A repeating timer would go on switching following back on, against a later choice of the
        // user.
        QTimer* timer = view_->GetFollowResumeTimer();
        QCOMPARE(timer->isActive(), playing);
        if (playing) {
            QVERIFY(timer->isSingleShot());
            QCOMPARE(timer->interval(), VNGraphicsWidget::kFollowResumeMs);
        } else {
            // Following comes back with the next start of playback.
            control_->SetPlayState(true);
            QVERIFY(view_->IsFollowPlayhead());
        }
    }

    // The view first offers the turn as a vertical zoom, with angle and position. Only if that is
    // declined does it count as scrolling, and then sideways because Shift is held. In neither
    // case does Ctrl zoom the time axis.
    void ctrlShiftWheel() {
        view_->consume_scale_y = true;
        QVERIFY(Wheel(Port(), QPoint(120, 80), QPoint(0, 240), Qt::ControlModifier | Qt::ShiftModifier));
        QCOMPARE(view_->scale_y_requests.size(), 1);
        QCOMPARE(view_->scale_y_requests.first().first, 240.0);
        QCOMPARE(view_->scale_y_requests.first().second, QPointF(120, 80));
        QVERIFY(view_->IsFollowPlayhead());
        // Not consumed (the track view): following pauses and it scrolls.
        view_->consume_scale_y = false;
        view_->horizontalScrollBar()->setValue(1000);
        Wheel(Port(), QPoint(120, 80), QPoint(0, -360), Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!view_->IsFollowPlayhead());
        QVERIFY(view_->horizontalScrollBar()->value() != 1000);
        QCOMPARE(Axis()->scale_factor(), 1.0);
    }

    // The scene point that was grabbed must end up under the pointer. Moving by (-300, -180) takes
    // the bars from 3000 and 800 to 3300 and 980, well inside their ranges.
    void middleDragPans() {
        view_->horizontalScrollBar()->setValue(3000);
        view_->verticalScrollBar()->setValue(800);
        const QPoint from(500, 300);
        const QPointF grabbed = view_->mapToScene(from);
        const QPoint to(200, 120);
        Drag(Port(), from, to, 3, Qt::MiddleButton);
        QCOMPARE(view_->mapToScene(to), grabbed);
        QCOMPARE(control_->play_pos(), 0.0);  // a middle click never seeks
    }

    // The expected speeds fit the distance beyond the edge divided by 300, with 0.02 as the least:
    // 150 px gives 0.5, and 3 px would give 0.01 but is raised. The last pixel column is 799 and
    // the last row 399, so distances count from there. Directions: 2 is left, 3 right, 4 down, 0
    // none.
    void edgeAutoScroll_data() {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("speed");
        QTest::newRow("150 px beyond the right") << QPoint(799 + 150, 200) << 3 << 0.5;
        QTest::newRow("3 px beyond the right") << QPoint(799 + 3, 200) << 3 << 0.02;
        QTest::newRow("5 px inside the right") << QPoint(799 - 5, 200) << 3 << 0.02;
        // Both edges are crossed by 30 px, but a single direction is kept, and left wins over up.
        QTest::newRow("top-left corner goes left") << QPoint(-30, -30) << 2 << 0.1;
        QTest::newRow("60 px below") << QPoint(400, 399 + 60) << 4 << 0.2;
    }

    void edgeAutoScroll() {
        QFETCH(QPoint, to);
        QFETCH(int, direction);
        QFETCH(double, speed);
        view_->horizontalScrollBar()->setValue(3000);
        view_->verticalScrollBar()->setValue(800);
        const int hor_before = view_->horizontalScrollBar()->value();
        const int ver_before = view_->verticalScrollBar()->value();
        QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 200));
        QTest::mouseMove(Port(), QPoint(450, 220));
        // A drag inside the viewport, away from its edges, must not start the timer.
        QVERIFY(!view_->auto_scroll_timer_object()->isActive());
        QTest::mouseMove(Port(), to);
        QVERIFY(view_->auto_scroll_timer_object()->isActive());
        QCOMPARE(view_->auto_scroll_timer_object()->interval(), 16);
        QCOMPARE(view_->auto_scroll_direction_value(), direction);
        QCOMPARE(view_->auto_scroll_speed_value(), speed);
        if (direction == 3) {
            // The bar moves on timer ticks, which need a running event loop, so the check polls
            // with a time limit instead of comparing at once.
            QTRY_VERIFY_WITH_TIMEOUT(view_->horizontalScrollBar()->value() > hor_before, kViewWaitMs);
        } else if (direction == 2) {
            QTRY_VERIFY_WITH_TIMEOUT(view_->horizontalScrollBar()->value() < hor_before, kViewWaitMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(view_->verticalScrollBar()->value() > ver_before, kViewWaitMs);
        }
        // The release has to stop the timer and restore the idle values; otherwise the view would
        // scroll on with no button held, or the next drag would start with an old speed.
        QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(!view_->auto_scroll_timer_object()->isActive());
        QCOMPARE(view_->auto_scroll_speed_value(), 0.02);
        QCOMPARE(view_->auto_scroll_direction_value(), 0);
    }

    // ---- Clicks and following ----

    void clickSeeks_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("on_item");
        QTest::addColumn<bool>("click_moves");
        QTest::addColumn<int>("expected_tick");  // -1: no seek
        // 2300 / 480 is about 4.8 and truncates to beat 4, which is tick 1920. Rounding to the
        // nearest beat would give 2400.
        QTest::newRow("left on empty space") << Qt::LeftButton << false << true << 1920;
        QTest::newRow("right on empty space") << Qt::RightButton << false << true << 1920;
        QTest::newRow("left on an item") << Qt::LeftButton << true << true << -1;
        QTest::newRow("middle") << Qt::MiddleButton << false << true << -1;
        QTest::newRow("switched off") << Qt::LeftButton << false << false << -1;
    }

    void clickSeeks() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, on_item);
        QFETCH(bool, click_moves);
        QFETCH(int, expected_tick);
        if (on_item) {
            // The item spans ticks 1920 to 2880, which is x 96 to 144, and y 50 to 150, so the
            // click at tick 2300 (x 115) and y 100 hits it. addItem() hands its ownership to the
            // scene.
            auto* note = new QGraphicsRectItem(Axis()->TickToSceneX(1920), 50, Axis()->TickToSceneX(960), 100);
            view_->scene()->addItem(note);
        }
        view_->SetClickMovesPlayhead(click_moves);
        // 0.5 s is tick 480, which differs from both the reset position 0 and the click's target,
        // so a missing seek and a wrong one can be told apart.
        control_->Seek(0.5);
        QTest::mouseClick(Port(), button, Qt::NoModifier, view_->TickPos(2300, 100));
        if (expected_tick < 0) {
            QCOMPARE(control_->play_pos(), 0.5);
        } else {
            QCOMPARE(control_->play_pos_tick(), expected_tick);  // snapped to the beat
        }
    }

    // Press and release both fall on empty space, but the movement between them makes it a
    // selection, not a click.
    void rubberBandDoesNotSeek() {
        control_->Seek(0.5);
        Drag(Port(), QPoint(100, 100), QPoint(300, 250));
        QCOMPARE(control_->play_pos(), 0.5);
    }

    // The view turns a whole page: the playhead jumps to the left edge once it leaves the
    // viewport, and the scene stands still in between. At 25 s it is at scene x 1200, which is
    // view x 240 and still visible.
    void followTurnsPage() {
        control_->SetPlayState(true);
        QVERIFY(view_->IsFollowPlayhead());
        // 20 s is tick 19200, scene x 960: beyond the 800-pixel viewport.
        control_->Seek(20.0);
        QCOMPARE(Axis()->TickToViewX(19200), 0);
        // Within the viewport nothing moves.
        control_->Seek(25.0);
        QCOMPARE(Axis()->TickToViewX(19200), 0);
        // Not while following is paused, nor while stopped.
        view_->SetFollowPlayhead(false);
        // 60 s is scene x 2880, far outside the page, so only the pause can hold the view still.
        control_->Seek(60.0);
        QCOMPARE(Axis()->TickToViewX(19200), 0);
        // Following is on again before playback stops, so the last check rests on the stopped
        // state alone. It also shows that switching it on does not itself scroll to the playhead.
        view_->SetFollowPlayhead(true);
        control_->SetPlayState(false);
        control_->Seek(60.0);
        QCOMPARE(Axis()->TickToViewX(19200), 0);
    }

    // ---- Side widgets through the axis ----

    void sideWidgetRequests() {
        ScaledXAxis* axis = Axis();
        // A wheel turn handed over scrolls as the view's own.
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        emit axis->OtherWidgetScrollChanged(&wheel);
        QVERIFY(view_->verticalScrollBar()->value() > 0);
        QVERIFY(!view_->IsFollowPlayhead());
        // A zoom about a position.
        view_->ScrollTickToViewX(48000, 0);
        const int tick = axis->ViewXToTick(300);
        emit axis->OtherWidgetScaleXChanged(120, QPointF(300, 5));
        QCOMPARE(axis->scale_factor(), 1.2);
        QVERIFY(std::abs(axis->ViewXToTick(300) - tick) <= 20);
        // A tick scrolled to an x.
        emit axis->OtherWidgetScrollXChanged(96000, 250);
        // At factor 1.2 tick 96000 lies at scene x 5760, so the view has to scroll to 5510.
        QCOMPARE(axis->TickToViewX(96000), 250);
        // A pinch.
        QNativeGestureEvent pinch = Pinch(QPointF(50, 50), 0.25);
        emit axis->OtherWidgetNativeEventChanged(&pinch);
        // 1.2 * (1 + 0.25) = 1.5: the pinch builds on the zoom made above.
        QCOMPARE(axis->scale_factor(), 1.5);
    }

    // ---- The own bars ----

    void ownBarsFollowTheScene() {
        QAbstractSlider* hor = view_->GetHorScrollBar();
        BaseScrollbar* ver = view_->GetVerScrollBar();
        QVERIFY(hor->isVisible());
        QVERIFY(ver->isVisible());
        QCOMPARE(hor->maximum(), view_->horizontalScrollBar()->maximum());
        QCOMPARE(ver->pageStep(), view_->verticalScrollBar()->pageStep());
        // Floating 4 px inside the viewport, leaving each other's corner.
        QCOMPARE(hor->geometry().left(), 4);
        // QRect::bottom() is the last row inside the rectangle: 425 of rows 0 to 429 leaves 4 px
        // free.
        QCOMPARE(hor->geometry().bottom(), kViewSize.height() - 5);
        QCOMPARE(ver->geometry().top(), 30 + 4);
        QCOMPARE(hor->geometry().right(), ver->geometry().left() - 1);
        hor->setValue(1234);
        QCOMPARE(view_->horizontalScrollBar()->value(), 1234);
        // The whole song in view: no horizontal bar.
        view_->SetScaleX(0.0);
        QVERIFY(!hor->isVisible());
        view_->test_scene->SetHeight(100);
        QVERIFY(!ver->isVisible());
    }

    // ---- No open work ----

    void noOpenWork() {
        view_.reset();
        fixture_.reset();
        work_.reset();
        QVERIFY(!WorkServices::OpenWork());
        TimelineTestView view(false);
        QVERIFY(ShowAtSize(&view, kViewSize));
        view.setFixedSize(900, 500);
        QVERIFY(!view.grab().isNull());
        // The results of these inputs are ignored on purpose: what counts is that clicks, drags
        // and wheel turns on viewport and ruler get through without a work and leave the position
        // at 0.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTest::mouseClick(view.GetTimeScaleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        Drag(view.GetTimeScaleWidget(), QPoint(100, 10), QPoint(300, 10));
        Wheel(view.viewport(), QPoint(100, 100), QPoint(0, 120), Qt::ControlModifier);
        Wheel(view.GetTimeScaleWidget(), QPoint(100, 10), QPoint(0, -120));
        QCOMPARE(control_->play_pos(), 0.0);
        QCOMPARE(view.sceneRect().width(), 0.0);
    }
};

// Supplies main() with an application object. The .moc include must follow, since a class with
// Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestTimelineView)
#include "test_timeline_view.moc"
