// The edit-tool palette alone: what each kind offers, which tool the
// pointer picks on the way, what a release applies, the hidden palette's
// answers, and its end when the application quits.
#include <QPointer>
#include <QtTest>

#include "view/common/MenuEditObj.h"
#include "view/support/AppQuit.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

// Negative, so it cannot clash with an item index. It also never equals the loop index in
// openHoverApply, which makes the same check demand that no item is lit.
constexpr int kOutside = -1;  // a pointer position far outside the palette
const QPoint kPointer(500, 400);

// The palette is one shared instance, so a tool applied by one test or data row would carry over
// into the next. init() runs this before each of them and puts kinds 0 and 1 back to tool 0, kinds
// 2 and 3 back to tool 1.
void ResetTools() {
    MenuEditObj* menu = MenuEditObj::GetInstance();
    const int initial[] = {0, 0, 1, 1};
    for (int kind = 0; kind < 4; ++kind) {
        menu->SetTool(kind, initial[kind]);
    }
}

QPointF CentreOf(QWidget* item) {
    return item->mapToGlobal(QPointF(item->rect().center()));
}

}  // namespace

class TestMenuEditObj : public test::ViewTestCase {
    Q_OBJECT

private slots:
    void init() { ResetTools(); }

    void initialToolsPerKind() {
        MenuEditObj* menu = MenuEditObj::GetInstance();
        QCOMPARE(menu->GetTool(0), 0);
        QCOMPARE(menu->GetTool(1), 0);
        QCOMPARE(menu->GetTool(2), 1);
        QCOMPARE(menu->GetTool(3), 1);
        QCOMPARE(menu->GetTool(5), 0);  // a kind without tools
    }

    // The path holds positions in the palette, not tool numbers. For the notes {0, 1, 2, 4}, the
    // path {1, 2, 3} ends on position 3, which is tool 4, so 4 is applied. An empty path means a
    // release without moving, which applies the first tool offered.
    void openHoverApply_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<QList<int>>("path");  // item indexes, or kOutside
        QTest::addColumn<int>("applied");
        const QList<int> notes{0, 1, 2, 4};
        const QList<int> pitch{1, 2, 5, 6};
        const QList<int> curves{1, 2, 7};
        QTest::newRow("notes, released at once: pointer") << 1 << notes << QList<int>{} << 0;
        QTest::newRow("pitch line, released at once: pen") << 2 << pitch << QList<int>{} << 1;
        QTest::newRow("curves, released at once: pen") << 3 << curves << QList<int>{} << 1;
        QTest::newRow("notes, onto the pen") << 1 << notes << QList<int>{1} << 1;
        QTest::newRow("notes, onto the pen and out") << 1 << notes << QList<int>{1, kOutside} << 1;
        QTest::newRow("notes, past the pen onto cut") << 1 << notes << QList<int>{1, 2, 3} << 4;
        QTest::newRow("pitch line, onto vibrato") << 2 << pitch << QList<int>{3} << 6;
        QTest::newRow("curves, onto the fader") << 3 << curves << QList<int>{2} << 7;
        QTest::newRow("kind 0, onto mute") << 0 << QList<int>{0, 1, 2, 3} << QList<int>{3} << 3;
        QTest::newRow("unknown kind: nothing") << 5 << QList<int>{} << QList<int>{} << 0;
    }

    void openHoverApply() {
        QFETCH(int, kind);
        QFETCH(QList<int>, offered);
        QFETCH(QList<int>, path);
        QFETCH(int, applied);
        MenuEditObj* menu = MenuEditObj::GetInstance();

        QVERIFY(menu->PopupAt(kind, QPointF(kPointer) + QPointF(0.7, 0.7)));
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->OpenKind(), kind);
        // The fraction is cut off, not rounded: 500.7 and 400.7 count as 500 and 400, so the
        // palette sits at (485, 385). The pointer is then 15 pixels in from the corner, within the
        // first 28 pixel cell.
        QCOMPARE(menu->pos(), kPointer - QPoint(15, 15));
        // Four tools give 112 by 28 and three give 84 by 28. The unknown kind still opens, with a
        // width of 0.
        QCOMPARE(menu->size(), QSize(28 * int(offered.size()), 28));
        const QList<QWidget*> items = menu->ToolItems();
        QList<int> shown;
        for (QWidget* item : items) {
            shown << menu->ToolOfItem(item);
        }
        QCOMPARE(shown, offered);
        // The pointer opens inside the first item.
        if (!items.isEmpty()) {
            QCOMPARE(menu->HoveredTool(), offered.first());
            QVERIFY(menu->IsItemHighlighted(items.first()));
        }

        // Kept across the steps and changed only over an item, so after {1, kOutside} it still
        // holds the pen's tool from the first step.
        int expected_hover = offered.isEmpty() ? kToolNone : offered.first();
        for (int step : path) {
            // The outside point is (900, 700), while the widest palette ends at 485 + 112 = 597.
            const QPointF at = step == kOutside ? QPointF(kPointer + QPoint(400, 300)) : CentreOf(items.at(step));
            QVERIFY(menu->HoverAt(at));
            if (step != kOutside) {
                expected_hover = offered.at(step);
            }
            // Outside, the last tool hovered stays chosen but nothing is lit.
            QCOMPARE(menu->HoveredTool(), expected_hover);
            for (int i = 0; i < items.size(); ++i) {
                QCOMPARE(menu->IsItemHighlighted(items.at(i)), i == step);
            }
        }

        QVERIFY(menu->CloseAndApply());
        QVERIFY(!menu->isVisible());
        QCOMPARE(menu->GetTool(kind), applied);
        // Closing clears the hover as well as applying it, so no choice is left over for the next
        // opening.
        QCOMPARE(menu->HoveredTool(), int(kToolNone));
    }

    // Both calls must report false and leave the tools as init() set them: 0 for kinds 0 and 1, 1
    // for kinds 2 and 3.
    void hiddenPaletteAnswersFalse() {
        MenuEditObj* menu = MenuEditObj::GetInstance();
        QVERIFY(!menu->isVisible());
        QVERIFY(!menu->HoverAt(QPointF(kPointer)));
        QVERIFY(!menu->CloseAndApply());
        for (int kind = 0; kind < 4; ++kind) {
            QCOMPARE(menu->GetTool(kind), kind < 2 ? 0 : 1);
        }
        QCOMPARE(menu->HoveredTool(), int(kToolNone));
    }

    void reopenedPaletteLightsTheFirstItemNotTheCurrentTool() {
        MenuEditObj* menu = MenuEditObj::GetInstance();
        menu->SetTool(2, 6);  // vibrato
        menu->PopupAt(2, QPointF(kPointer));
        const QList<QWidget*> items = menu->ToolItems();
        QCOMPARE(items.size(), 4);
        QVERIFY(menu->IsItemHighlighted(items.at(0)));   // pen, under the pointer
        QVERIFY(!menu->IsItemHighlighted(items.at(3)));  // vibrato
        QVERIFY(menu->CloseAndApply());
        // Tool 6 was current, but the release happens over the first item, so the pen replaces it
        // even though the pointer never moved.
        QCOMPARE(menu->GetTool(2), 1);
    }

    // Last: the palette goes when the application's loop ends.
    void deletedWhenTheApplicationQuits() {
        // The QPointer turns null when the palette is destroyed, so it can be asked after the loop
        // has ended. Qt Test runs the slots in the order they are declared, which keeps this one
        // behind those that need the palette.
        QPointer<MenuEditObj> menu = MenuEditObj::GetInstance();
        test::QuitApplicationLoop();
        QVERIFY(menu.isNull());
    }
};

QTEST_MAIN(TestMenuEditObj)
#include "test_menu_edit_obj.moc"
