#include <QtTest>
#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <memory>

#include "view/common/QuietOffscreen.h"
#include "view/common/ScreenUtil.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// How long a message stays in these tests (the program's is 2000 ms).
constexpr int kShowTime = 400;
constexpr int kIdleTimeout = 30000;

// One message as it appeared on screen.
struct Shown {
    QString text;
    QString icon;  // "info", "right", "error" or "none"
    qint64 shown_at = 0;
    qint64 hidden_at = -1;
    bool closed = false;  // ended by the close button
};

// Records every message the toast puts on screen, from its show and hide
// events, with the label's text and icon at that moment.
class ToastRecorder : public QObject {
public:
    explicit ToastRecorder(VnToast* toast) : toast_(toast) {
        clock_.start();
        const qreal ratio = toast->devicePixelRatioF();
        icons_ = {{"info", Render(":/img/tips/info", ratio)},
                  {"right", Render(":/img/tips/right", ratio)},
                  {"error", Render(":/img/tips/error", ratio)}};
        toast->installEventFilter(this);
    }

    QList<Shown> shown;

    void MarkCurrentClosed() {
        if (!shown.isEmpty()) {
            shown.last().closed = true;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == toast_ && event->type() == QEvent::Show) {
            Shown entry;
            entry.text = toast_->findChild<QLabel*>("content_text")->text();
            entry.icon = IconName(toast_->findChild<QLabel*>("tips_img")->pixmap());
            entry.shown_at = clock_.elapsed();
            shown.append(entry);
        } else if (watched == toast_ && event->type() == QEvent::Hide && !shown.isEmpty()) {
            shown.last().hidden_at = clock_.elapsed();
        }
        return false;
    }

private:
    static QImage Render(const char* path, qreal ratio) {
        return QIcon(QString::fromLatin1(path)).pixmap(QSize(20, 20), ratio).toImage();
    }
    QString IconName(const QPixmap& pixmap) const {
        if (pixmap.isNull()) {
            return QStringLiteral("none");
        }
        const QImage image = pixmap.toImage();
        for (const auto& [name, reference] : icons_) {
            if (image == reference) {
                return QString::fromLatin1(name);
            }
        }
        return QStringLiteral("unknown");
    }

    VnToast* toast_;
    QElapsedTimer clock_;
    std::vector<std::pair<const char*, QImage>> icons_;
};

// A fade of the toast is running; only fade-outs (towards 0) with `outOnly`.
bool AnyFadeRunning(const VnToast& toast, bool outOnly = false) {
    const auto fades = toast.findChildren<QPropertyAnimation*>();
    return std::any_of(fades.begin(), fades.end(), [outOnly](QPropertyAnimation* fade) {
        return fade->state() == QAbstractAnimation::Running && (!outOnly || fade->endValue().toDouble() == 0.0);
    });
}

}  // namespace

class TestToast : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override { ScreenUtil::GetInstance()->SetAnchorWidget(nullptr); }

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    // A script of steps and the messages that appear, in order, as
    // "icon:text". Steps: "type:text" calls ShowToast ("<null>" is a null
    // text), "close" clicks the close button, "dismiss" starts the fade-out
    // now, "idle" waits until nothing is on screen.
    void sequences_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("three in succession, one after the other")
            << QStringList{"0:甲", "2:乙", "3:丙"} << QStringList{"info:甲", "right:乙", "error:丙"};
        QTest::newRow("type 1 is information, type 7 has no icon")
            << QStringList{"1:甲", "7:乙"} << QStringList{"info:甲", "none:乙"};
        QTest::newRow("a waiting text is queued once")
            << QStringList{"0:甲", "0:乙", "0:乙", "0:丙"} << QStringList{"info:甲", "info:乙", "info:丙"};
        QTest::newRow("the text on screen is not queued")
            << QStringList{"0:甲", "0:甲"} << QStringList{"info:甲"};
        QTest::newRow("once idle the same text shows again")
            << QStringList{"0:甲", "idle", "0:甲"} << QStringList{"info:甲", "info:甲"};
        QTest::newRow("equal texts of other types: the first queued wins")
            << QStringList{"0:甲", "2:乙", "3:乙"} << QStringList{"info:甲", "right:乙"};
        QTest::newRow("every grpc is removed")
            << QStringList{"3:grpc 连接失败 grpc 重试grpc"} << QStringList{"error: 连接失败  重试"};
        QTest::newRow("empty texts among real ones are dropped")
            << QStringList{"0:", "0:<null>", "0:甲", "0:", "1:乙", "0:<null>", "2:丙"}
            << QStringList{"info:甲", "info:乙", "right:丙"};
        QTest::newRow("a text that is only grpc is skipped")
            << QStringList{"0:grpc", "0:甲", "0:grpcgrpc", "0:乙"} << QStringList{"info:甲", "info:乙"};
        QTest::newRow("close with nothing waiting") << QStringList{"0:甲", "close"} << QStringList{"info:甲"};
        QTest::newRow("close during the fade-in shows the next at once")
            << QStringList{"0:甲", "0:乙", "close"} << QStringList{"info:甲", "info:乙"};
        // The fade-out of the closed message must not end the next one.
        QTest::newRow("close during the fade-out shows the next at once")
            << QStringList{"0:甲", "0:乙", "0:丙", "dismiss", "close"}
            << QStringList{"info:甲", "info:乙", "info:丙"};
        QTest::newRow("close during the fade-out with nothing waiting")
            << QStringList{"0:甲", "dismiss", "close", "0:乙"} << QStringList{"info:甲", "info:乙"};
    }
    void sequences() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, expected);

        VnToast toast;
        toast.SetShowTime(kShowTime);
        ToastRecorder recorder(&toast);

        for (const QString& step : script) {
            if (step == "close") {
                QVERIFY(toast.isVisible());
                // The form is built by the first message.
                auto* close = toast.findChild<QPushButton*>("close_bt");
                QVERIFY(close);
                recorder.MarkCurrentClosed();
                QTest::mouseClick(close, Qt::LeftButton);
                QVERIFY2(!AnyFadeRunning(toast, true), "a fade-out outlived the closed message");
            } else if (step == "dismiss") {
                toast.dismiss();
            } else if (step == "idle") {
                QTRY_VERIFY_WITH_TIMEOUT(!toast.IsShowing(), kIdleTimeout);
            } else {
                const int colon = step.indexOf(':');
                const QString text = step.mid(colon + 1);
                toast.ShowToast(step.left(colon).toInt(), text == "<null>" ? QString() : text);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!toast.IsShowing(), kIdleTimeout);
        QVERIFY(!toast.isVisible());

        QStringList seen;
        for (const Shown& entry : recorder.shown) {
            seen << entry.icon + ':' + entry.text;
        }
        QCOMPARE(seen, expected);
        for (int i = 0; i < recorder.shown.size(); ++i) {
            const Shown& entry = recorder.shown[i];
            QVERIFY(entry.hidden_at >= entry.shown_at);
            // A message that was not closed stays its full time and then fades.
            if (!entry.closed) {
                QVERIFY2(entry.hidden_at - entry.shown_at >= kShowTime,
                         qPrintable(QString("%1 was on screen for %2 ms")
                                        .arg(entry.text)
                                        .arg(entry.hidden_at - entry.shown_at)));
            }
            // The next one waits for it.
            if (i > 0) {
                QVERIFY(entry.shown_at >= recorder.shown[i - 1].hidden_at);
            }
        }
    }

    // In the anchor window (its child, no window of its own), low in its
    // middle.
    void sitsLowInTheMiddleOfTheAnchor() {
        QWidget window;
        window.setGeometry(100, 50, 800, 600);
        ScreenUtil::GetInstance()->SetAnchorWidget(&window);
        QVERIFY(test::ShowActive(&window));

        VnToast toast;
        toast.ShowToast(VnToast::kInfo, QStringLiteral("已保存"));
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.parentWidget(), &window);
        QVERIFY(!toast.isWindow());
        QCOMPARE(toast.pos(), QPoint(400 - toast.width() / 2, 450 - toast.height() / 2));
    }

    void longTextWrapsIn480Pixels() {
        const QFontMetrics metrics([] {
            QFont font(QStringLiteral("Microsoft YaHei"));
            font.setPointSize(14);
            return font;
        }());
        // A text that measures at least `width` pixels in the toast's font.
        const auto textOf = [&metrics](int width) {
            const QString words = QStringLiteral("渲染服务暂时不可用，请稍后再试。");
            QString text;
            while (metrics.boundingRect(text).width() < width) {
                text += words[text.size() % words.size()];
            }
            return text;
        };

        VnToast shortToast;
        shortToast.ShowToast(VnToast::kError, QStringLiteral("失败"));
        VnToast wideToast;
        wideToast.ShowToast(VnToast::kError, textOf(600));
        VnToast longToast;
        longToast.ShowToast(VnToast::kError, textOf(1500));

        auto* shortLabel = shortToast.findChild<QLabel*>("content_text");
        QCOMPARE(shortLabel->width(), metrics.boundingRect(QStringLiteral("失败")).width() + 5);
        QCOMPARE(wideToast.findChild<QLabel*>("content_text")->width(), 480);
        auto* longLabel = longToast.findChild<QLabel*>("content_text");
        QCOMPARE(longLabel->width(), 480);
        // Several lines: the label and the toast grow downwards.
        QVERIFY(longLabel->height() >= 2 * longLabel->fontMetrics().lineSpacing());
        QVERIFY(longToast.height() > shortToast.height());
        QCOMPARE(longToast.size(), longToast.findChild<QFrame*>("frame")->size());
    }

    void paintsFrameAndText() {
        VnToast toast;
        toast.ShowToast(VnToast::kSuccess, QStringLiteral("导出完成"));
        // Once faded in.
        QTRY_VERIFY_WITH_TIMEOUT(!AnyFadeRunning(toast), kIdleTimeout);
        // Pixels: the translucent frame and the light text on it are the look asked for.
        const QImage image = toast.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        QVERIFY(!image.isNull());

        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        // The dark frame covers the toast but for its rounded corners.
        QVERIFY(opaque > image.width() * image.height() * 8 / 10);

        auto* label = toast.findChild<QLabel*>("content_text");
        const QRect area(label->mapTo(&toast, QPoint(0, 0)) * ratio, label->size() * ratio);
        int bright = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                bright += c.red() > 180 && c.green() > 180 && c.blue() > 180 ? 1 : 0;
            }
        }
        // White glyphs on the dark frame.
        QVERIFY2(bright > 20, qPrintable(QString::number(bright)));
    }

    void closeToastEndsWithoutFadeAndKeepsTheQueue() {
        VnToast toast;
        toast.SetShowTime(kShowTime);
        ToastRecorder recorder(&toast);
        toast.ShowToast(VnToast::kInfo, QStringLiteral("甲"));
        toast.ShowToast(VnToast::kInfo, QStringLiteral("乙"));
        toast.CloseToast();
        QVERIFY(!toast.isVisible());
        QVERIFY(!AnyFadeRunning(toast));
        for (QTimer* timer : toast.findChildren<QTimer*>()) {
            QVERIFY(!timer->isActive());
        }
        // Quitting: nothing comes back, and later messages only wait.
        QVERIFY(toast.IsShowing());
        toast.ShowToast(VnToast::kInfo, QStringLiteral("丙"));
        QTest::qWait(kShowTime + 300);
        QCOMPARE(recorder.shown.size(), 1);
        QVERIFY(!toast.isVisible());
    }

    // Every way the window a message belongs over changes while it is on
    // screen, and a message shown after a dialog and the busy overlay have
    // closed: the message stays on its screen, low in the middle of the
    // window the user looks at, as a child of that window. Each row names a
    // road of the program of its kind.
    void staysOverTheWindowTheUserLooksAt_data() {
        QTest::addColumn<QString>("road");
        for (const char* road :
             {"after a dialog and the busy overlay closed (不保存, then a damaged file)",
              "its dialog closes while it shows (the update dialog's downloaded package)",
              "the busy overlay closes while it shows", "a dialog opens while it shows (the save prompt)",
              "the window it is over is deleted while another is active",
              "the window it is over is hidden while another is active (the home window closes)",
              "the window it is over comes on screen later",
              "the window it is over moves and grows (the editor maximised as it first shows)",
              "no window at all"}) {
            QTest::newRow(road) << QString::fromUtf8(road);
        }
    }
    void staysOverTheWindowTheUserLooksAt() {
        QFETCH(QString, road);
        const auto is = [&road](const char* start) { return road.startsWith(QLatin1String(start)); };
        auto main = std::make_unique<QWidget>();
        main->setGeometry(60, 40, 500, 360);
        auto other = std::make_unique<QWidget>();
        other->setGeometry(240, 300, 420, 300);
        QDialog dialog;
        dialog.resize(560, 300);
        dialog.setModal(true);
        // The main window's own overlay (its child, no window of its own).
        VNLoading* overlay = VNLoading::Of(main.get());
        VnToast toast;
        // On screen for the whole test.
        toast.SetShowTime(kIdleTimeout);
        const QString text = QStringLiteral("打开工程失败，请重试：/tmp/作品 1.vynp3");
        const auto show_message = [&] {
            toast.ShowToast(VnToast::kError, text);
            QVERIFY(toast.IsShowing());
        };
        if (!is("no window")) {
            ScreenUtil::GetInstance()->SetAnchorWidget(main.get());
        }
        if (!is("the window it is over comes") && !is("no window")) {
            QVERIFY(test::ShowActive(main.get()));
        }
        // The window the message ends placed over, and the one it belongs to.
        QWidget* placed = main.get();
        QWidget* above = main.get();
        if (is("after a dialog")) {
            dialog.show();
            dialog.accept();
            overlay->ShowLoading();
            overlay->HideLoading();
            show_message();
        } else if (is("its dialog closes") || is("the busy overlay")) {
            QWidget* modal = &dialog;
            if (is("its dialog")) {
                dialog.show();
            } else {
                // The overlay is no window: the message is the main window's.
                overlay->ShowLoading();
                modal = main.get();
            }
            show_message();
            QCOMPARE(toast.WindowAbove(), modal);
            if (is("its dialog")) {
                dialog.reject();
            } else {
                overlay->HideLoading();
            }
        } else if (is("a dialog opens")) {
            show_message();
            QCOMPARE(toast.WindowAbove(), main.get());
            dialog.show();
            placed = above = &dialog;
        } else if (is("the window it is over is deleted") || is("the window it is over is hidden")) {
            show_message();
            QVERIFY(test::ShowActive(other.get()));
            QCOMPARE(toast.WindowAbove(), main.get());
            if (is("the window it is over is deleted")) {
                main.reset();
            } else {
                main->hide();
            }
            placed = above = other.get();
        } else if (is("the window it is over comes")) {
            show_message();
            // In the window, on screen with it.
            QCOMPARE(toast.WindowAbove(), main.get());
            QVERIFY(!toast.isVisible());
            QVERIFY(test::ShowActive(main.get()));
        } else if (is("the window it is over moves")) {
            show_message();
            main->setGeometry(20, 10, 700, 560);
        } else {
            show_message();
            placed = above = nullptr;
        }

        QTRY_COMPARE_WITH_TIMEOUT(toast.WindowAbove(), above, kIdleTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(toast.isVisible(), kIdleTimeout);
        QCOMPARE(toast.isWindow(), above == nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect area = placed ? placed->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_COMPARE_WITH_TIMEOUT(
            toast.mapToGlobal(QPoint(0, 0)), QPoint(area.x() + area.width() / 2 - toast.width() / 2,
                                                    area.y() + (area.height() / 4) * 3 - toast.height() / 2),
            kIdleTimeout);
        const QRect shown(toast.mapToGlobal(QPoint(0, 0)), toast.size());
        QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
        QCOMPARE(toast.findChild<QLabel*>("content_text")->text(), text);
    }

    // A message that carries a reason or a path stays until the user closes
    // it; what came meanwhile waits, then shows and goes as usual.
    void messageWithAReasonStaysUntilClosed() {
        QWidget window;
        window.setGeometry(100, 50, 800, 600);
        ScreenUtil::GetInstance()->SetAnchorWidget(&window);
        QVERIFY(test::ShowActive(&window));
        VnToast toast;
        toast.SetShowTime(50);
        ToastRecorder recorder(&toast);
        const QString reason = QStringLiteral("保存失败，请重试~：磁盘空间不足 /tmp/作品.vynp3");
        toast.ShowToast(VnToast::kError | VnToast::kUntilClosed, reason);
        toast.ShowToast(VnToast::kInfo, QStringLiteral("工程保存成功"));
        QVERIFY(toast.IsLasting());
        QCOMPARE(recorder.shown.size(), 1);
        QCOMPARE(recorder.shown.first().icon, QStringLiteral("error"));
        // No clock ends it: past the show time it is still there.
        const auto timers = toast.findChildren<QTimer*>();
        QVERIFY(std::none_of(timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); }));
        QTRY_VERIFY_WITH_TIMEOUT(!AnyFadeRunning(toast), kIdleTimeout);
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.findChild<QLabel*>("content_text")->text(), reason);

        QTest::mouseClick(toast.findChild<QPushButton*>("close_bt"), Qt::LeftButton);
        QCOMPARE(recorder.shown.size(), 2);
        QCOMPARE(recorder.shown.last().text, QStringLiteral("工程保存成功"));
        QVERIFY(!toast.IsLasting());
        QTRY_VERIFY_WITH_TIMEOUT(!toast.IsShowing(), kIdleTimeout);
    }

    // One toast, which no window's end deletes: a window it is in leaves it
    // behind when it goes.
    void oneProcessWideToast() {
        VnToast* toast = VnToast::GetInstance();
        QCOMPARE(VnToast::GetInstance(), toast);
        {
            auto window = std::make_unique<QWidget>();
            window->resize(600, 400);
            ScreenUtil::GetInstance()->SetAnchorWidget(window.get());
            QVERIFY(test::ShowActive(window.get()));
            toast->ShowToast(VnToast::kInfo, QStringLiteral("窗口里"));
            QCOMPARE(toast->parentWidget(), window.get());
        }
        QCOMPARE(VnToast::GetInstance(), toast);
        QVERIFY(!toast->parent());
        toast->findChild<QPushButton*>(QStringLiteral("close_bt"))->click();
        QVERIFY(!toast->IsShowing());
        QVERIFY(toast->windowFlags().testFlag(Qt::Tool));
        QVERIFY(toast->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(toast->testAttribute(Qt::WA_TranslucentBackground));
    }
};

QTEST_MAIN(TestToast)
#include "test_toast.moc"
