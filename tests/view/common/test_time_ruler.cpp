// The ruler and the playhead overlay over a fixture work: loop handle and
// loop bar drags, the loop toggled by a click on its bar, seeking on press
// and release, the wheel over the ruler, what the two paint (sampled
// pixels), and clicks passing through the overlay.
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "models/audio/AudioControl.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/TimelineTestView.h"
#include "view/common/timeline/TimeLineWidget.h"
#include "view/common/timeline/TimeScaleWidget.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

constexpr QSize kViewSize(1400, 430);
constexpr int kSongTicks = 192000;
constexpr int kLoopY = 6;     // inside the 12-pixel loop bar
constexpr int kRulerY = 22;   // below it

// How much redder than green or blue a pixel is.
int Redness(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() - std::max(c.green(), c.blue());
}

// The reddest pixel of column x ± 1 from y0 to the image's bottom.
int ColumnRedness(const QImage& image, double x, int y0) {
    int best = -255;
    for (int px = static_cast<int>(x) - 1; px <= static_cast<int>(x) + 1; ++px) {
        for (int y = y0; y < image.height(); ++y) {
            if (px >= 0 && px < image.width()) {
                best = std::max(best, Redness(image, px, y));
            }
        }
    }
    return best;
}

}  // namespace

class TestTimeRuler : public test::ViewTestCase {
    Q_OBJECT

    std::unique_ptr<FixtureWork> fixture_;
    std::shared_ptr<Work> work_;
    std::unique_ptr<TimelineTestView> view_;
    AudioControl* control_ = nullptr;

    ScaledXAxis* Axis() const { return view_->GetScaledXAxis(); }
    QWidget* Ruler() const { return view_->GetTimeScaleWidget(); }
    // Ruler x of a tick (a pixel per tick at factor 20).
    int X(int tick) const { return XForTick(*Axis(), tick); }
    QPoint LoopPoint(int tick) const { return QPoint(X(tick), kLoopY); }
    // Paints the ruler, which sets its hit areas.
    void Paint() { Ruler()->repaint(); }

protected:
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

    void init() {
        fixture_ = std::make_unique<FixtureWork>();
        work_ = fixture_->Open(MakeBlankWork(kSongTicks));
        QVERIFY2(work_, qPrintable(fixture_->Error()));
        // Snapping off: handles follow the pointer tick by tick.
        work_->SetOpenAdsorb(false);
        work_->SetLoopStart(1920);
        work_->SetLoopEnd(3000);
        work_->SetLoop(false);
        work_->SetLastPlay(false);
        view_ = std::make_unique<TimelineTestView>(true);
        QVERIFY(ShowAtSize(view_.get(), kViewSize));
        QVERIFY(view_->SetScaleX(20.0));
        view_->ScrollTickToViewX(1800, 0);
        control_->Seek(0.0);
        Paint();
        QCOMPARE(Ruler()->geometry(), QRect(0, 0, 1400, 30));
        QCOMPARE(view_->GetTimeLineWidget()->geometry(), QRect(0, 0, 1400, 430));
    }

    // A handle drag never leaves the loop shorter than 960 ticks.
    void handleDrags_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("end 959 after the start") << 3000 << 2879 << 1920 << 3000;
        QTest::newRow("end 960 after the start") << 3000 << 2880 << 1920 << 2880;
        QTest::newRow("end outward") << 3000 << 3500 << 1920 << 3500;
        QTest::newRow("start 959 before the end") << 1920 << 2041 << 1920 << 3000;
        QTest::newRow("start 960 before the end") << 1920 << 2040 << 2040 << 3000;
        QTest::newRow("start outward") << 1920 << 1850 << 1850 << 3000;
    }

    void handleDrags() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, start);
        QFETCH(int, end);
        Drag(Ruler(), QPoint(X(from), kRulerY), QPoint(X(to), kRulerY), 1);
        QCOMPARE(work_->GetLoopStart(), start);
        QCOMPARE(work_->GetLoopEnd(), end);
        QCOMPARE(control_->play_pos(), 0.0);  // a loop drag does not seek
    }

    // The loop bar moves the loop keeping its length, never outside the song.
    void loopBarDrags_data() {
        QTest::addColumn<int>("press_tick");
        QTest::addColumn<int>("move_ticks");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("right by 300") << 2400 << 300 << 2220 << 3300;
        QTest::newRow("left by 120") << 2400 << -120 << 1800 << 2880;
    }

    void loopBarDrags() {
        QFETCH(int, press_tick);
        QFETCH(int, move_ticks);
        QFETCH(int, start);
        QFETCH(int, end);
        Drag(Ruler(), LoopPoint(press_tick), LoopPoint(press_tick + move_ticks), 3);
        QCOMPARE(work_->GetLoopStart(), start);
        QCOMPARE(work_->GetLoopEnd(), end);
        QVERIFY(!work_->IsLoop());  // a drag is not a click
    }

    void loopBarStaysInsideSong() {
        // Before tick 0: a loop near the start moved further left than it can go.
        work_->SetLoopStart(100);
        work_->SetLoopEnd(1200);
        view_->ScrollTickToViewX(0, 0);
        Paint();
        Drag(Ruler(), LoopPoint(600), LoopPoint(400), 1);  // to 200 ... 1300 minus 200 = -100: refused
        QCOMPARE(work_->GetLoopStart(), 100);
        QCOMPARE(work_->GetLoopEnd(), 1200);
        Drag(Ruler(), LoopPoint(600), LoopPoint(550), 1);
        QCOMPARE(work_->GetLoopStart(), 50);
        QCOMPARE(work_->GetLoopEnd(), 1150);
        // Past the song's end.
        work_->SetLoopStart(kSongTicks - 1100);
        work_->SetLoopEnd(kSongTicks - 100);
        view_->ScrollTickToViewX(kSongTicks - 1300, 0);
        Paint();
        Drag(Ruler(), LoopPoint(kSongTicks - 600), LoopPoint(kSongTicks - 450), 1);
        QCOMPARE(work_->GetLoopEnd(), kSongTicks - 100);
        Drag(Ruler(), LoopPoint(kSongTicks - 600), LoopPoint(kSongTicks - 520), 1);
        QCOMPARE(work_->GetLoopStart(), kSongTicks - 1020);
        QCOMPARE(work_->GetLoopEnd(), kSongTicks - 20);
    }

    void clickOnLoopBarToggles() {
        QTest::mouseClick(Ruler(), Qt::LeftButton, Qt::NoModifier, LoopPoint(2400));
        QVERIFY(work_->IsLoop());
        QTest::mouseClick(Ruler(), Qt::LeftButton, Qt::NoModifier, LoopPoint(2400));
        QVERIFY(!work_->IsLoop());
        QCOMPARE(control_->play_pos(), 0.0);
    }

    // Stopped: the press seeks (unsnapped) and the release again; playing:
    // only the release.
    void pressAndReleaseSeek_data() {
        QTest::addColumn<bool>("playing");
        QTest::newRow("stopped") << false;
        QTest::newRow("playing") << true;
    }

    void pressAndReleaseSeek() {
        QFETCH(bool, playing);
        work_->SetOpenAdsorb(true);
        control_->SetPlayState(playing);
        const QPoint press(X(3110), kRulerY);
        QTest::mousePress(Ruler(), Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(control_->play_pos_tick(), playing ? 0 : 3110);
        QTest::mouseRelease(Ruler(), Qt::LeftButton, Qt::NoModifier, QPoint(X(3113), kRulerY));
        QCOMPARE(control_->play_pos_tick(), 3113);
    }

    void dragSeeksAlong() {
        QTest::mousePress(Ruler(), Qt::LeftButton, Qt::NoModifier, QPoint(X(3100), kRulerY));
        QTest::mouseMove(Ruler(), QPoint(X(3150), kRulerY));
        QCOMPARE(control_->play_pos_tick(), 3150);
        QCOMPARE(Ruler()->cursor().shape(), Qt::SizeHorCursor);
        QTest::mouseRelease(Ruler(), Qt::LeftButton, Qt::NoModifier, QPoint(X(3170), kRulerY));
        QCOMPARE(control_->play_pos_tick(), 3170);
    }

    void loopBarColour_data() {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("on") << true << QColor(0xFF, 0x3A, 0x3A);
        QTest::newRow("off") << false << QColor(0x53, 0x56, 0x59);
    }

    void loopBarColour() {
        QFETCH(bool, loop);
        QFETCH(QColor, colour);
        work_->SetLoop(loop);
        // Pixels: the loop region's colour (on or off) is the look of the loop switch.
        const QImage image = Ruler()->grab().toImage();
        QCOMPARE(image.pixelColor(X(2400), kLoopY), colour);
        QCOMPARE(image.pixelColor(X(3100), kLoopY), QColor(0x28, 0x2C, 0x30));  // beside the loop
    }

    // The dashed line of the last play start: only with the flag on and the
    // playhead more than 5 ms from it.
    void lastPlayLine_data() {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("shown");
        QTest::newRow("flag on, moved on") << true << 0.5 << true;
        QTest::newRow("flag on, within 5 ms") << true << 0.004 << false;
        QTest::newRow("flag off") << false << 0.5 << false;
    }

    void lastPlayLine() {
        QFETCH(bool, flag);
        QFETCH(double, gap);
        QFETCH(bool, shown);
        work_->SetLastPlay(flag);
        const double seek = work_->TickToTime(2500);
        control_->Seek(seek + gap);
        control_->set_seek_pos(seek);
        const double x = Axis()->TimeToViewX(seek);
        // Pixels: the playhead is only a painted stem; its reach is its look.
        const QImage image = view_->GetTimeLineWidget()->grab().toImage();
        QCOMPARE(ColumnRedness(image, x, 31) > 60, shown);
        QCOMPARE(ColumnRedness(image, x, 0) > 60, shown);  // nothing red in the ruler part either way
        // The playhead's stem reaches the overlay's bottom (its bottom edge
        // is the widget rectangle's bottom, the last row's top).
        const double head = Axis()->TimeToViewX(control_->play_pos());
        const int low = image.height() - 2;
        const QColor stem = image.pixelColor(static_cast<int>(head), low);
        QVERIFY2(stem.alpha() > 0 && Redness(image, static_cast<int>(head), low) < 20,
                 qPrintable(stem.name(QColor::HexArgb)));
    }

    void wheelOverRuler() {
        const int tick = Axis()->ViewXToTick(700);
        // A plain vertical turn zooms about the pointer.
        QVERIFY(Wheel(Ruler(), QPoint(700, 10), QPoint(0, -120)));
        QCOMPARE(Axis()->scale_factor(), 16.0);
        QVERIFY(std::abs(Axis()->ViewXToTick(700) - tick) <= 2);
        // A horizontal one scrolls, keeping the factor.
        const int value = view_->horizontalScrollBar()->value();
        QVERIFY(Wheel(Ruler(), QPoint(700, 10), QPoint(-120, 0)));
        QVERIFY(view_->horizontalScrollBar()->value() != value);
        QCOMPARE(Axis()->scale_factor(), 16.0);
    }

    // Screen readers read what the ruler and the playhead show: the bar
    // numbers in view, the bar of the play position.
    void accessibleNames() {
        QCOMPARE(Ruler()->accessibleName(), QStringLiteral("2"));  // ticks 1800 to 3200
        QVERIFY(view_->SetScaleX(10.0));
        view_->ScrollTickToViewX(1900, 0);  // 1900 to 4700: bar lines at 1920 and 3840
        Paint();
        QCOMPARE(Ruler()->accessibleName(), QStringLiteral("2 3"));
        QWidget* overlay = view_->GetTimeLineWidget();
        control_->Seek(work_->TickToTime(2500));
        overlay->repaint();
        QCOMPARE(overlay->accessibleName(), QStringLiteral("2"));
        control_->Seek(work_->TickToTime(4000));
        overlay->repaint();
        QCOMPARE(overlay->accessibleName(), QStringLiteral("3"));
    }

    // The overlay covers ruler and viewport but takes no click.
    void overlayLetsClicksThrough() {
        work_->SetOpenAdsorb(false);
        const QPoint in_view(X(2600), 30 + 200);
        QCOMPARE(view_->childAt(in_view), view_->viewport());
        QCOMPARE(view_->childAt(QPoint(X(2600), kRulerY)), Ruler());
        QTest::mouseClick(view_->windowHandle(), Qt::LeftButton, Qt::NoModifier, in_view);
        QTRY_COMPARE_WITH_TIMEOUT(control_->play_pos_tick(), 2600, kViewWaitMs);
        QTest::mouseClick(view_->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(X(2800), kRulerY));
        QTRY_COMPARE_WITH_TIMEOUT(control_->play_pos_tick(), 2800, kViewWaitMs);
    }
};

QTEST_MAIN(TestTimeRuler)
#include "test_time_ruler.moc"
