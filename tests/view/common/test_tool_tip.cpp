/*
 * Drives a tool tip through synthetic events sent to a real button and checks when it shows, where
 * it sits and how it looks. In most tests a tiper is attached to a shown button, test::Hover()
 * stands in for the pointer, and the tip is read back through the tiper. Timer, labels and
 * animation are reached as child objects, so their object names and types are part of what these
 * tests rely on. The events script is the core: it replays steps in order and compares the whole
 * history of visibility. Fade tests set the animation's time by hand, so they don't depend on the
 * clock.
 */
#include <QtTest>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>

#include "view/common/QuietOffscreen.h"
#include "view/common/VNToolTip.h"
#include "view/common/VNToolTiper.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// The positions used below depend on this size: (40, 12) is the middle of the button, while (40,
// 40) lies below its 24 rows and so counts as outside.
const QSize kButtonSize(80, 24);

// Finds the timer by its object name, so renaming it inside the tip makes this return null.
QTimer* HideTimer(const VNToolTip* tip) {
    return tip->findChild<QTimer*>(QStringLiteral("hideTimer"));
}

// A shown button at a known place, the way toolbars hold them.
struct Target {
    // A failed QVERIFY only returns from the function it stands in, which here would leave the
    // test running. The result is therefore kept in `ok`, and each test checks it first.
    Target() {
        button.move(200, 100);
        ok = test::ShowAtSize(&button, kButtonSize);
    }
    QPushButton button;
    bool ok = false;
};

}  // namespace

class TestToolTip : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    // A script of events on the tip's button and the tip's visibility after
    // each event, as a string of 0 and 1. Events: "move" (a move inside), "out" (a
    // move reported outside, as while dragging out), "click", "leave",
    // "enter", "focusout", "expire" (wait for the hide timer), "disable"
    // (switch the tiper off), "enter-shows" (an Enter counts as a move).
    void events_data() {
        // The values of each row must follow this column order. `visible` holds one digit per
        // step, except for "disable" and "enter-shows", which add none.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("visible");

        // These rows hold for both kinds. The prefix keeps the row names distinct, so a failure
        // tells which kind broke.
        for (int kind : {0, 1}) {
            const QByteArray k = "kind " + QByteArray::number(kind) + ": ";
            QTest::newRow(k + "a move shows it") << kind << QStringList{"move"} << "1";
            QTest::newRow(k + "a move outside hides it") << kind << QStringList{"move", "out", "move"} << "101";
            QTest::newRow(k + "leave hides it") << kind << QStringList{"move", "leave", "move"} << "101";
            QTest::newRow(k + "focus out hides it") << kind << QStringList{"move", "focusout"} << "10";
            QTest::newRow(k + "an Enter alone shows nothing") << kind << QStringList{"enter", "move"} << "01";
            // The second move finds the tip already up and leaves it up. "expire" then waits until
            // it is gone, and the last move brings it back: 1, 1, 0, 1.
            QTest::newRow(k + "the hide timer hides it, a move shows it again")
                << kind << QStringList{"move", "move", "expire", "move"} << "1101";
            QTest::newRow(k + "a switched-off tiper shows nothing") << kind << QStringList{"disable", "move"} << "0";
            QTest::newRow(k + "Enter shows it when asked to")
                << kind << QStringList{"enter-shows", "enter"} << "1";
            // With no tip up, a click must not start the suppression that kind 1 has after a
            // click, so the next move still shows the tip.
            QTest::newRow(k + "a click on the hidden tip's button does nothing")
                << kind << QStringList{"click", "move"} << "01";
        }
        QTest::newRow("kind 0: a click is ignored") << 0 << QStringList{"move", "click", "move"} << "111";
        // Step by step: the move shows it (1), the click hides it (0), the next move is suppressed
        // (0), the leave ends the suppression but shows nothing (0), and the last move shows it
        // (1).
        QTest::newRow("kind 1: a click hides it until the pointer leaves")
            << 1 << QStringList{"move", "click", "move", "leave", "move"} << "10001";
        QTest::newRow("kind 1: a move outside ends the suppression")
            << 1 << QStringList{"move", "click", "out", "move"} << "1001";
        QTest::newRow("kind 1: focus out ends the suppression")
            << 1 << QStringList{"move", "click", "focusout", "move"} << "1001";
    }
    void events() {
        QFETCH(int, kind);
        QFETCH(QStringList, script);
        QFETCH(QString, visible);

        Target target;
        QVERIFY(target.ok);
        QPushButton& button = target.button;
        // Not deleted here: the tiper goes with its button, as tipGoesWithItsButton() checks.
        auto* tiper = new VNToolTiper(&button, kind, QStringLiteral("播放/暂停"), QStringLiteral("空格"));
        VNToolTip* tip = tiper->Tip();
        // Replaces the default of 10000 ms, so that "expire" is a short wait. It has to stay below
        // kViewWaitMs, or that step would time out first.
        tip->SetHideTime(150);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        int clicks = 0;

        QString seen;
        for (const QString& step : script) {
            if (step == "move") {
                test::Hover(&button, QPoint(40, 12));
            } else if (step == "out") {
                // The event still goes to the button although the point is outside it, as happens
                // while a pressed button holds the mouse.
                test::Hover(&button, QPoint(40, 40));
            } else if (step == "click") {
                QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
                ++clicks;
            } else if (step == "leave") {
                QEvent leave(QEvent::Leave);
                // sendEvent() delivers before it returns, so the visibility can be read straight
                // after the step.
                QCoreApplication::sendEvent(&button, &leave);
            } else if (step == "enter") {
                QEnterEvent enter(QPointF(40, 12), button.mapToGlobal(QPointF(40, 12)),
                                  button.mapToGlobal(QPointF(40, 12)));
                QCoreApplication::sendEvent(&button, &enter);
            } else if (step == "focusout") {
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QCoreApplication::sendEvent(&button, &out);
            } else if (step == "expire") {
                // Runs the event loop while waiting; without that the hide timer could not fire.
                QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), test::kViewWaitMs);
            } else if (step == "disable") {
                tiper->SetEnabled(false);
            } else if (step == "enter-shows") {
                tiper->SetShowOnEnter(true);
            }
            if (step != "disable" && step != "enter-shows") {
                seen += tip->isVisible() ? '1' : '0';
            }
        }
        // Comparing the string as a whole shows the full history on a failure, not just the first
        // wrong step.
        QCOMPARE(seen, visible);
        // The tiper never takes an event from its button.
        QCOMPARE(clicked.count(), clicks);
    }

    // Reads the tip's place and the time left on its timer, then moves to another point inside the
    // button and checks that neither was reset.
    void movesInsideNeitherMoveNorRestartTheTip() {
        Target target;
        QVERIFY(target.ok);
        auto* tiper = new VNToolTiper(&target.button, 0, QStringLiteral("播放/暂停"), QStringLiteral("空格"));
        VNToolTip* tip = tiper->Tip();
        QTimer* hide = HideTimer(tip);
        QCOMPARE(hide->interval(), 10000);

        test::Hover(&target.button, QPoint(10, 5));
        QVERIFY(tip->isVisible());
        const QPoint placed = tip->pos();
        const int before = hide->remainingTime();
        // Some time has to pass first. Otherwise a restarted timer and an untouched one would show
        // the same remaining time.
        QTRY_VERIFY_WITH_TIMEOUT(hide->remainingTime() < before, test::kViewWaitMs);
        const int ran = hide->remainingTime();
        test::Hover(&target.button, QPoint(70, 20));
        QCOMPARE(tip->pos(), placed);
        // A restart would put this back near 10000, above the value read before the second move.
        QVERIFY(hide->remainingTime() <= ran);
    }

    void tipSitsBelowTheButton() {
        Target target;
        QVERIFY(target.ok);
        auto* tiper = new VNToolTiper(&target.button, 0, QStringLiteral("播放/暂停"), QStringLiteral("空格"));
        VNToolTip* tip = tiper->Tip();
        test::Hover(&target.button, QPoint(40, 12));
        QVERIFY(tip->isVisible());

        const QRect anchor(target.button.mapToGlobal(QPoint(0, 0)), kButtonSize);
        const QRect placed = tip->geometry();
        // QRect::center() is in whole pixels, so an even and an odd width can be one apart
        // although centred. A button over x 200 to 279 has its centre at 239, not 239.5.
        QVERIFY2(qAbs(placed.center().x() - anchor.center().x()) <= 1,
                 qPrintable(QStringLiteral("tip %1, button %2").arg(placed.center().x()).arg(anchor.center().x())));
        // The offset is the tip's own height plus 3, not the button's height. With the button's
        // top at 100, a tip 30 pixels high starts at 133, past the button's last row at 123.
        QCOMPARE(placed.top(), anchor.top() + placed.height() + 3);

        // Placing directly gives the same spot.
        tip->move(0, 0);
        // The tip was sent to the origin first, so matching geometry can only come from this call.
        VNToolTiper::PlaceTip(tip, anchor);
        QCOMPARE(tip->geometry(), placed);
    }

    void labelsOfTheKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("titleStyle");
        QTest::addColumn<QString>("textStyle");
        QTest::newRow("kind 0") << 0 << "空格" << "QLabel { color: #000013; }" << "QLabel { color: #39363f; }";
        QTest::newRow("kind 0 without a shortcut")
            << 0 << "" << "QLabel { color: #000013; }" << "QLabel { color: #39363f; }";
        QTest::newRow("kind 1") << 1 << "S" << "QLabel { color: #9087F6; }" << "QLabel { color: #808080; }";
        QTest::newRow("kind 2 looks like 1") << 2 << "S" << "QLabel { color: #9087F6; }"
                                              << "QLabel { color: #808080; }";
    }
    // Builds the tip directly, with no tiper or button. The style sheets are set at construction,
    // so they are checked before ShowTip().
    void labelsOfTheKinds() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, titleStyle);
        QFETCH(QString, textStyle);
        VNToolTip tip(kind, QStringLiteral("播放/暂停"), text);
        auto* title = tip.findChild<QLabel*>(QStringLiteral("titleLabel"));
        auto* second = tip.findChild<QLabel*>(QStringLiteral("textLabel"));
        QCOMPARE(title->styleSheet(), titleStyle);
        QCOMPARE(second->styleSheet(), textStyle);
        tip.ShowTip();
        QCOMPARE(title->text(), QStringLiteral("播放/暂停"));
        // isVisible() is true only while the parents are shown too, so this check has to follow
        // ShowTip().
        QCOMPARE(second->isVisible(), !text.isEmpty());
        // Without a shortcut the tip shrinks to its title.
        const int margins = 6 + 6;
        // A hidden label takes neither room nor spacing. With a title 50 wide and a text 20 wide,
        // the tip wants 50 + 12 = 62 without the text and 50 + 4 + 20 + 12 = 86 with it.
        if (text.isEmpty()) {
            QCOMPARE(tip.sizeHint().width(), title->sizeHint().width() + margins);
        } else {
            QCOMPARE(tip.sizeHint().width(), title->sizeHint().width() + 4 + second->sizeHint().width() + margins);
        }
        QVERIFY(!tip.grab().isNull());
        // A click on the tip hides it.
        QTest::mouseClick(&tip, Qt::LeftButton);
        QVERIFY(!tip.isVisible());
    }

    void kindOneFadesIn() {
        Target target;
        QVERIFY(target.ok);
        auto* tiper = new VNToolTiper(&target.button, 1, QStringLiteral("画笔"), QStringLiteral("B"));
        VNToolTip* tip = tiper->Tip();
        auto* fade = tip->findChild<QPropertyAnimation*>();
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(tip->graphicsEffect());
        QVERIFY(fade && effect);

        test::Hover(&target.button, QPoint(40, 12));
        QVERIFY(tip->isVisible());
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
        // Paused so that the clock can't change the opacity between setting a time and reading the
        // result.
        fade->pause();
        fade->setCurrentTime(0);
        QCOMPARE(tip->GetOpacity(), 0.0);
        // Still invisible a second in, then fully there at 1.8 s.
        fade->setCurrentTime(1000);
        QCOMPARE(tip->GetOpacity(), 0.0);
        fade->setCurrentTime(1500);
        QVERIFY(tip->GetOpacity() > 0.0 && tip->GetOpacity() < 1.0);
        // The tip's opacity value and the graphics effect that draws it must stay equal all
        // through the fade.
        QCOMPARE(effect->opacity(), tip->GetOpacity());
        fade->setCurrentTime(1800);
        QCOMPARE(tip->GetOpacity(), 1.0);
        QCOMPARE(effect->opacity(), 1.0);

        // Hiding during a fade ends it at full opacity for the next time.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&target.button, &leave);
        test::Hover(&target.button, QPoint(40, 12));
        // No pause is needed here: the fade stays at zero for its first second, so this reads 0
        // even though it is running.
        QCOMPARE(tip->GetOpacity(), 0.0);
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
        QCoreApplication::sendEvent(&target.button, &leave);
        QCOMPARE(fade->state(), QAbstractAnimation::Stopped);
        QCOMPARE(tip->GetOpacity(), 1.0);
    }

    // The animation object exists for this kind too, but showing the tip must not start it.
    void kindZeroShowsAtFullOpacity() {
        Target target;
        QVERIFY(target.ok);
        auto* tiper = new VNToolTiper(&target.button, 0, QStringLiteral("播放/暂停"), QString());
        test::Hover(&target.button, QPoint(40, 12));
        QCOMPARE(tiper->Tip()->GetOpacity(), 1.0);
        QCOMPARE(tiper->Tip()->findChild<QPropertyAnimation*>()->state(), QAbstractAnimation::Stopped);
    }

    void tipGoesWithItsButton() {
        auto* button = new QPushButton;
        QVERIFY(test::ShowAtSize(button, kButtonSize));
        auto* tiper = new VNToolTiper(button, 0, QStringLiteral("播放/暂停"), QStringLiteral("空格"));
        QCOMPARE(tiper->TargetWidget(), button);
        // Without tracking, Qt sends a widget moves only while a mouse button is down, so plain
        // hovering would never show the tip.
        QVERIFY(button->hasMouseTracking());
        QPointer<VNToolTip> tip = tiper->Tip();
        QPointer<VNToolTiper> watcher = tiper;
        test::Hover(button, QPoint(40, 12));
        QVERIFY(tip->isVisible());
        delete button;
        // The tiper must be gone as soon as the button is, while the tip may take a turn of the
        // event loop, hence the waiting check that follows.
        QVERIFY(watcher.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(tip.isNull(), test::kViewWaitMs);
    }
};

QTEST_MAIN(TestToolTip)
#include "test_tool_tip.moc"
