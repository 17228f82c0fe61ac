/*
 * Checks where windows are put on a screen, mostly from tables of rectangles worked out by hand.
 * Toast and centre positions come from the one shared ScreenUtil, which measures from an anchor
 * window, from the active window when the anchor is gone or closed, or from the primary screen's
 * free area when there is neither. The anchor is kept between calls, so tidyUp() takes it off.
 * FitToArea, InsideOnDevice and ClearOf are static and work on the rectangles passed in, so their
 * tests show no window and depend on no real screen.
 */
#include <QtTest>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <memory>

#include "view/common/ScreenUtil.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

class TestScreenUtil : public test::ViewTestCase {
    Q_OBJECT
protected:
    // The anchor belongs to the shared ScreenUtil, not to this class, so one left set would carry
    // over into whichever test runs next.
    void tidyUp() override { ScreenUtil::GetInstance()->SetAnchorWidget(nullptr); }

private slots:
    // No window: low in the middle, and in the middle, of the primary
    // screen's free area.
    void noAnchor() {
        // This needs no active window either, since an active one would be taken in place of the
        // missing anchor.
        QCOMPARE(ScreenUtil::GetInstance()->PlacementWindow(), nullptr);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // In a free area of 1280 x 680 from (0, 40) the toast would go to x 640 - 100 = 540 and y
        // 40 + 170 * 3 - 20 = 530, and the centred widget to (540, 360).
        QCOMPARE(ScreenUtil::GetInstance()->GetToastPos(200, 40),
                 QPoint(area.x() + area.width() / 2 - 100, area.y() + (area.height() / 4) * 3 - 20));
        QCOMPARE(ScreenUtil::GetInstance()->GetCenterPos(200, 40),
                 QPoint(area.x() + area.width() / 2 - 100, area.y() + area.height() / 2 - 20));
    }

    void positions_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QPoint>("toast");
        QTest::addColumn<QPoint>("center");
        // Toast: x 100 + 400 - 100 = 400, y 50 + 150 * 3 - 20 = 480. Centre: the same x, y 50 +
        // 300 - 20 = 330.
        QTest::newRow("even") << QRect(100, 50, 800, 600) << QSize(200, 40) << QPoint(400, 480)
                              << QPoint(400, 330);
        // H/4 is truncated before the multiplication by 3.
        QTest::newRow("odd") << QRect(0, 0, 801, 601) << QSize(201, 41) << QPoint(300, 430)
                             << QPoint(300, 280);
    }
    void positions() {
        QFETCH(QRect, anchor);
        QFETCH(QSize, widget);
        QFETCH(QPoint, toast);
        QFETCH(QPoint, center);
        QWidget window;
        window.setGeometry(anchor);
        window.move(anchor.topLeft());
        // The window is not shown, and with no other window active it still serves as the anchor.
        ScreenUtil::GetInstance()->SetAnchorWidget(&window);
        QCOMPARE(ScreenUtil::GetInstance()->GetToastPos(widget.width(), widget.height()), toast);
        QCOMPARE(ScreenUtil::GetInstance()->GetCenterPos(widget.width(), widget.height()), center);
    }

    // A window frame fitted into a screen's free area (here 1280 x 680 below
    // a 40-pixel panel).
    void fitToArea_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("fitted");
        const QSize least(900, 500);
        QTest::newRow("fits: unchanged") << QRect(100, 100, 1000, 560) << least << QRect(100, 100, 1000, 560);
        QTest::newRow("the whole area: unchanged") << QRect(0, 40, 1280, 680) << least << QRect(0, 40, 1280, 680);
        QTest::newRow("from a larger screen: shrunk and centred")
            << QRect(200, 100, 1600, 900) << least << QRect(0, 40, 1280, 680);
        // Each axis is fitted by itself: 150 + 1000 ends before 1280, so x and width stay, while
        // the height 900 is cut to 680 and y becomes 40.
        QTest::newRow("taller only: centred up and down, kept across")
            << QRect(150, 300, 1000, 900) << least << QRect(150, 40, 1000, 680);
        // The frame keeps its size and its far edges are drawn back to the area's: x 1280 - 1000 =
        // 280, y 720 - 560 = 160.
        QTest::newRow("partly off the right and bottom: moved in")
            << QRect(900, 500, 1000, 560) << least << QRect(280, 160, 1000, 560);
        QTest::newRow("title bar above the area: moved down") << QRect(100, -30, 1000, 560) << least
                                                              << QRect(100, 40, 1000, 560);
        QTest::newRow("off the left: moved in") << QRect(-600, 100, 1000, 560) << least << QRect(0, 100, 1000, 560);
        QTest::newRow("on a screen no longer there: into the area")
            << QRect(2500, 300, 1000, 560) << least << QRect(280, 160, 1000, 560);
        QTest::newRow("smaller than its least size: grown") << QRect(100, 100, 600, 300) << least
                                                            << QRect(100, 100, 900, 500);
        // The least size wins over the area: 1400 x 700 runs 120 pixels past the right and 20 past
        // the bottom, and the top-left corner is the one kept in view.
        QTest::newRow("least size larger than the area: top-left kept in")
            << QRect(300, 300, 1600, 900) << QSize(1400, 700) << QRect(0, 40, 1400, 700);
    }
    void fitToArea() {
        QFETCH(QRect, frame);
        QFETCH(QSize, least);
        QFETCH(QRect, fitted);
        QCOMPARE(ScreenUtil::FitToArea(frame, least, QRect(0, 40, 1280, 680)), fitted);
    }

    // The part of a screen's free area a window stays inside on the device
    // too. Qt makes a screen's geometry and free area, and a window's, from
    // device pixels each start and each length rounded on its own; every
    // window within the part (every start, every length) comes out inside
    // the device's free area. It gives up no more than two pixels each way;
    // at a whole scale it is the free area as it is.
    void insideOnDevice_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("device_screen");
        QTest::addColumn<QRect>("device_free");
        // The free area itself can overrun here: 1366 / 1.5 rounds to 911, and 911 * 1.5 = 1366.5
        // rounds to 1367, one pixel past the screen.
        QTest::newRow("1366x768 at 150 %") << 1.5 << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768);
        QTest::newRow("1366x768 at 150 %, a panel of 37 at the top")
            << 1.5 << QRect(0, 0, 1366, 768) << QRect(0, 37, 1366, 731);
        QTest::newRow("1366x768 at 150 %, a panel of 61 at the left")
            << 1.5 << QRect(0, 0, 1366, 768) << QRect(61, 0, 1305, 768);
        // The whole width maps back to 1366, but a window inside it may not: start 2 gives 2.5, so
        // 3, and length 1091 gives 1363.75, so 1364, which together make 1367.
        QTest::newRow("1366x768 at 125 %") << 1.25 << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768);
        QTest::newRow("1920x1080 at 175 %") << 1.75 << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
        // The screen's origin stays 1920 in both systems; just the distances from it are scaled.
        QTest::newRow("1366x768 at 150 % right of a 1920x1080 screen")
            << 1.5 << QRect(1920, 0, 1366, 768) << QRect(1920, 0, 1366, 768);
        QTest::newRow("1920x1080 at 200 %: as it is") << 2.0 << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
    }
    void insideOnDevice() {
        QFETCH(qreal, ratio);
        QFETCH(QRect, device_screen);
        QFETCH(QRect, device_free);
        // As Qt scales: from the screen's origin, each start and length
        // rounded (halves away from nought).
        const QPoint origin = device_screen.topLeft();
        const auto to_screen = [ratio](int length) { return qRound(length / ratio); };
        const QRect screen(origin, QSize(to_screen(device_screen.width()), to_screen(device_screen.height())));
        const QPoint free_start(to_screen(device_free.x() - origin.x()), to_screen(device_free.y() - origin.y()));
        const QRect free(origin + free_start, QSize(to_screen(device_free.width()), to_screen(device_free.height())));
        const QRect inside = ScreenUtil::InsideOnDevice(free, screen, ratio);
        // At a whole ratio each start and length scales to whole pixels, so no rounding can push a
        // window out and giving up a pixel would be wrong.
        if (ratio == std::floor(ratio)) {
            QCOMPARE(inside, free);
            return;
        }
        QVERIFY(free.contains(inside));
        // This limit also keeps the search below meaningful: an empty part would hold no window to
        // test and would pass.
        QVERIFY2(inside.width() >= free.width() - 2 && inside.height() >= free.height() - 2,
                 qPrintable(QStringLiteral("%1x%2 of %3x%4")
                                .arg(inside.width())
                                .arg(inside.height())
                                .arg(free.width())
                                .arg(free.height())));
        // Every window along each axis: its device start and end.
        const auto check = [ratio](int origin, int first, int last, int device_start, int device_end) {
            for (int start = first; start <= last; ++start) {
                // The distance from the screen's origin is scaled, not the coordinate, as in the
                // conversion above.
                const int device_first = origin + qRound((start - origin) * ratio);
                if (device_first < device_start) {
                    return QStringLiteral("start %1 at %2 before %3").arg(start).arg(device_first).arg(device_start);
                }
                // `last` is the last pixel inside the part, so a window of this length ends at
                // start + length - 1.
                for (int length = 1; start + length - 1 <= last; ++length) {
                    // Start and length are rounded separately, so their errors add up; rounding
                    // the end coordinate once would miss such overruns. The result is one past the
                    // window's last pixel.
                    const int device_past = device_first + qRound(length * ratio);
                    if (device_past > device_end) {
                        return QStringLiteral("%1 long from %2 ends at %3 past %4")
                            .arg(length)
                            .arg(start)
                            .arg(device_past)
                            .arg(device_end);
                    }
                }
            }
            return QString();
        };
        // QRect::right() is left + width - 1, which suits the inclusive `last`; the device end is
        // exclusive, so it is passed as left + width.
        const QString across = check(origin.x(), inside.left(), inside.right(), device_free.left(),
                                     device_free.left() + device_free.width());
        QVERIFY2(across.isEmpty(), qPrintable(across));
        const QString down = check(origin.y(), inside.top(), inside.bottom(), device_free.top(),
                                   device_free.top() + device_free.height());
        QVERIFY2(down.isEmpty(), qPrintable(down));
    }

    // A floating dock fitted into the free area (1280 x 680 below a 40-pixel
    // panel) clear of its main window's bars.
    void clearOf_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("band");
        QTest::addColumn<QRect>("placed");
        const QRect maximised_bars(0, 40, 1280, 60);
        QTest::newRow("clear of the bars: as it is")
            << QRect(900, 200, 300, 400) << maximised_bars << QRect(900, 200, 300, 400);
        QTest::newRow("over the bars: moved below them")
            << QRect(900, 50, 300, 400) << maximised_bars << QRect(900, 100, 300, 400);
        // The bars end at y 100 and the area at 720, which leaves 620 of the 900 pixels of height.
        QTest::newRow("taller than the screen: as tall as the room below the bars")
            << QRect(900, 0, 300, 900) << maximised_bars << QRect(900, 100, 300, 620);
        // Below the bars the dock keeps its full size from y 250 to 650. To their right just 280
        // pixels are free, less than its width of 300.
        QTest::newRow("over a restored window's bars: below them, where most of it stays")
            << QRect(900, 150, 300, 400) << QRect(200, 200, 800, 50) << QRect(900, 250, 300, 400);
        // The band reaches the area's bottom and leaves 40 pixels at its left, under the least
        // width of 200, while the 440 at its right hold the dock whole.
        QTest::newRow("over the bars of a window with room at its right only: moved right")
            << QRect(700, 60, 300, 600) << QRect(40, 40, 800, 680) << QRect(840, 60, 300, 600);
        // The 80 pixels below the band are under the least height of 300, so the overlap is
        // accepted and y just goes from 0 to 40.
        QTest::newRow("no room beside the bars: only inside the area")
            << QRect(900, 0, 300, 400) << QRect(0, 40, 1280, 600) << QRect(900, 40, 300, 400);
    }
    void clearOf() {
        QFETCH(QRect, frame);
        QFETCH(QRect, band);
        QFETCH(QRect, placed);
        // The least size, 200 x 300, decides whether the room on a side of the band is enough for
        // the dock.
        QCOMPARE(ScreenUtil::ClearOf(frame, QSize(200, 300), QRect(0, 40, 1280, 680), band), placed);
    }

    // The anchor gone (deleted) or off screen (closed): the window the user
    // works in, the active one; without one, a deleted anchor leaves the
    // screen, a closed one still places (it may show again there).
    void anchorGoneOrClosed_data() {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("active");
        QTest::newRow("deleted, another window active") << true << true;
        QTest::newRow("closed, another window active") << false << true;
        QTest::newRow("deleted, no window active") << true << false;
        QTest::newRow("closed, no window active") << false << false;
    }
    void anchorGoneOrClosed() {
        QFETCH(bool, deleted);
        QFETCH(bool, active);
        auto window = std::make_unique<QWidget>();
        window->setGeometry(100, 50, 800, 600);
        QVERIFY(test::ShowActive(window.get()));
        ScreenUtil::GetInstance()->SetAnchorWidget(window.get());
        QCOMPARE(ScreenUtil::GetInstance()->PlacementWindow(), window.get());
        QWidget other;
        other.setGeometry(300, 200, 400, 300);
        if (active) {
            QVERIFY(test::ShowActive(&other));
        }
        if (deleted) {
            window.reset();
        } else {
            window->close();
        }
        // Activation changes arrive through the event loop, so the placement is read after the
        // expected window, or none, has become active.
        QTRY_VERIFY(QApplication::activeWindow() == (active ? &other : nullptr));
        // After reset() get() is null, which stands for the screen in the checks below; after
        // close() the window still exists and remains the expected one.
        QWidget* placed = active ? &other : window.get();
        QCOMPARE(ScreenUtil::GetInstance()->PlacementWindow(), placed);
        const QRect area =
            placed ? QRect(placed->pos(), placed->size()) : QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(ScreenUtil::GetInstance()->GetToastPos(200, 40),
                 QPoint(area.x() + area.width() / 2 - 100, area.y() + (area.height() / 4) * 3 - 20));
    }
};

QTEST_MAIN(TestScreenUtil)
#include "test_screen_util.moc"
