// The pan knob, the reverb bar and the typing box they share, shown
// offscreen and driven with real mouse and key events; what they report is
// read from their signals (neither owns a model object).
#include <QtTest>

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <cmath>

#include "view/common/DecibelScale.h"
#include "view/common/FocusClearLineEdit.h"
#include "view/common/PanSetWidget.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/ReverbSetWidget.h"
#include "view/common/VnToast.h"
#include "view/common/WidgetValueIndicator.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

constexpr QSize kKnobSize(22, 22);
constexpr QSize kBarSize(200, 20);
const QColor kBackground(0x10, 0x12, 0x16);

bool ShowActive(QWidget* widget, QSize size) {
    if (!ShowAtSize(widget, size)) {
        return false;
    }
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget, kViewWaitMs);
}

// Types `text` into the control's box, opened by a double-click, and
// presses Enter.
bool TypeInto(QWidget* control, QPoint at, const QString& text) {
    DoubleClick(control, at);
    auto* edit = control->findChild<FocusClearLineEdit*>();
    if (!edit || !QTest::qWaitFor([edit] { return edit->hasFocus(); }, kViewWaitMs)) {
        return false;
    }
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    return !edit->isVisible();
}

// A pan report as a row: isCommit, curValue, downValue.
using PanReport = std::tuple<bool, double, double>;

QList<PanReport> PanReports(const QSignalSpy& spy) {
    QList<PanReport> reports;
    for (const QList<QVariant>& args : spy) {
        reports.append({args.at(0).toBool(), args.at(1).toDouble(), args.at(2).toDouble()});
    }
    return reports;
}

}  // namespace

class TestPanReverb : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    // ---- Pan knob ----

    // A drag reports false at every movement and true once at release, with
    // the value at the press as downValue; 100 pixels are one unit.
    void panDrag_data() {
        QTest::addColumn<float>("start");
        QTest::addColumn<int>("dx");
        QTest::addColumn<double>("reported");
        QTest::addColumn<QString>("label");
        QTest::newRow("100 px right of centre reach full right") << 0.0f << 100 << 10.0 << QStringLiteral("R 10.0");
        QTest::newRow("left of centre") << 0.0f << -30 << -3.0 << QStringLiteral("L 3.0");
        QTest::newRow("back to the centre") << 0.5f << -50 << 0.0 << QStringLiteral("R 0.0");
        QTest::newRow("past the left end") << 0.5f << -250 << -10.0 << QStringLiteral("L 10.0");
    }
    void panDrag() {
        QFETCH(float, start);
        QFETCH(int, dx);
        QFETCH(double, reported);
        QFETCH(QString, label);
        PanSetWidget knob;
        knob.SetValue(start);
        QVERIFY(ShowActive(&knob, kKnobSize));
        // The label is made by the first press.
        QVERIFY(!knob.findChild<WidgetValueIndicator*>());
        QSignalSpy spy(&knob, &PanSetWidget::CommitValue);
        const QPoint from(11, 11);
        QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, from);
        auto* indicator = knob.findChild<WidgetValueIndicator*>();
        QVERIFY(indicator && indicator->isVisible());
        QCOMPARE(spy.size(), 0);
        // The label sits 25 pixels below the knob's top, centred on the
        // pointer.
        const QPoint top = knob.mapToGlobal(QPoint(0, 0));
        QCOMPARE(indicator->pos().y(), top.y() + 25);
        QVERIFY(std::abs(indicator->geometry().center().x() - (top.x() + 11)) <= 1);
        QTest::mouseMove(&knob, from + QPoint(dx / 2, 0));
        QTest::mouseMove(&knob, from + QPoint(dx, 0));
        QCOMPARE(indicator->Text(), label);
        QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
        QVERIFY(!indicator->isVisible());
        const QList<PanReport> reports = PanReports(spy);
        QCOMPARE(reports.size(), 3);
        QCOMPARE(std::get<0>(reports.at(0)), false);
        QCOMPARE(std::get<0>(reports.at(1)), false);
        QCOMPARE(reports.at(2), PanReport(true, reported, start * 10.0));
        QVERIFY(qFuzzyCompare(1.0 + std::get<1>(reports.at(1)), 1.0 + reported));
        QVERIFY(qFuzzyCompare(1.0 + knob.Value() * 10, 1.0 + reported));
        // Beyond the knob's right edge the label stays at that edge.
        if (dx > 22) {
            QVERIFY(indicator->geometry().center().x() <= top.x() + 22);
        }
    }

    // A typed pan as the number fields take it: -10 to 10 with one decimal,
    // a value out of range clamped, keys that make no number refused (the
    // value shown stays); each told. An entry that leaves the value shown
    // (refused, or typed as it was) reports nothing: no gesture, no commit.
    void panTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("reported");  // 2.0: the value shown, nothing reported
        QTest::addColumn<QString>("toast");  // empty: none
        const QString range = QStringLiteral("数字调节范围为：-10~10，最多1位小数");
        QTest::newRow("a number") << QStringLiteral("3.5") << 3.5 << "";
        QTest::newRow("-25 is fully left") << QStringLiteral("-25") << -10.0 << range;
        QTest::newRow("letters refused") << QStringLiteral("abc") << 2.0 << range;
        QTest::newRow("nan refused") << QStringLiteral("nan") << 2.0 << range;
        QTest::newRow("inf refused") << QStringLiteral("inf") << 2.0 << range;
        QTest::newRow("the value shown") << QStringLiteral("2") << 2.0 << "";
    }
    void panTyped() {
        QFETCH(QString, text);
        QFETCH(double, reported);
        QFETCH(QString, toast);
        VnToast::GetInstance()->SetShowTime(60000);
        PanSetWidget knob;
        knob.SetValue(0.2f);
        QVERIFY(ShowActive(&knob, kKnobSize));
        QSignalSpy spy(&knob, &PanSetWidget::CommitValue);
        QSignalSpy pressed(&knob, &PanSetWidget::Pressed);
        QVERIFY(TypeInto(&knob, QPoint(11, 11), text));
        QCOMPARE(test::ShownToast(), toast);
        // The double-click's press and release moved nothing: one report
        // for the release, one for a typed value that changed the pan.
        if (reported == 2.0) {
            QCOMPARE(spy.size(), 1);
            QCOMPARE(pressed.size(), 1);
            QCOMPARE(knob.Value(), static_cast<double>(0.2f));
            return;
        }
        QCOMPARE(spy.size(), 2);
        QCOMPARE(pressed.size(), 2);
        const PanReport typed = PanReports(spy).last();
        QCOMPARE(std::get<0>(typed), true);
        QCOMPARE(std::get<1>(typed), static_cast<double>(static_cast<float>(reported / 10.0)) * 10.0);
        QVERIFY(!std::isnan(knob.Value()));
    }

    void panPaintsTheValue() {
        PanSetWidget knob;
        QVERIFY(ShowActive(&knob, kKnobSize));
        knob.SetValue(1.0f);
        // Pixels: the knob shows its value only by the pointer and the arc it draws.
        const QImage right = knob.grab().toImage();
        knob.SetValue(0.0f);
        const QImage centre = knob.grab().toImage();
        // The pointer leans 140° clockwise at +1: lower right of the centre.
        QVERIFY(qGray(right.pixel(14, 15)) > 180);
        QCOMPARE(centre.pixelColor(14, 15), kBackground);
        // The value arc runs through three o'clock at +1 only.
        QVERIFY(qGray(right.pixel(20, 11)) > qGray(centre.pixel(20, 11)) + 40);
    }

    // ---- Reverb bar ----

    void reverbInactive() {
        ReverbSetWidget bar;
        QVERIFY(ShowActive(&bar, kBarSize));
        QCOMPARE(bar.accessibleName(), QStringLiteral("未设置"));
        QSignalSpy changes(&bar, &ReverbSetWidget::ValueChange);
        QSignalSpy commits(&bar, &ReverbSetWidget::CommitValue);
        Drag(&bar, QPoint(50, 10), QPoint(150, 10));
        DoubleClick(&bar, QPoint(50, 10));
        // Neither the typing box nor the label was ever needed.
        QVERIFY(!bar.findChild<FocusClearLineEdit*>());
        QVERIFY(!bar.findChild<WidgetValueIndicator*>());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(commits.size(), 0);
        QCOMPARE(bar.Level(), 0.5f);
        // Pixels: the level bar is drawn only while active; its fill is the look.
        QCOMPARE(bar.grab().toImage().pixelColor(150, 1), kBackground);
    }

    void reverbActiveSignalOrder() {
        ReverbSetWidget bar;
        bar.SetReverb(QStringLiteral("大厅"), -12.0f);
        bar.SetActive(true);
        QVERIFY(ShowActive(&bar, kBarSize));
        QStringList order;
        connect(&bar, &ReverbSetWidget::ValueChange, this,
                [&](float db) { order << QStringLiteral("change ") + QString::number(db); });
        connect(&bar, &ReverbSetWidget::CommitValue, this,
                [&](float db) { order << QStringLiteral("commit ") + QString::number(db); });
        QSignalSpy resumed(&bar, &ReverbSetWidget::ResumeValue);
        const auto at = [](int x) { return ClampDb(PosToDb(x, 200.0, 0.0)); };

        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        auto* indicator = bar.findChild<WidgetValueIndicator*>();
        QVERIFY(indicator);
        QVERIFY(order.isEmpty());  // a press jumps the level and reports nothing
        QCOMPARE(bar.Level(), at(100));
        QCOMPARE(indicator->Text(), QString::number(at(100), 'f', 1));
        QTest::mouseMove(&bar, QPoint(179, 10));
        QTest::mouseMove(&bar, QPoint(-10, 10));
        QCOMPARE(indicator->Text(), QStringLiteral("-∞"));
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(-10, 10));
        QCOMPARE(order, QStringList({QStringLiteral("change 0"), QStringLiteral("change -70"),
                                     QStringLiteral("commit -70")}));
        QVERIFY(!indicator->isVisible());

        order.clear();
        QVERIFY(TypeInto(&bar, QPoint(60, 10), QStringLiteral("12")));
        QCOMPARE(order.last(), QStringLiteral("commit 6"));
        QVERIFY(TypeInto(&bar, QPoint(60, 10), QStringLiteral("-100")));
        QCOMPARE(order.last(), QStringLiteral("commit -70"));
        QCOMPARE(test::ShownToast(), QStringLiteral("数字调节范围为：-70~6，最多1位小数"));
        QCOMPARE(resumed.size(), 0);
    }

    void reverbPaintsTheActiveBar() {
        ReverbSetWidget bar;
        bar.SetReverb(QStringLiteral("大厅"), 0.0f);
        QVERIFY(ShowActive(&bar, kBarSize));
        QCOMPARE(bar.accessibleName(), QStringLiteral("大厅"));
        QCOMPARE(bar.grab().toImage().pixelColor(150, 1), kBackground);
        bar.SetActive(true);
        const QImage image = bar.grab().toImage();
        QCOMPARE(image.pixelColor(150, 1), QColor(0xFF, 0x3A, 0x3A));
        QCOMPARE(image.pixelColor(190, 1), kBackground);  // 0 dB ends at x 177
    }

    // ---- The typing box ----

    // Enter commits; a click on another widget commits and still reaches
    // it; Enter followed by a click commits once.
    void typingBox_data() {
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("click");
        QTest::newRow("Enter") << true << false;
        QTest::newRow("click elsewhere") << false << true;
        QTest::newRow("Enter, then click elsewhere") << true << true;
    }
    void typingBox() {
        QFETCH(bool, enter);
        QFETCH(bool, click);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new FocusClearLineEdit(&window);
        auto* other = new QPushButton(QStringLiteral("other"), &window);
        other->setFocusPolicy(Qt::NoFocus);  // only the box's own watch ends the typing
        layout->addWidget(edit);
        layout->addWidget(other);
        QVERIFY(ShowActive(&window, QSize(120, 80)));
        QVERIFY(!edit->isVisible());
        QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
        edit->show();
        edit->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), kViewWaitMs);
        QSignalSpy commits(edit, &FocusClearLineEdit::CommitValue);
        QSignalSpy pressed(other, &QPushButton::pressed);
        // A press inside the box itself keeps the typing going.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("-4.5"));
        if (enter) {
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(!edit->hasFocus());
        }
        if (click) {
            QTest::mouseClick(other, Qt::LeftButton);
            QCOMPARE(pressed.size(), 1);
        }
        QCOMPARE(commits.size(), 1);
        QVERIFY(commits.first().first().toString().endsWith(QStringLiteral("-4.5")));
        // No longer watching: later presses elsewhere commit nothing.
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(commits.size(), 1);
    }
};

QTEST_MAIN(TestPanReverb)
#include "test_pan_reverb.moc"
