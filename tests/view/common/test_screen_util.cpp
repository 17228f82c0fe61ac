#include <QtTest>
#include <QWidget>

#include "view/common/ScreenUtil.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

class TestScreenUtil : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void noAnchor() {
        QCOMPARE(ScreenUtil::GetInstance()->GetToastPos(200, 40), QPoint(0, 0));
        QCOMPARE(ScreenUtil::GetInstance()->GetCenterPos(200, 40), QPoint(0, 0));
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

    void anchorDestroyedFallsBackToOrigin() {
        auto* window = new QWidget;
        window->setGeometry(100, 50, 800, 600);
        ScreenUtil::GetInstance()->SetAnchorWidget(window);
        delete window;
        QCOMPARE(ScreenUtil::GetInstance()->GetToastPos(200, 40), QPoint(0, 0));
    }
};

QTEST_MAIN(TestScreenUtil)
#include "test_screen_util.moc"
