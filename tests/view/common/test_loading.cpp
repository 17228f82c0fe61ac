#include <QtTest>
#include <QApplication>
#include <QScreen>
#include <QVariantAnimation>

#include <array>

#include "view/common/QuietOffscreen.h"
#include "view/common/ScreenUtil.h"
#include "view/common/VNLoading.h"
#include "view/common/VnLoading1.h"
#include "view/common/VnSmLoading.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

using Radii = std::array<int, VNLoading::kDotCount>;

// The starting radii moved `steps` places towards the higher index.
Radii Rotated(int steps) {
    Radii radii{};
    for (int i = 0; i < VNLoading::kDotCount; ++i) {
        radii[(i + steps) % VNLoading::kDotCount] = i + 1;
    }
    return radii;
}

QTimer* FrameTimer(const VNLoading& overlay) {
    return overlay.findChild<QTimer*>(QStringLiteral("frameTimer"));
}
QTimer* LimitTimer(const VNLoading& overlay) {
    return overlay.findChild<QTimer*>(QStringLiteral("limitTimer"));
}

}  // namespace

Q_DECLARE_METATYPE(Radii)

class TestLoading : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override { ScreenUtil::GetInstance()->SetAnchorWidget(nullptr); }

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    // A script of steps on an overlay, then its state. Steps: "show",
    // "hide", "frames:N" (N animation steps), "limit" (wait until the time
    // limit closes it), "show-again" (once the limit has run a little, show
    // again: the limit must not restart).
    void overlay_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("rotation");

        QTest::newRow("shown") << QStringList{"show"} << true << 0;
        QTest::newRow("shown then hidden") << QStringList{"show", "hide"} << false << 0;
        QTest::newRow("hidden while hidden") << QStringList{"hide"} << false << 0;
        // The animation runs while these wait: its step is not checked (-1).
        QTest::newRow("shown twice keeps the limit") << QStringList{"show", "show-again"} << true << -1;
        QTest::newRow("the limit closes it") << QStringList{"show", "limit"} << false << -1;
        QTest::newRow("three frames") << QStringList{"frames:3"} << false << 3;
        QTest::newRow("eight frames come round") << QStringList{"frames:8"} << false << 0;
        QTest::newRow("shown again continues where it stopped")
            << QStringList{"show", "frames:2", "hide", "frames:3", "show"} << true << 5;
    }
    void overlay() {
        QFETCH(QStringList, script);
        QFETCH(bool, visible);
        QFETCH(int, rotation);

        VNLoading overlay;
        // The limit row waits for it; the others must not meet it.
        overlay.SetLimitMs(QTest::currentDataTag() == QByteArray("the limit closes it") ? 200 : 600000);
        QTimer* frames = FrameTimer(overlay);
        QTimer* limit = LimitTimer(overlay);
        QVERIFY(frames && limit);

        for (const QString& step : script) {
            if (step == "show") {
                overlay.ShowLoading();
            } else if (step == "hide") {
                overlay.HideLoading();
            } else if (step.startsWith("frames:")) {
                // Stop the clock so that only these steps count.
                const bool running = frames->isActive();
                frames->stop();
                for (int i = step.mid(7).toInt(); i > 0; --i) {
                    overlay.NextFrame();
                }
                if (running) {
                    frames->start();
                }
            } else if (step == "limit") {
                QTRY_VERIFY_WITH_TIMEOUT(!overlay.isVisible(), test::kViewWaitMs);
            } else if (step == "show-again") {
                const int before = limit->remainingTime();
                QTRY_VERIFY_WITH_TIMEOUT(limit->remainingTime() < before, test::kViewWaitMs);
                const int ran = limit->remainingTime();
                overlay.ShowLoading();
                QVERIFY(limit->remainingTime() <= ran);
            }
        }
        QCOMPARE(frames->isActive(), visible);
        frames->stop();  // the state below, not what the clock adds meanwhile
        QCOMPARE(overlay.isVisible(), visible);
        QCOMPARE(limit->isActive(), visible);
        if (rotation >= 0) {
            QCOMPARE(overlay.DotRadii(), Rotated(rotation));
        }
        overlay.HideLoading();
        QVERIFY(!overlay.isVisible());
        QVERIFY(!limit->isActive());
    }

    void overlayAnimatesAndBlocksWhileShown() {
        VNLoading overlay;
        QWidget window;
        window.show();
        overlay.ShowLoading();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay, test::kViewWaitMs));
        QCOMPARE(QApplication::activeModalWidget(), &overlay);
        QCOMPARE(overlay.size(), QSize(150, 150));
        QCOMPARE(FrameTimer(overlay)->interval(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(overlay.DotRadii() != Rotated(0), test::kViewWaitMs);
        QVERIFY(!overlay.grab().isNull());
        overlay.HideLoading();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!FrameTimer(overlay)->isActive());
    }

    void placement() {
        VNLoading overlay;
        // No anchor: the middle of the primary screen.
        overlay.ShowLoading();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(overlay.geometry().center(), screen.center());
        overlay.HideLoading();

        QWidget window;
        window.setGeometry(100, 50, 800, 600);
        ScreenUtil::GetInstance()->SetAnchorWidget(&window);
        overlay.ShowLoading();
        QCOMPARE(overlay.pos(), QPoint(100 + 400 - 75, 50 + 300 - 75));
        overlay.HideLoading();
    }

    void instanceIsOneParentlessOverlay() {
        VNLoading* overlay = VNLoading::GetInstance();
        QVERIFY(overlay);
        QCOMPARE(VNLoading::GetInstance(), overlay);
        QVERIFY(overlay->parent() == nullptr);
        QVERIFY(overlay->isModal());
        QVERIFY(!overlay->isVisible());
    }

    void spinnerTurnsOneDegreeAndWraps() {
        VnLoading1 spinner;
        QCOMPARE(spinner.FrameTimer().interval(), 2);
        QVERIFY(spinner.FrameTimer().isActive());
        QCOMPARE(spinner.Angle(), 0);
        // No event loop runs between these calls: only they turn it.
        for (int i = 0; i < 359; ++i) {
            spinner.refresh();
        }
        QCOMPARE(spinner.Angle(), 359);
        spinner.refresh();
        QCOMPARE(spinner.Angle(), 0);
        spinner.refresh();
        QCOMPARE(spinner.Angle(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(spinner.Angle() != 1, test::kViewWaitMs);
        QVERIFY(test::ShowAtSize(&spinner, QSize(60, 60)));
        QVERIFY(!spinner.grab().isNull());
    }

    void smallArcFollowsTheAnimation_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("startAngle");
        QTest::newRow("360") << 360 << 270;
        QTest::newRow("180") << 180 << 90;
        QTest::newRow("91") << 91 << 1;
        QTest::newRow("90") << 90 << 360;
        QTest::newRow("0") << 0 << 270;
    }
    void smallArcFollowsTheAnimation() {
        QFETCH(int, value);
        QFETCH(int, startAngle);
        VnSmLoading indicator;
        QCOMPARE(indicator.StartAngle(), 270);
        auto* animation = indicator.findChild<QVariantAnimation*>();
        QVERIFY(animation);
        emit animation->valueChanged(QVariant(value));
        QCOMPARE(indicator.StartAngle(), startAngle);
    }

    void smallAnimationHonoursTheSwitch() {
        VnSmLoading indicator;
        QVERIFY(indicator.IsLoadingEnabled());
        QVERIFY(indicator.toolTip().isEmpty());
        QVERIFY(!indicator.IsAnimating());

        indicator.SetLoadingEnabled(false);
        indicator.StartAnimation();
        QVERIFY(!indicator.IsAnimating());

        indicator.SetLoadingEnabled(true);
        indicator.StartAnimation();
        QVERIFY(indicator.IsAnimating());
        // Stopping ignores the switch.
        indicator.SetLoadingEnabled(false);
        QVERIFY(indicator.IsAnimating());
        indicator.StopAnimation();
        QVERIFY(!indicator.IsAnimating());
    }

    void smallClickTogglesTheSwitchWhileTheArcTurns() {
        VnSmLoading indicator;
        QVERIFY(test::ShowAtSize(&indicator, QSize(30, 30)));
        indicator.StartAnimation();

        QTest::mouseClick(&indicator, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QVERIFY(!indicator.IsLoadingEnabled());
        QCOMPARE(indicator.toolTip(), QStringLiteral("开启合成渲染loading..."));
        QVERIFY(indicator.IsAnimating());
        const int angle = indicator.StartAngle();
        QTRY_VERIFY_WITH_TIMEOUT(indicator.StartAngle() != angle, test::kViewWaitMs);

        QTest::mouseClick(&indicator, Qt::RightButton, Qt::NoModifier, QPoint(15, 15));
        QVERIFY(indicator.IsLoadingEnabled());
        QCOMPARE(indicator.toolTip(), QStringLiteral("关闭合成渲染loading..."));
        indicator.StopAnimation();
        const int stopped = indicator.StartAngle();
        QTest::qWait(50);
        QCOMPARE(indicator.StartAngle(), stopped);
    }

    void smallPaintsRedOnlyWhileSwitchedOn() {
        VnSmLoading indicator;
        QVERIFY(test::ShowAtSize(&indicator, QSize(30, 30)));
        const QColor red(QStringLiteral("#FF3A3A"));

        // Pixels: the indicator light is its red fill; the look is the behaviour.
        QImage on = indicator.grab().toImage();
        QCOMPARE(on.pixelColor(1, 1), red);

        indicator.SetLoadingEnabled(false);
        QImage off = indicator.grab().toImage();
        QVERIFY(off.pixelColor(1, 1) != red);
        // The ring is drawn either way: its left edge at x = (30 - 12) / 2.
        QVERIFY(off.pixelColor(9, 15) != off.pixelColor(1, 1));
    }
};

QTEST_MAIN(TestLoading)
#include "test_loading.moc"
