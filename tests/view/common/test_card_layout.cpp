/*
 * Checks how CardLayout places, measures, hands over and frees its items. The geometry and size
 * tests are tables: each row gives a spacing and items, and the test body builds a fresh layout
 * from them and compares the results. They use plain spacer items, so no window has to be shown;
 * one later test shows a real window to see two widgets laid out on one place. The layout owns the
 * items added to it until takeAt gives one back, so the tests delete just what they take out.
 */
#include <QtTest>
#include <QPointer>
#include <QSpacerItem>
#include <QWidget>

#include <memory>

#include "view/common/CardLayout.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// A fixed-size item that says when it is deleted.
class Card : public QSpacerItem {
public:
    // The fixed policy makes the minimum size equal the size hint, so a row's single size serves
    // for both. A flag passed in must outlive the card, as the destructor writes to it.
    Card(QSize size, bool* deleted = nullptr)
        : QSpacerItem(size.width(), size.height(), QSizePolicy::Fixed, QSizePolicy::Fixed), deleted_(deleted) {}
    ~Card() override {
        if (deleted_) {
            *deleted_ = true;
        }
    }

private:
    bool* deleted_;
};

}  // namespace

Q_DECLARE_METATYPE(QList<QRect>)
Q_DECLARE_METATYPE(QList<QSize>)

class TestCardLayout : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void geometry_data() {
        QTest::addColumn<int>("spacing");  // -1: left unset
        QTest::addColumn<int>("items");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QList<QRect>>("expected");
        QTest::newRow("spacing 0, two items coincide")
            << 0 << 2 << QRect(5, 7, 108, 108) << QList<QRect>{QRect(5, 7, 108, 108), QRect(5, 7, 108, 108)};
        // Each item loses the spacing once for every further item, and item i is shifted by i
        // spacings: 200 - 2 * 10 = 180 wide, 150 - 2 * 10 = 130 high, at offsets 0, 10 and 20.
        QTest::newRow("spacing 10, three items fan out")
            << 10 << 3 << QRect(0, 0, 200, 150)
            << QList<QRect>{QRect(0, 0, 180, 130), QRect(10, 10, 180, 130), QRect(20, 20, 180, 130)};
        QTest::newRow("one item fills the rectangle") << 10 << 1 << QRect(3, 4, 50, 60)
                                                     << QList<QRect>{QRect(3, 4, 50, 60)};
        QTest::newRow("unset spacing counts as 0")
            << -1 << 2 << QRect(0, 0, 108, 108) << QList<QRect>{QRect(0, 0, 108, 108), QRect(0, 0, 108, 108)};
        QTest::newRow("no items") << 10 << 0 << QRect(0, 0, 100, 100) << QList<QRect>{};
    }
    void geometry() {
        QFETCH(int, spacing);
        QFETCH(int, items);
        QFETCH(QRect, rect);
        QFETCH(QList<QRect>, expected);
        CardLayout layout;
        // A negative spacing is never set, so that row sees the layout's own default, which reads
        // back as -1.
        if (spacing >= 0) {
            layout.setSpacing(spacing);
        }
        QCOMPARE(layout.spacing(), spacing);
        QList<Card*> cards;
        for (int i = 0; i < items; ++i) {
            cards << new Card(QSize(50, 40));
            layout.addItem(cards.last());
        }
        layout.setGeometry(rect);
        QCOMPARE(layout.geometry(), rect);
        QList<QRect> got;
        // The cards belong to the layout, so their rectangles are read while it is still alive.
        for (Card* card : cards) {
            got << card->geometry();
        }
        QCOMPARE(got, expected);
    }

    void sizes_data() {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QList<QSize>>("items");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("small item: the floor of 100 x 70") << 0 << QList<QSize>{{50, 40}} << QSize(100, 70)
                                                          << QSize(50, 40);
        QTest::newRow("wide item") << 0 << QList<QSize>{{120, 40}} << QSize(120, 70) << QSize(120, 40);
        // The largest width and height plus two spacings: 120 + 2 * 10 = 140 and 90 + 2 * 10 =
        // 110. The hint equals the minimum because 120 x 90 is already above the floor.
        QTest::newRow("the spacing is added once per item")
            << 10 << QList<QSize>{{50, 40}, {120, 90}} << QSize(140, 110) << QSize(140, 110);
        // The floor of 100 x 70 does not apply without items.
        QTest::newRow("empty, spacing 0") << 0 << QList<QSize>{} << QSize(0, 0) << QSize(0, 0);
        QTest::newRow("empty, spacing 10") << 10 << QList<QSize>{} << QSize(0, 0) << QSize(0, 0);
        // Width and height are maximised separately: 60 comes from the second item, 40 from the
        // first.
        QTest::newRow("unset spacing adds nothing") << -1 << QList<QSize>{{50, 40}, {60, 30}} << QSize(100, 70)
                                                    << QSize(60, 40);
    }
    void sizes() {
        QFETCH(int, spacing);
        QFETCH(QList<QSize>, items);
        QFETCH(QSize, hint);
        QFETCH(QSize, minimum);
        CardLayout layout;
        if (spacing >= 0) {
            layout.setSpacing(spacing);
        }
        for (const QSize& size : items) {
            layout.addItem(new Card(size));
        }
        QCOMPARE(layout.sizeHint(), hint);
        QCOMPARE(layout.minimumSize(), minimum);
    }

    void indexesOutOfRange_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        QTest::newRow("count") << 2;
        QTest::newRow("beyond") << 7;
    }
    void indexesOutOfRange() {
        QFETCH(int, index);
        CardLayout layout;
        auto* first = new Card(QSize(10, 10));
        auto* second = new Card(QSize(10, 10));
        layout.addItem(first);
        layout.addItem(second);
        QVERIFY(layout.itemAt(index) == nullptr);
        QVERIFY(layout.takeAt(index) == nullptr);
        QCOMPARE(layout.count(), 2);
        QCOMPARE(layout.itemAt(0), first);
        QCOMPARE(layout.itemAt(1), second);
        // Taking the item passes its ownership to the test, so the delete below cannot free it
        // twice.
        QCOMPARE(layout.takeAt(0), first);
        delete first;
        QCOMPARE(layout.count(), 1);
        QCOMPARE(layout.itemAt(0), second);
    }

    // The QR-code login: image and overlay share one place in a real window.
    void widgetsShareOnePlace() {
        QWidget dialog;
        auto* layout = new CardLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* image = new QWidget;
        auto* overlay = new QWidget;
        layout->addWidget(image);
        layout->addWidget(overlay);
        // The two widgets have no parent until here; setting the layout gives them to the dialog.
        dialog.setLayout(layout);
        QVERIFY(test::ShowAtSize(&dialog, QSize(108, 108)));
        QCOMPARE(image->parentWidget(), &dialog);
        // Layout may need the event loop to run, so the first check waits; the overlay must then
        // be in place already.
        QTRY_COMPARE(image->geometry(), QRect(0, 0, 108, 108));
        QCOMPARE(overlay->geometry(), QRect(0, 0, 108, 108));
    }

    void destructorDeletesItemsNotWidgets() {
        QWidget owner;
        // The owner keeps the widget alive and frees it at the end; the QPointer turns null if the
        // layout's end deletes it.
        QPointer<QWidget> widget = new QWidget(&owner);
        bool card_deleted = false;
        auto* layout = new CardLayout;
        layout->addItem(new Card(QSize(10, 10), &card_deleted));
        layout->addWidget(widget);
        QCOMPARE(layout->count(), 2);
        delete layout;
        QVERIFY(card_deleted);
        QVERIFY(!widget.isNull());
    }
};

QTEST_MAIN(TestCardLayout)
#include "test_card_layout.moc"
