#include <QtTest>
#include <QScreen>
#include <QWidget>

#include <memory>

#include "view/common/ScreenUtil.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

class TestScreenUtil : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override { ScreenUtil::GetInstance()->SetAnchorWidget(nullptr); }

private slots:
    // No window: low in the middle, and in the middle, of the primary
    // screen's free area.
    void noAnchor() {
        QCOMPARE(ScreenUtil::GetInstance()->PlacementWindow(), nullptr);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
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
        QTest::newRow("taller only: centred up and down, kept across")
            << QRect(150, 300, 1000, 900) << least << QRect(150, 40, 1000, 680);
        QTest::newRow("partly off the right and bottom: moved in")
            << QRect(900, 500, 1000, 560) << least << QRect(280, 160, 1000, 560);
        QTest::newRow("title bar above the area: moved down") << QRect(100, -30, 1000, 560) << least
                                                              << QRect(100, 40, 1000, 560);
        QTest::newRow("off the left: moved in") << QRect(-600, 100, 1000, 560) << least << QRect(0, 100, 1000, 560);
        QTest::newRow("on a screen no longer there: into the area")
            << QRect(2500, 300, 1000, 560) << least << QRect(280, 160, 1000, 560);
        QTest::newRow("smaller than its least size: grown") << QRect(100, 100, 600, 300) << least
                                                            << QRect(100, 100, 900, 500);
        QTest::newRow("least size larger than the area: top-left kept in")
            << QRect(300, 300, 1600, 900) << QSize(1400, 700) << QRect(0, 40, 1400, 700);
    }
    void fitToArea() {
        QFETCH(QRect, frame);
        QFETCH(QSize, least);
        QFETCH(QRect, fitted);
        QCOMPARE(ScreenUtil::FitToArea(frame, least, QRect(0, 40, 1280, 680)), fitted);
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
        QTRY_VERIFY(QApplication::activeWindow() == (active ? &other : nullptr));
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
