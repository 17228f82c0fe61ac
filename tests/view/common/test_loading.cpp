#include <QtTest>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QScreen>
#include <QVariantAnimation>

#include <array>

#include "view/common/KeyboardFocusStyle.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/ScreenUtil.h"
#include "view/common/VNLoading.h"
#include "view/common/VnLoading1.h"
#include "view/common/VnSmLoading.h"
#include "support/LogCapture.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/RecordingLifecycle.h"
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

// The dots' box of the busy window `window`: a child of the window.
QWidget* Box(const QWidget& window) {
    return window.findChild<QWidget*>(QStringLiteral("busy_box"));
}

// Counts the paint events of a widget (a filter: the widget paints as it
// would).
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int Count() const { return count_; }
    // What the counted paints covered, in the widget's coordinates.
    QRegion Painted() const { return painted_; }
    void Reset() {
        count_ = 0;
        painted_ = QRegion();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++count_;
            painted_ += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
    int count_ = 0;
    QRegion painted_;
};

// A widget that paints itself a plain colour, everywhere.
class Plain : public QWidget {
public:
    Plain(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), colour_);
    }

private:
    QColor colour_;
};

}  // namespace

Q_DECLARE_METATYPE(Radii)

class TestLoading : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override { ScreenUtil::GetInstance()->SetAnchorWidget(nullptr); }

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    // A script of steps on an overlay, then its state. Steps: "show",
    // "hide" (a wait that holds no work), "hold", "release" (an operation
    // that holds the window's work), "frames:N" (N animation steps), "limit"
    // (wait until the time limit closes it), "limit passes" (wait until the
    // limit has run out), "show-again" (once the limit has run a little, show
    // again: the limit must not restart). The rows walk the table of
    // VNLoading.h: a wait ends at the limit, a hold does not; past the limit
    // a hold says that it is still working.
    void overlay_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("limit_runs");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("rotation");

        QTest::newRow("shown") << QStringList{"show"} << true << true << false << 0;
        QTest::newRow("shown then hidden") << QStringList{"show", "hide"} << false << false << false << 0;
        QTest::newRow("hidden while hidden") << QStringList{"hide"} << false << false << false << 0;
        // The animation runs while these wait: its step is not checked (-1).
        QTest::newRow("shown twice keeps the limit")
            << QStringList{"show", "show-again"} << true << true << false << -1;
        QTest::newRow("the limit closes it") << QStringList{"show", "limit"} << false << false << false << -1;
        QTest::newRow("three frames") << QStringList{"frames:3"} << false << false << false << 3;
        QTest::newRow("eight frames come round") << QStringList{"frames:8"} << false << false << false << 0;
        QTest::newRow("shown again continues where it stopped")
            << QStringList{"show", "frames:2", "hide", "frames:3", "show"} << true << true << false << 5;

        QTest::newRow("held") << QStringList{"hold"} << true << true << false << 0;
        QTest::newRow("held then released") << QStringList{"hold", "release"} << false << false << false << 0;
        QTest::newRow("a hold outlasts the limit")
            << QStringList{"hold", "limit passes"} << true << false << true << -1;
        QTest::newRow("released past the limit")
            << QStringList{"hold", "limit passes", "release"} << false << false << false << -1;
        QTest::newRow("a hide leaves the hold") << QStringList{"hold", "show", "hide"} << true << true << false << 0;
        QTest::newRow("a release leaves the wait")
            << QStringList{"show", "hold", "release"} << true << true << false << 0;
        QTest::newRow("the limit ends the wait, not the hold")
            << QStringList{"show", "hold", "limit passes"} << true << false << true << -1;
        QTest::newRow("a wait past the limit has a limit of its own")
            << QStringList{"hold", "limit passes", "show"} << true << true << true << -1;
        QTest::newRow("released past the limit, the wait ends at its own")
            << QStringList{"hold", "limit passes", "show", "release", "limit"} << false << false << false << -1;
    }
    void overlay() {
        QFETCH(QStringList, script);
        QFETCH(bool, visible);
        QFETCH(bool, limit_runs);
        QFETCH(bool, notice);
        QFETCH(int, rotation);

        QWidget window;
        window.resize(400, 300);
        QVERIFY(test::ShowActive(&window));
        VNLoading overlay(&window);
        // The rows that wait for the limit meet it; the others must not.
        const bool meets_limit = script.contains("limit") || script.contains("limit passes");
        QTimer* frames = FrameTimer(overlay);
        QTimer* limit = LimitTimer(overlay);
        QVERIFY(frames && limit);
        VNLoading::WorkHold hold;

        for (const QString& step : script) {
            // Set before each step: a wait after the limit has its own.
            overlay.SetLimitMs(meets_limit ? 200 : 600000);
            if (step == "show") {
                overlay.ShowLoading();
            } else if (step == "hide") {
                overlay.HideLoading();
            } else if (step == "hold") {
                hold = overlay.HoldForWork();
                QVERIFY(hold.IsHeld());
            } else if (step == "release") {
                hold.Release();
                QVERIFY(!hold.IsHeld());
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
            } else if (step == "limit passes") {
                QTRY_VERIFY_WITH_TIMEOUT(!limit->isActive(), test::kViewWaitMs);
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
        QCOMPARE(overlay.IsBusy(), visible);
        QCOMPARE(limit->isActive(), limit_runs);
        // What the box says, and what screen readers are told.
        QCOMPARE(overlay.Notice(), notice ? VNLoading::StillWorkingText() : QString());
        QCOMPARE(overlay.accessibleDescription(), overlay.Notice());
        if (rotation >= 0) {
            QCOMPARE(overlay.DotRadii(), Rotated(rotation));
        }
        overlay.HideLoading();
        hold.Release();
        QVERIFY(!overlay.isVisible());
        QVERIFY(!limit->isActive());
        QVERIFY(overlay.Notice().isEmpty());
    }

    // A hold given a new one (one operation's answer starts the next) keeps
    // the window covered between the two: no idle in between. Holds outlive
    // neither their overlay nor a clean-up.
    void holdsFollowEachOther() {
        QWidget window;
        QVERIFY(test::ShowActive(&window));
        VNLoading* overlay = VNLoading::Of(&window);
        QSignalSpy idle(overlay, &VNLoading::SnIdle);
        VNLoading::WorkHold hold = overlay->HoldForWork();
        hold = overlay->HoldForWork();
        QVERIFY(overlay->IsHeld());
        QCOMPARE(idle.count(), 0);
        VNLoading::WorkHold moved(std::move(hold));
        QVERIFY(!hold.IsHeld());
        QVERIFY(moved.IsHeld());
        moved.Release();
        QVERIFY(!overlay->IsBusy());
        QCOMPARE(idle.count(), 1);

        VNLoading::WorkHold cleared = overlay->HoldForWork();
        VNLoading::HideAll();
        QVERIFY(!overlay->IsBusy());
        QVERIFY(!cleared.IsHeld());
        cleared.Release();
        QCOMPARE(idle.count(), 2);

        VNLoading::WorkHold orphan = overlay->HoldForWork();
        delete overlay;
        QVERIFY(!orphan.IsHeld());
        orphan.Release();
    }

    // The overlay is the window's own: a child that covers it whole (and
    // follows its size), with the dots' box in its middle, taking its clicks,
    // keys and shortcuts; no window of its own, nothing modal, other windows
    // stay usable. The focus goes back where it was.
    void overlayCoversItsWindowAndTakesItsInput() {
        QWidget window;
        window.resize(600, 400);
        auto* field = new QLineEdit(&window);
        field->setGeometry(10, 10, 200, 30);
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
        QSignalSpy shortcut_spy(shortcut, &QShortcut::activated);
        QVERIFY(test::ShowActive(&window));
        field->setFocus();
        QLineEdit other_window_field;
        const int windows_before = QApplication::topLevelWidgets().size();

        VNLoading* overlay = VNLoading::Of(field);
        QCOMPARE(VNLoading::Of(&window), overlay);
        QCOMPARE(overlay->parentWidget(), &window);
        overlay->ShowLoading();
        QVERIFY(overlay->isVisible());
        QVERIFY(!overlay->isWindow());
        QCOMPARE(QApplication::topLevelWidgets().size(), windows_before);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(overlay->geometry(), window.rect());
        QCOMPARE(overlay->BoxRect(), QRect(300 - 75, 200 - 75, 150, 150));
        QCOMPARE(FrameTimer(*overlay)->interval(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(overlay->DotRadii() != Rotated(0), test::kViewWaitMs);
        QVERIFY(!overlay->grab().isNull());

        // Input aimed at the window ends on the cover.
        QTest::mouseClick(window.childAt(QPoint(20, 20)), Qt::LeftButton);
        QCOMPARE(window.childAt(QPoint(20, 20)), overlay);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), overlay);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(shortcut_spy.count(), 0);

        window.resize(700, 500);
        QCOMPARE(overlay->geometry(), window.rect());

        // Another window is not blocked.
        QVERIFY(test::ShowActive(&other_window_field));
        QTest::keyClicks(&other_window_field, QStringLiteral("ok"));
        QCOMPARE(other_window_field.text(), QStringLiteral("ok"));
        QVERIFY(test::ShowActive(&window));

        overlay->HideLoading();
        QVERIFY(!overlay->isVisible());
        QVERIFY(!FrameTimer(*overlay)->isActive());
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("x"));
    }

    // A floating dock is a window of its own: while its window is busy it
    // is covered too, and given back with the window (its close is not held:
    // hiding it loses nothing); a docked one is under the window's own cover.
    void floatingDocksAreCoveredWithTheirWindow() {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        window.resize(600, 400);
        auto* floating = new QDockWidget(QStringLiteral("历史记录"), &window);
        auto* floating_field = new QLineEdit;
        floating->setWidget(floating_field);
        window.addDockWidget(Qt::RightDockWidgetArea, floating);
        auto* docked = new QDockWidget(QStringLiteral("歌手列表"), &window);
        auto* docked_button = new QPushButton(QStringLiteral("x"));
        docked->setWidget(docked_button);
        window.addDockWidget(Qt::LeftDockWidgetArea, docked);
        QSignalSpy docked_clicks(docked_button, &QPushButton::clicked);
        QVERIFY(test::ShowActive(&window));
        floating->setFloating(true);
        QTRY_VERIFY_WITH_TIMEOUT(floating->isWindow() && floating->isVisible(), test::kViewWaitMs);

        VNLoading* overlay = VNLoading::Of(&window);
        overlay->ShowLoading();
        VNLoading* dock_cover = VNLoading::Find(floating);
        QVERIFY(dock_cover && dock_cover != overlay);
        QVERIFY(dock_cover->IsBusy());
        QCOMPARE(floating->childAt(floating_field->mapTo(floating, QPoint(5, 5))), dock_cover);
        QVERIFY(test::ShowActive(floating));
        QTest::mouseClick(floating->childAt(floating_field->mapTo(floating, QPoint(5, 5))), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QVERIFY(floating_field->text().isEmpty());
        QVERIFY(test::ShowActive(&window));
        const QPoint in_button = docked_button->mapTo(&window, docked_button->rect().center());
        QTest::mouseClick(window.childAt(in_button), Qt::LeftButton, Qt::NoModifier,
                          window.childAt(in_button)->mapFrom(&window, in_button));
        QCOMPARE(docked_clicks.count(), 0);
        // A floating dock's close goes through: hiding it loses nothing.
        test::SendWindowSystemClose(floating);
        QTRY_VERIFY_WITH_TIMEOUT(!floating->isVisible(), test::kViewWaitMs);
        QVERIFY(overlay->IsBusy());
        QVERIFY(!dock_cover->HoldsClose());

        overlay->HideLoading();
        QVERIFY(!dock_cover->IsBusy());
        QVERIFY(!dock_cover->isVisible());
        QVERIFY(test::ShowActive(floating));
        floating_field->setFocus();
        QTest::keyClicks(floating_field, QStringLiteral("ok"));
        QCOMPARE(floating_field->text(), QStringLiteral("ok"));
        QTest::mouseClick(docked_button, Qt::LeftButton);
        QCOMPARE(docked_clicks.count(), 1);
    }

    // The views of one window share its overlay; two windows have two.
    void oneOverlayPerWindow() {
        QWidget first;
        QWidget second;
        auto* inner = new QWidget(&first);
        QVERIFY(VNLoading::Find(&first) == nullptr);
        VNLoading* overlay = VNLoading::Of(inner);
        QVERIFY(overlay);
        QCOMPARE(VNLoading::Of(&first), overlay);
        QCOMPARE(VNLoading::Find(inner), overlay);
        QVERIFY(VNLoading::Of(&second) != overlay);
        QVERIFY(VNLoading::Of(nullptr) == nullptr);
        QVERIFY(!overlay->isVisible());
        QVERIFY(!VNLoading::AnyShown());
        first.show();
        overlay->ShowLoading();
        QVERIFY(VNLoading::AnyShown());
        VNLoading::HideAll();
        QVERIFY(!VNLoading::AnyShown());
    }

    // A busy window holds its close back, whatever sent it, and carries it
    // out once the operation has ended (not before), or when the overlay
    // gives up; an operation whose end starts the next one in the same turn
    // (hidden and shown again) keeps the close waiting until that one ends.
    void busyWindowDefersItsClose_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("ending");
        for (const char* sender : {"window system", "QWidget::close", "close event"}) {
            for (const char* ending :
                 {"hide", "limit", "hidden and shown again in one turn", "held past the limit, then released"}) {
                QTest::addRow("%s, %s", sender, ending) << QString::fromLatin1(sender) << QString::fromLatin1(ending);
            }
        }
    }
    void busyWindowDefersItsClose() {
        QFETCH(QString, sender);
        QFETCH(QString, ending);
        QWidget window;
        window.resize(300, 200);
        QVERIFY(test::ShowActive(&window));
        VNLoading* overlay = VNLoading::Of(&window);
        const bool held = ending.startsWith(QLatin1String("held"));
        overlay->SetLimitMs(ending == QLatin1String("limit") || held ? 100 : 600000);
        VNLoading::WorkHold hold;
        if (held) {
            hold = overlay->HoldForWork();
        } else {
            overlay->ShowLoading();
        }

        if (sender == QLatin1String("window system")) {
            test::SendWindowSystemClose(&window);
        } else if (sender == QLatin1String("QWidget::close")) {
            QVERIFY(!window.close());
        } else {
            QCloseEvent close;
            QCoreApplication::sendEvent(&window, &close);
            QVERIFY(!close.isAccepted());
        }
        QTRY_VERIFY_WITH_TIMEOUT(overlay->HoldsClose(), test::kViewWaitMs);
        QCoreApplication::processEvents();
        QVERIFY(window.isVisible());

        if (ending == QLatin1String("hide")) {
            overlay->HideLoading();
        } else if (ending == QLatin1String("hidden and shown again in one turn")) {
            overlay->HideLoading();
            overlay->ShowLoading();
            // Turns go by: the close waits for the second operation.
            QTest::qWait(50);
            QVERIFY(window.isVisible());
            QVERIFY(overlay->HoldsClose());
            overlay->HideLoading();
        } else if (held) {
            // The limit does not let the close through: it waits for the
            // operation's answer.
            QTRY_VERIFY_WITH_TIMEOUT(!LimitTimer(*overlay)->isActive(), test::kViewWaitMs);
            QCoreApplication::processEvents();
            QVERIFY(window.isVisible());
            QVERIFY(overlay->isVisible());
            QVERIFY(overlay->HoldsClose());
            // It says so, and that the close waits for it.
            QCOMPARE(overlay->NoticeLines().mid(0, 2),
                     QStringList({VNLoading::StillWorkingText(), VNLoading::CloseWaitsText(QString())}));
            hold.Release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), test::kViewWaitMs);
        QVERIFY(!overlay->HoldsClose());
    }

    // The way out of an operation that does not answer: once the box says
    // it is still working, it names the operation and offers a button. An
    // open is given up (its owner's give_up, once; the window uncovered, its
    // focus back, nothing closed); a save offers the program's end (the quit
    // signal's road, the edits to the next start's recovery: the box then
    // says it is ending). The button has its text as its accessible name;
    // the end says what it leaves. Taken by a click, or by the keyboard (Tab
    // from the cover to the button, Return). While the button has the focus
    // the window's shortcuts do not fire.
    void wayOutPastTheLimit_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("by");
        for (const char* operation : {"open", "save"}) {
            for (const char* by : {"click", "Tab, Return"}) {
                QTest::addRow("%s, %s", operation, by) << QString::fromLatin1(operation) << QString::fromLatin1(by);
            }
        }
    }
    void wayOutPastTheLimit() {
        QFETCH(QString, operation);
        QFETCH(QString, by);
        const bool open = operation == QLatin1String("open");
        test::RecordingLifecycle lifecycle;
        QWidget window;
        window.resize(600, 400);
        auto* field = new QLineEdit(&window);
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
        QSignalSpy shortcut_spy(shortcut, &QShortcut::activated);
        QVERIFY(test::ShowActive(&window));
        field->setFocus();
        VNLoading* overlay = VNLoading::Of(&window);
        overlay->SetLimitMs(50);
        int given_up = 0;
        VNLoading::WorkHold hold;
        VNLoading::Operation named{open ? QStringLiteral("打开") : QStringLiteral("保存"),
                                   QStringLiteral("歌.vynp3"), nullptr};
        if (open) {
            named.give_up = [&] {
                ++given_up;
                hold.Release();
            };
        }
        hold = overlay->HoldForWork(named);
        QVERIFY(!overlay->OffersWayOut());
        QTRY_VERIFY_WITH_TIMEOUT(overlay->OffersWayOut(), test::kViewWaitMs);
        QPushButton* way_out = overlay->WayOutButton();
        QTRY_VERIFY_WITH_TIMEOUT(way_out->isVisible(), test::kViewWaitMs);
        QCOMPARE(overlay->NoticeLines(), QStringList({VNLoading::StillWorkingText(),
                                                      open ? QStringLiteral("正在打开：歌.vynp3")
                                                           : QStringLiteral("正在保存：歌.vynp3")}));
        QCOMPARE(overlay->accessibleDescription(), overlay->Notice());
        QCOMPARE(way_out->text(), open ? QStringLiteral("放弃打开") : QStringLiteral("立即退出"));
        QCOMPARE(way_out->accessibleName(), way_out->text());
        QCOMPARE(way_out->accessibleDescription(), open ? QString() : VNLoading::kEndNowLeavesText);
        QVERIFY(!overlay->KeepWaitingButton()->isVisible());
        // In the box, which is in the window's middle and holds the text.
        QVERIFY(overlay->BoxRect().contains(QRect(way_out->mapTo(&window, QPoint(0, 0)), way_out->size())));
        QCOMPARE(overlay->BoxRect().center(), window.rect().center());
        QVERIFY(overlay->BoxRect().width() > VNLoading::kSide);

        if (by == QLatin1String("click")) {
            QTest::mouseClick(way_out, Qt::LeftButton);
        } else {
            QCOMPARE(QApplication::focusWidget(), overlay);
            QTest::keyClick(overlay, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), way_out);
            // Tab goes round the box's buttons, never out of it.
            QTest::keyClick(way_out, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), way_out);
            QTest::keySequence(way_out, QKeySequence(Qt::CTRL | Qt::Key_S));
            QCOMPARE(shortcut_spy.count(), 0);
            QTest::keyClick(way_out, Qt::Key_Return);
        }
        if (open) {
            QCOMPARE(given_up, 1);
            QVERIFY(!overlay->IsBusy());
            QVERIFY(!overlay->isVisible());
            QCOMPARE(QApplication::focusWidget(), field);
            QVERIFY(window.isVisible());
            QCOMPARE(lifecycle.Calls(), QStringList());
        } else {
            QCOMPARE(lifecycle.Calls(), QStringList{"QuitKeepingEdits"});
            // Ending: nothing more to choose.
            QCOMPARE(overlay->NoticeLines(), QStringList{VNLoading::kEndingText});
            QVERIFY(!overlay->OffersWayOut());
            QVERIFY(!way_out->isVisible());
            QVERIFY(overlay->isVisible());
            hold.Release();
        }
        QCOMPARE(shortcut_spy.count(), 0);
    }

    // A close that reaches a busy window is never swallowed without a word.
    // During an open it gives the open up and goes on (once); during a wait
    // that holds no work it waits and says so; during a save it waits, says
    // for what, and asks: 立即退出 (the program's end, the edits to the next
    // start's recovery) or 继续等待 (the question goes, the way out stays,
    // the close is carried out once the save answers), the second with the
    // focus as the keyboard's. From the window system or the program alike.
    void closeOfABusyWindow_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("answer");  // "" for none
        for (const char* sender : {"window system", "QWidget::close"}) {
            QTest::addRow("%s, open", sender) << sender << "open" << "";
            QTest::addRow("%s, open and a wait", sender) << sender << "open and a wait" << "";
            QTest::addRow("%s, a wait", sender) << sender << "a wait" << "";
            for (const char* answer : {"继续等待", "Escape", "立即退出", "Tab, Return"}) {
                QTest::addRow("%s, save, %s", sender, answer) << sender << "save" << answer;
            }
        }
    }
    void closeOfABusyWindow() {
        QFETCH(QString, sender);
        QFETCH(QString, busy);
        QFETCH(QString, answer);
        test::RecordingLifecycle lifecycle;
        QWidget window;
        window.setObjectName(QStringLiteral("busy_test_window"));
        window.resize(600, 400);
        auto* field = new QLineEdit(&window);
        QVERIFY(test::ShowActive(&window));
        field->setFocus();
        VNLoading* overlay = VNLoading::Of(&window);
        overlay->SetLimitMs(600000);
        int given_up = 0;
        VNLoading::WorkHold hold;
        if (busy.startsWith(QLatin1String("open"))) {
            hold = overlay->HoldForWork({QStringLiteral("打开"), QStringLiteral("歌.vynp3"), [&] {
                                             ++given_up;
                                             hold.Release();
                                         }});
        } else if (busy == QLatin1String("save")) {
            hold = overlay->HoldForWork({QStringLiteral("保存"), QStringLiteral("歌.vynp3"), nullptr});
        }
        if (busy.endsWith(QLatin1String("wait"))) {
            overlay->ShowLoading();
        }
        test::LogCapture log;
        if (sender == QLatin1String("window system")) {
            test::SendWindowSystemClose(&window);
        } else {
            window.close();
        }
        if (busy == QLatin1String("open")) {
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), test::kViewWaitMs);
            QCOMPARE(given_up, 1);
            QVERIFY(!overlay->HoldsClose());
            QCOMPARE(log.linesWith(QStringLiteral("close of busy_test_window: 正在打开：歌.vynp3 given up for the close")).size(), 1);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(overlay->HoldsClose(), test::kViewWaitMs);
        QVERIFY(window.isVisible());
        if (busy != QLatin1String("save")) {
            // No question: the wait ends by itself (at the limit at the
            // latest), and the close with it.
            QCOMPARE(given_up, busy == QLatin1String("open and a wait") ? 1 : 0);
            QCOMPARE(overlay->NoticeLines(), QStringList{VNLoading::CloseWaitsText(QString())});
            QCOMPARE(overlay->accessibleDescription(), QStringLiteral("操作完成后将关闭窗口"));
            QVERIFY(!overlay->AsksAboutClose());
            QCoreApplication::processEvents();
            QVERIFY(!overlay->WayOutButton()->isVisible());
            overlay->HideLoading();
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), test::kViewWaitMs);
            return;
        }
        QVERIFY(overlay->AsksAboutClose());
        QCOMPARE(overlay->NoticeLines(),
                 QStringList({QStringLiteral("正在保存：歌.vynp3"), QStringLiteral("保存完成后将关闭窗口"),
                              VNLoading::kEndNowLeavesText}));
        QPushButton* wait = overlay->KeepWaitingButton();
        QPushButton* end = overlay->WayOutButton();
        QTRY_VERIFY_WITH_TIMEOUT(wait->isVisible() && end->isVisible(), test::kViewWaitMs);
        QCOMPARE(wait->text(), QStringLiteral("继续等待"));
        QCOMPARE(wait->accessibleName(), wait->text());
        QCOMPARE(end->text(), QStringLiteral("立即退出"));
        QCOMPARE(QApplication::focusWidget(), wait);
        QVERIFY(KeyboardFocusStyle::ShowsKeyboardFocus(wait));
        QCOMPARE(log.linesWith(QStringLiteral("asks 立即退出 or 继续等待")).size(), 1);
        // A second close asks nothing new.
        test::SendWindowSystemClose(&window);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), wait);

        if (answer == QStringLiteral("继续等待")) {
            QTest::mouseClick(wait, Qt::LeftButton);
        } else if (answer == QLatin1String("Escape")) {
            QTest::keyClick(wait, Qt::Key_Escape);
        } else if (answer == QStringLiteral("立即退出")) {
            QTest::mouseClick(end, Qt::LeftButton);
        } else {
            QTest::keyClick(wait, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), end);
            QTest::keyClick(end, Qt::Key_Return);
        }
        if (answer == QStringLiteral("立即退出") || answer == QLatin1String("Tab, Return")) {
            QCOMPARE(lifecycle.Calls(), QStringList{"QuitKeepingEdits"});
            QCOMPARE(overlay->NoticeLines(), QStringList{VNLoading::kEndingText});
            QTRY_VERIFY_WITH_TIMEOUT(!wait->isVisible() && !end->isVisible(), test::kViewWaitMs);
            QVERIFY(window.isVisible());
            return;
        }
        // Waiting: the question goes, the close and the way out stay.
        QVERIFY(!overlay->AsksAboutClose());
        QVERIFY(overlay->HoldsClose());
        QCOMPARE(overlay->NoticeLines(),
                 QStringList({QStringLiteral("正在保存：歌.vynp3"), QStringLiteral("保存完成后将关闭窗口")}));
        QTRY_VERIFY_WITH_TIMEOUT(!wait->isVisible() && end->isVisible(), test::kViewWaitMs);
        QCOMPARE(QApplication::focusWidget(), overlay);
        QCOMPARE(lifecycle.Calls(), QStringList());
        QVERIFY(window.isVisible());
        hold.Release();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), test::kViewWaitMs);
        QCOMPARE(lifecycle.Calls(), QStringList());
    }

    // A close of a window that is not busy is not held; the replay given by
    // the window replaces its close.
    void closeReplayTakesTheWindowsRoad() {
        test::LogCapture log;
        QWidget window;
        window.setObjectName(QStringLiteral("busy_test_window"));
        QVERIFY(test::ShowActive(&window));
        VNLoading* overlay = VNLoading::Of(&window);
        int replayed = 0;
        overlay->SetCloseReplay([&] { ++replayed; });
        overlay->ShowLoading();
        test::SendWindowSystemClose(&window);
        QTRY_VERIFY_WITH_TIMEOUT(overlay->HoldsClose(), test::kViewWaitMs);
        // Where the close went is in the log.
        QCOMPARE(log.linesWith(QStringLiteral("close of busy_test_window: deferred, the window is busy (spontaneous)")).size(), 1);
        overlay->HideLoading();
        QTRY_COMPARE_WITH_TIMEOUT(replayed, 1, test::kViewWaitMs);
        QCOMPARE(log.linesWith(QStringLiteral("close of busy_test_window: no longer busy (the operation ended)")).size(), 1);
        QCOMPARE(log.linesWith(QStringLiteral("close of busy_test_window: carried out")).size(), 1);
        QVERIFY(window.isVisible());
        // Not busy: the close reaches the window at once.
        test::SendWindowSystemClose(&window);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), test::kViewWaitMs);
        QCOMPARE(replayed, 1);
    }

    // The animation repaints its box alone: showing the overlay paints the
    // window beneath only where the box goes (the copy it is painted over),
    // and its frames paint nothing beneath it, however much the window
    // holds; the box shows what lies beneath it, shaded. Resized, the box
    // goes to the middle again.
    void framesRepaintOnlyTheBox() {
        QWidget window;
        window.resize(800, 600);
        const QColor beneath(255, 0, 0);
        auto* big = new Plain(&window, beneath);
        big->setGeometry(window.rect());
        PaintCount big_paints(big);
        QVERIFY(test::ShowActive(&window));
        QTRY_VERIFY_WITH_TIMEOUT(big_paints.Count() > 0, test::kViewWaitMs);
        QCoreApplication::processEvents();
        big_paints.Reset();

        VNLoading* overlay = VNLoading::Of(&window);
        overlay->ShowLoading();
        QTRY_VERIFY_WITH_TIMEOUT(Box(window) && Box(window)->isVisible(), test::kViewWaitMs);
        QWidget* box = Box(window);
        QCOMPARE(box->geometry(), overlay->BoxRect());
        PaintCount box_paints(box);
        QTRY_VERIFY_WITH_TIMEOUT(box_paints.Count() > 0, test::kViewWaitMs);
        QVERIFY2(big_paints.Count() <= 1, qPrintable(QString::number(big_paints.Count())));
        QVERIFY(overlay->BoxRect().contains(big_paints.Painted().boundingRect()));

        big_paints.Reset();
        box_paints.Reset();
        QSignalSpy frames(FrameTimer(*overlay), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 6 && box_paints.Count() >= 5, test::kViewWaitMs);
        QCOMPARE(big_paints.Count(), 0);

        // Pixels: the box is shaded over what the window shows, not a box
        // of its own colour (the look is the behaviour here). A point below
        // the dots, inside the rounded corners.
        const QColor shaded = box->grab().toImage().pixelColor(20, VNLoading::kSide - 20);
        QVERIFY2(qAbs(shaded.red() - 155) <= 2 && shaded.green() <= 2 && shaded.blue() <= 2,
                 qPrintable(shaded.name()));

        window.resize(600, 400);
        QTRY_COMPARE_WITH_TIMEOUT(box->geometry(), overlay->BoxRect(), test::kViewWaitMs);
        QCOMPARE(overlay->BoxRect(), QRect(300 - 75, 200 - 75, 150, 150));

        overlay->HideLoading();
        QVERIFY(!box->isVisible());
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
