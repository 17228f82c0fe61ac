/*
 * Drives a real CustomColorActionWidget through its public face: which swatch starts checked, what
 * a click signals, what is painted, and that closing destroys it. Expected colours come from
 * TrackColorPalette, the helpers turn a palette index into a grid cell, and most tests hold the
 * widget in a Chooser. No state passes from one test to the next, since each builds its own
 * widget.
 */
#include <QtTest>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include "view/common/CustomColorActionWidget.h"
#include "view/common/QuietOffscreen.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/track/TrackColorPalette.h"

using namespace vynoa;

namespace {

// Schemes are numbered 1 and 2; only 2 asks the palette for its other list, so any other number
// reads as scheme 1.
const QList<QString>& Scheme(int scheme) {
    return TrackColorPalette::Instance()->GetColors(scheme == 2);
}

// The swatch at that row and column of a scheme's grid.
QRadioButton* Swatch(QWidget* chooser, int scheme, int row, int column) {
    // Layouts are QObjects too, so findChild reaches the grid by its object name. A missing grid,
    // an empty cell or a widget that is no radio button all give null.
    auto* grid = chooser->findChild<QGridLayout*>(scheme == 1 ? "color_grid_layout1_" : "color_grid_layout2_");
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? qobject_cast<QRadioButton*>(item->widget()) : nullptr;
}

// "scheme:index" of every checked swatch.
QStringList Checked(QWidget* chooser) {
    QStringList checked;
    for (int scheme : {1, 2}) {
        for (int i = 0; i < Scheme(scheme).size(); ++i) {
            // The grid is filled row by row, four to a row: index 5 is row 1, column 1, and index
            // 7 is row 1, column 3.
            if (Swatch(chooser, scheme, i / 4, i % 4)->isChecked()) {
                checked << QStringLiteral("%1:%2").arg(scheme).arg(i);
            }
        }
    }
    return checked;
}

// The chooser in its own window, as in the menu, deleted by closing it.
struct Chooser {
    explicit Chooser(const QString& current) : widget(new CustomColorActionWidget(current)) {
        // The result is kept for the test to verify, because a QVERIFY failing in here would leave
        // only the constructor and the test would run on.
        ok = test::ShowAtSize(widget, QSize(120, 190));
    }
    // Runs also when a failed check returns early from the test. The QPointer is null once the
    // widget is gone, so nothing is closed twice.
    ~Chooser() {
        if (widget) {
            widget->close();
        }
    }
    QPointer<CustomColorActionWidget> widget;
    bool ok = false;
};

}  // namespace

class TestColorChooser : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void currentColourIsChecked_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("third of the first scheme") << Scheme(1).at(2) << QStringList{"1:2"};
        QTest::newRow("last of the second scheme") << Scheme(2).at(7) << QStringList{"2:7"};
        QTest::newRow("lower-case letters match nothing") << Scheme(1).at(2).toLower() << QStringList{};
        QTest::newRow("a colour of neither scheme") << "#123456" << QStringList{};
        QTest::newRow("no colour") << "" << QStringList{};
    }
    void currentColourIsChecked() {
        QFETCH(QString, current);
        QFETCH(QStringList, checked);
        // The palette's colours have letters, or the lower-case row tests nothing.
        QVERIFY(Scheme(1).at(2) != Scheme(1).at(2).toLower());

        Chooser chooser(current);
        QVERIFY(chooser.ok);
        QCOMPARE(Checked(chooser.widget), checked);
        QCOMPARE(chooser.widget->size(), QSize(120, 190));
    }

    void clickReportsTheSwatchColour_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("index");
        // Row 1, column 1 is palette index 1 * 4 + 1 = 5.
        QTest::newRow("sixth of the second scheme") << 2 << 1 << 1 << 5;
        QTest::newRow("first of the first scheme") << 1 << 0 << 0 << 0;
        QTest::newRow("last of the first scheme") << 1 << 1 << 3 << 7;
    }
    void clickReportsTheSwatchColour() {
        QFETCH(int, scheme);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, index);
        // The first colour starts out checked, so the row "first of the first scheme" clicks a
        // swatch that is already on. It must still report once, which a signal tied to a change of
        // the checked state would not do.
        Chooser chooser(Scheme(1).at(0));
        QVERIFY(chooser.ok);
        QSignalSpy changed(chooser.widget.data(), &CustomColorActionWidget::changeColor);
        QSignalSpy more(chooser.widget.data(), &CustomColorActionWidget::clickMore);

        QRadioButton* swatch = Swatch(chooser.widget, scheme, row, column);
        QVERIFY(swatch);
        QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, swatch->rect().center());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), Scheme(scheme).at(index));
        QCOMPARE(more.count(), 0);
        // The chooser leaves the closing to its menu.
        QVERIFY(chooser.widget->isVisible());
    }

    void moreColours() {
        // Braces are needed: with round brackets this line would declare a function taking a
        // function, not a chooser.
        Chooser chooser{QString()};
        QVERIFY(chooser.ok);
        QSignalSpy changed(chooser.widget.data(), &CustomColorActionWidget::changeColor);
        QSignalSpy more(chooser.widget.data(), &CustomColorActionWidget::clickMore);
        auto* button = chooser.widget->findChild<QPushButton*>("more_bt_");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("更多颜色"));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QCOMPARE(more.count(), 1);
        QCOMPARE(changed.count(), 0);
    }

    void swatchShowsItsColour() {
        const QString colour = Scheme(2).at(5);
        Chooser chooser{QString()};
        QVERIFY(chooser.ok);
        QRadioButton* swatch = Swatch(chooser.widget, 2, 1, 1);
        QStyleOptionButton option;
        option.initFrom(swatch);
        // The style is asked where it draws the indicator, so the test does not depend on a fixed
        // position inside the swatch.
        const QRect indicator = swatch->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, swatch);
        QVERIFY(!indicator.isEmpty());
        // Pixels: a swatch shows its colour; the painted colour is the behaviour.
        const QImage image = swatch->grab().toImage();
        // The centre keeps clear of borders and smoothed edges. Widget coordinates index the
        // grabbed image directly only at a device pixel ratio of 1.
        QCOMPARE(image.pixelColor(indicator.center()), QColor(colour));
    }

    void closingDeletesIt() {
        QPointer<CustomColorActionWidget> chooser = new CustomColorActionWidget(QString());
        QVERIFY(chooser->objectName() == QStringLiteral("vynoa__CustomColorActionWidget"));
        chooser->close();
        // Deletion on close is deferred to the event loop, so the pointer is polled while events
        // run instead of being checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(chooser.isNull(), test::kViewWaitMs);
    }
};

QTEST_MAIN(TestColorChooser)
#include "test_color_chooser.moc"
