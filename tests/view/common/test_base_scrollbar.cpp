// BaseScrollbar shown offscreen and driven with real mouse and wheel
// events: handle geometry, presses beside the handle, body drags, the zoom
// grips and the wheel.
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

#include "view/common/timeline/BaseScrollbar.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// The bar's signals, recorded.
struct Spies {
    // Recording starts at construction, so the spies are made after ShowBar, whose own setValue
    // would otherwise show up in `value`. The struct doesn't own the bar. In the tests it is
    // declared after the bar and is therefore destroyed first.
    explicit Spies(BaseScrollbar* bar)
        : by_user(bar, &BaseScrollbar::valueChangedByUser),
          begin(bar, &BaseScrollbar::userAskChangeScaleBegin),
          scale(bar, &BaseScrollbar::userAskChangeScale),
          end(bar, &BaseScrollbar::userAskChangeScaleEnd),
          value(bar, &QAbstractSlider::valueChanged) {}
    // True when the bar neither changed its value nor reported a user action. Including `value`
    // matters: a change that skipped valueChangedByUser would still be caught.
    bool AllEmpty() const {
        return by_user.isEmpty() && begin.isEmpty() && scale.isEmpty() && end.isEmpty() && value.isEmpty();
    }
    QSignalSpy by_user;
    QSignalSpy begin;
    QSignalSpy scale;
    QSignalSpy end;
    // The stock QAbstractSlider signal, which fires for changes made in code as well as by the
    // user.
    QSignalSpy value;
};

// A shown bar of that size and state.
std::unique_ptr<BaseScrollbar> ShowBar(Qt::Orientation orientation, QSize size, int min, int max, int page,
                                       int value, bool grips = false) {
    // The bar has no parent, so it is its own window and the returned pointer alone owns it.
    auto bar = std::make_unique<BaseScrollbar>(nullptr, orientation);
    // The range has to come before the value, because QAbstractSlider clamps setValue to the
    // current range: with the default 0 ... 99 a value of 500 would become 99.
    bar->setRange(min, max);
    bar->setPageStep(page);
    bar->setSingleStep(10);
    bar->setValue(value);
    bar->SetScaleGripsEnabled(grips);
    // QVERIFY does a plain return, which a function returning a pointer cannot use. A failed
    // exposure is therefore only logged, and the caller gets the bar all the same.
    if (!test::ShowAtSize(bar.get(), size)) {
        qWarning("the bar was not exposed");
    }
    return bar;
}

}  // namespace

// Each test builds its own bar, so no state passes from one row to the next. The hit_part()
// numbers used throughout are 0 for outside the handle, 1 for its body, 2 for the grip at its
// start and 3 for the grip at its end.
class TestBaseScrollbar : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void construction() {
        BaseScrollbar horizontal(nullptr, Qt::Horizontal);
        QCOMPARE(horizontal.sizeHint(), QSize(10, 8));
        QCOMPARE(horizontal.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(horizontal.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // Without mouse tracking Qt delivers moves only while a button is down, and hovering could
        // not update the hit part or the cursor.
        QVERIFY(horizontal.hasMouseTracking());
        QVERIFY(horizontal.testAttribute(Qt::WA_NoSystemBackground));
        QCOMPARE(horizontal.focusPolicy(), Qt::NoFocus);
        QVERIFY(!horizontal.scale_grips_enabled());
        QCOMPARE(horizontal.hit_part(), 0);
        BaseScrollbar vertical(nullptr, Qt::Vertical);
        QCOMPARE(vertical.sizeHint(), QSize(8, 50));
        QCOMPARE(vertical.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    }

    // The expected numbers follow from length = track * page / (max - min + page), raised to the
    // bar's thickness but never beyond the track. The handle then starts at (value - min) * (track
    // - length) / (max - min).
    void handleGeometry_data() {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("length");
        QTest::addColumn<QRect>("handle");

        // 500 * 250 / 1250 gives a length of 100. The remaining 400 pixels carry 1000 values, 0.4
        // pixels each, so value 500 starts at x = 200.
        QTest::newRow("a quarter page") << Qt::Horizontal << QSize(500, 8) << 0 << 1000 << 250 << 500 << 100.0
                                        << QRect(200, 0, 100, 8);
        QTest::newRow("at the minimum") << Qt::Horizontal << QSize(500, 8) << 0 << 1000 << 250 << 0 << 100.0
                                        << QRect(0, 0, 100, 8);
        QTest::newRow("at the maximum") << Qt::Horizontal << QSize(500, 8) << 0 << 1000 << 250 << 1000 << 100.0
                                        << QRect(400, 0, 100, 8);
        // In proportion the handle would be 500 * 1 / 10001, about 0.05 pixels, too small to grab.
        // The thickness of 8 takes its place.
        QTest::newRow("thickness minimum") << Qt::Horizontal << QSize(500, 8) << 0 << 10000 << 1 << 0 << 8.0
                                           << QRect(0, 0, 8, 8);
        // The travel has to shrink with the enlarged handle: 500 - 8 = 492, so that at the maximum
        // the handle ends exactly at the bar's end.
        QTest::newRow("thickness minimum, end") << Qt::Horizontal << QSize(500, 8) << 0 << 10000 << 1 << 10000
                                                << 8.0 << QRect(492, 0, 8, 8);
        // The position counts from the minimum, not from zero: value 0 is 500 above it, and 500 *
        // (400 - 133.33) / 1000 is 133.33. The length keeps its fraction while the rectangle is in
        // whole pixels.
        QTest::newRow("negative minimum") << Qt::Horizontal << QSize(400, 10) << -500 << 500 << 500 << 0
                                          << 400.0 / 3.0 << QRect(133, 0, 133, 10);
        QTest::newRow("vertical") << Qt::Vertical << QSize(8, 400) << 0 << 300 << 100 << 300 << 100.0
                                  << QRect(0, 300, 8, 100);
        // Range and page are both zero, so the proportion would be 0 / 0. The expected result is a
        // handle that fills the bar.
        QTest::newRow("empty range") << Qt::Horizontal << QSize(500, 8) << 0 << 0 << 0 << 0 << 500.0
                                     << QRect(0, 0, 500, 8);
        QTest::newRow("one page, no range") << Qt::Horizontal << QSize(500, 8) << 0 << 0 << 40 << 0 << 500.0
                                            << QRect(0, 0, 500, 8);
        // The minimum length of 8 takes up the whole track, so even value 50 in the middle of the
        // range leaves the handle at 0.
        QTest::newRow("bar as short as thick") << Qt::Horizontal << QSize(8, 8) << 0 << 100 << 10 << 50 << 8.0
                                               << QRect(0, 0, 8, 8);
        // Here the thickness of 30 exceeds the track of 5, and the track wins: the handle must not
        // stick out of the bar.
        QTest::newRow("bar shorter than thick") << Qt::Horizontal << QSize(5, 30) << 0 << 100 << 10 << 50 << 5.0
                                                << QRect(0, 0, 5, 30);
    }
    void handleGeometry() {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QSize, size);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, page);
        QFETCH(int, value);
        QFETCH(double, length);
        QFETCH(QRect, handle);
        const auto bar = ShowBar(orientation, size, min, max, page, value);
        // QCOMPARE compares doubles with a relative tolerance, so a length such as 400.0 / 3.0
        // need not match to the last bit.
        QCOMPARE(bar->HandleLength(), length);
        // With an empty range there are no values to divide the travel by; the result still has to
        // be a finite number. Zero is allowed, as when the handle fills the track.
        QVERIFY(std::isfinite(bar->PixelsPerValue()));
        QVERIFY(bar->PixelsPerValue() >= 0.0);
        QCOMPARE(bar->HandleRect(), handle);
        QCOMPARE(bar->HandlePos(), orientation == Qt::Horizontal ? handle.x() : handle.y());
    }

    void pressBesideHandleDoesNothing_data() {
        QTest::addColumn<bool>("grips");
        QTest::newRow("plain") << false;
        QTest::newRow("grips") << true;
    }
    void pressBesideHandleDoesNothing() {
        QFETCH(bool, grips);
        const auto bar = ShowBar(Qt::Horizontal, QSize(500, 8), 0, 1000, 250, 500, grips);
        Spies spies(bar.get());
        // The handle covers x = 200 ... 299, so one press falls before it and one after. Neither
        // may page the bar or jump to the pointer, and the drag that follows the press must not
        // pick up the handle either.
        for (const QPoint at : {QPoint(50, 4), QPoint(450, 4)}) {
            test::Drag(bar.get(), at, at + QPoint(120, 0));
        }
        QCOMPARE(bar->value(), 500);
        QVERIFY(spies.AllEmpty());
        QCOMPARE(bar->hit_part(), 0);
    }

    void bodyDrag_data() {
        QTest::addColumn<bool>("grips");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("from_x");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("expected");

        // 0 ... 1000, page 250 on 500 px: 0.4 px per value, handle 200 ... 299.
        QTest::newRow("right") << false << 1000 << 250 << 250 << 40 << 600;
        QTest::newRow("left") << false << 1000 << 250 << 250 << -40 << 400;
        // 400 pixels would be 1000 values and lead to 1500; the result stops at the maximum.
        QTest::newRow("past the end") << false << 1000 << 250 << 250 << 400 << 1000;
        QTest::newRow("past the start") << false << 1000 << 250 << 210 << -300 << 0;
        QTest::newRow("middle with grips") << true << 1000 << 250 << 250 << 40 << 600;
        // 0 ... 2^31-1 on 500 px: one pixel is millions of values.
        QTest::newRow("huge range") << false << 2147483647 << 0 << 4 << 1000 << 2147483647;
    }
    void bodyDrag() {
        QFETCH(bool, grips);
        QFETCH(int, max);
        QFETCH(int, page);
        QFETCH(int, from_x);
        QFETCH(int, dx);
        QFETCH(int, expected);
        // The rows with a maximum of 1000 start in the middle, to have room both ways. The huge
        // range starts at 0, where its handle lies under the press at x = 4.
        const int start = max == 1000 ? 500 : 0;
        const auto bar = ShowBar(Qt::Horizontal, QSize(500, 8), 0, max, page, start, grips);
        Spies spies(bar.get());
        test::Drag(bar.get(), QPoint(from_x, 4), QPoint(from_x + dx, 4));
        QCOMPARE(bar->value(), expected);
        // A drag may report several steps, so only the presence of the signal is checked, not its
        // count. The zoom signals must stay silent, also in the row with grips on, since the press
        // is on the body.
        QVERIFY(!spies.by_user.isEmpty());
        QVERIFY(spies.begin.isEmpty());
        QVERIFY(spies.scale.isEmpty());
        QVERIFY(spies.end.isEmpty());
    }

    void bodyDragOnFullHandleChangesNothing_data() {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("page");
        QTest::addColumn<QSize>("size");
        // In these rows the handle fills the track and has no room to move, so a pixel distance
        // cannot be turned into a value. The short bar is the telling one: its range of 100 is not
        // empty, yet the drag must change nothing.
        QTest::newRow("empty range") << 0 << 0 << QSize(500, 8);
        QTest::newRow("one page") << 0 << 100 << QSize(500, 8);
        QTest::newRow("short bar") << 100 << 10 << QSize(8, 8);
    }
    void bodyDragOnFullHandleChangesNothing() {
        QFETCH(int, max);
        QFETCH(int, page);
        QFETCH(QSize, size);
        const auto bar = ShowBar(Qt::Horizontal, size, 0, max, page, 0);
        Spies spies(bar.get());
        test::Drag(bar.get(), QPoint(size.width() / 2, 4), QPoint(size.width() / 2 + 200, 4));
        QCOMPARE(bar->value(), 0);
        QVERIFY(spies.AllEmpty());
    }

    // 0 ... 700, page 300 on a 1000 x 30 bar: a 300-pixel handle, one pixel
    // per value, grips 17 pixels deep at each end.
    void gripDrag_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("press_x");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("hit_part");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<double>("ratio");  // 0: nothing emitted

        // The ratio is the new handle length over the one at the press: (300 + 150) / 300 = 1.5.
        // The opposite end of the handle is the anchor, so the end grip reports AnchorStart.
        QTest::newRow("end grip wider") << 0 << 290 << 150 << 3 << int(BaseScrollbar::AnchorStart) << 1.5;
        QTest::newRow("end grip narrower") << 0 << 283 << -150 << 3 << int(BaseScrollbar::AnchorStart) << 0.5;
        QTest::newRow("end grip too narrow") << 0 << 299 << -280 << 3 << int(BaseScrollbar::AnchorStart) << 0.0;
        // 300 - 270 leaves 30, exactly the bar's thickness. The limit is exclusive: a ratio is
        // emitted only for a handle longer than that.
        QTest::newRow("end grip at thickness") << 0 << 299 << -270 << 3 << int(BaseScrollbar::AnchorStart) << 0.0;
        // At the start grip the sign turns round: 150 pixels to the left lengthen the handle to
        // 450, and in the next row 60 to the right shorten it to 240, a ratio of 0.8.
        QTest::newRow("start grip wider") << 350 << 355 << -150 << 2 << int(BaseScrollbar::AnchorEnd) << 1.5;
        QTest::newRow("start grip narrower") << 350 << 366 << 60 << 2 << int(BaseScrollbar::AnchorEnd) << 0.8;
        QTest::newRow("start grip too narrow") << 350 << 350 << 280 << 2 << int(BaseScrollbar::AnchorEnd) << 0.0;
    }
    void gripDrag() {
        QFETCH(int, value);
        QFETCH(int, press_x);
        QFETCH(int, dx);
        QFETCH(int, hit_part);
        QFETCH(int, anchor);
        QFETCH(double, ratio);
        const auto bar = ShowBar(Qt::Horizontal, QSize(1000, 30), 0, 700, 300, value, true);
        // At one pixel per value the handle starts at x = value. The press positions in the table
        // rely on this: 283 ... 299 is the end grip at value 0, and 350 ... 366 the start grip at
        // value 350.
        QCOMPARE(bar->HandleRect(), QRect(value, 0, 300, 30));
        Spies spies(bar.get());

        QTest::mousePress(bar.get(), Qt::LeftButton, Qt::NoModifier, QPoint(press_x, 15));
        QCOMPARE(bar->hit_part(), hit_part);
        QVERIFY(bar->IsScaling());
        // The begin signal belongs to the press itself, before the pointer has moved, and carries
        // the anchor for the whole gesture.
        QCOMPARE(spies.begin.count(), 1);
        QCOMPARE(spies.begin.at(0).at(0).value<BaseScrollbar::UserScaleChangeAnchor>(), anchor);

        // One move straight to the end point.
        QTest::mouseMove(bar.get(), QPoint(press_x + dx, 15));
        if (ratio == 0.0) {
            QVERIFY(spies.scale.isEmpty());
        } else {
            QCOMPARE(spies.scale.count(), 1);
            QCOMPARE(spies.scale.at(0).at(0).toDouble(), ratio);
        }
        QVERIFY(spies.end.isEmpty());
        QTest::mouseRelease(bar.get(), Qt::LeftButton, Qt::NoModifier, QPoint(press_x + dx, 15));
        // The end signal comes with the release even when no ratio was emitted, so a listener that
        // opened something on begin can count on closing it.
        QCOMPARE(spies.end.count(), 1);
        QCOMPARE(spies.begin.count(), 1);
        QVERIFY(spies.by_user.isEmpty());
        QCOMPARE(bar->value(), value);  // zooming is the view's business
        QVERIFY(!bar->IsScaling());
    }

    void hoverSetsHitPartAndEmitsNothing_data() {
        QTest::addColumn<bool>("grips");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("hit_part");
        QTest::addColumn<Qt::CursorShape>("cursor");

        // The handle covers 350 ... 649. With 17 pixels of grip at each end the body is 367 ...
        // 632, and the rows test both sides of every one of these borders.
        QTest::newRow("outside") << true << 700 << 0 << Qt::ArrowCursor;
        QTest::newRow("start grip, first pixel") << true << 350 << 2 << Qt::SizeHorCursor;
        QTest::newRow("start grip, last pixel") << true << 366 << 2 << Qt::SizeHorCursor;
        QTest::newRow("body after start grip") << true << 367 << 1 << Qt::ArrowCursor;
        QTest::newRow("body before end grip") << true << 632 << 1 << Qt::ArrowCursor;
        QTest::newRow("end grip, first pixel") << true << 633 << 3 << Qt::SizeHorCursor;
        QTest::newRow("end grip, last pixel") << true << 649 << 3 << Qt::SizeHorCursor;
        QTest::newRow("just past the handle") << true << 650 << 0 << Qt::ArrowCursor;
        // The same pixel as the end grip's last one: with the grips off it counts as body and
        // keeps the arrow.
        QTest::newRow("no grips: handle end") << false << 649 << 1 << Qt::ArrowCursor;
    }
    void hoverSetsHitPartAndEmitsNothing() {
        QFETCH(bool, grips);
        QFETCH(int, x);
        QFETCH(int, hit_part);
        QFETCH(Qt::CursorShape, cursor);
        const auto bar = ShowBar(Qt::Horizontal, QSize(1000, 30), 0, 700, 300, 350, grips);
        Spies spies(bar.get());
        // Several moves over the same part: still no signal.
        for (int i = 0; i < 3; ++i) {
            test::Hover(bar.get(), QPoint(x, 10 + i));
        }
        QCOMPARE(bar->hit_part(), hit_part);
        QCOMPARE(bar->cursor().shape(), cursor);
        QVERIFY(spies.AllEmpty());
        // Leave is sent by hand, so the reset does not depend on the offscreen platform noticing
        // that the pointer has gone.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar.get(), &leave);
        QCOMPARE(bar->hit_part(), 0);
    }

    void gripsOnVerticalBar() {
        // 0 ... 100, page 100 on 20 x 400: a 200-pixel handle at the top.
        const auto bar = ShowBar(Qt::Vertical, QSize(20, 400), 0, 100, 100, 0, true);
        QCOMPARE(bar->HandleRect(), QRect(0, 0, 20, 200));
        Spies spies(bar.get());
        test::Hover(bar.get(), QPoint(10, 195));
        QCOMPARE(bar->hit_part(), 3);
        QCOMPARE(bar->cursor().shape(), Qt::SizeVerCursor);
        // Dragging the end grip down by 100 makes the 200-pixel handle 300 long, hence the ratio
        // of 1.5.
        test::Drag(bar.get(), QPoint(10, 195), QPoint(10, 295), 1);
        QCOMPARE(spies.begin.count(), 1);
        QCOMPARE(spies.scale.count(), 1);
        QCOMPARE(spies.scale.at(0).at(0).toDouble(), 1.5);
        QCOMPARE(spies.end.count(), 1);
    }

    void leaveDuringGripDragKeepsTheGesture() {
        const auto bar = ShowBar(Qt::Horizontal, QSize(1000, 30), 0, 700, 300, 0, true);
        Spies spies(bar.get());
        QTest::mousePress(bar.get(), Qt::LeftButton, Qt::NoModifier, QPoint(290, 15));
        // Outside a drag, Leave resets the hit part to 0. Between press and release it must not,
        // or the move that follows would no longer zoom: 290 to 590 lengthens the handle from 300
        // to 600, a ratio of 2.0.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar.get(), &leave);
        QTest::mouseMove(bar.get(), QPoint(590, 15));
        QTest::mouseRelease(bar.get(), Qt::LeftButton, Qt::NoModifier, QPoint(590, 15));
        QCOMPARE(spies.scale.count(), 1);
        QCOMPARE(spies.scale.at(0).at(0).toDouble(), 2.0);
        QCOMPARE(spies.end.count(), 1);
    }

    // A wheel turn moves the bar as it moves a native scrollbar of the same
    // orientation and state; on a horizontal bar a mostly vertical turn with
    // a sideways part is left to the view.
    void wheel_data() {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("direction");  // sign of the value change; 0 ignored

        QTest::newRow("horizontal bar, wheel down") << Qt::Horizontal << QPoint(0, -120) << 1;
        QTest::newRow("horizontal bar, wheel up") << Qt::Horizontal << QPoint(0, 120) << -1;
        // A sideways part that does not outweigh the vertical one, equal parts included, leaves
        // the event unaccepted and the value as it was.
        QTest::newRow("horizontal bar, sideways part") << Qt::Horizontal << QPoint(20, -120) << 0;
        QTest::newRow("horizontal bar, equal parts") << Qt::Horizontal << QPoint(-120, 120) << 0;
        QTest::newRow("horizontal bar, sideways left") << Qt::Horizontal << QPoint(120, 0) << -1;
        QTest::newRow("horizontal bar, sideways right") << Qt::Horizontal << QPoint(-120, 0) << 1;
        QTest::newRow("vertical bar, wheel down") << Qt::Vertical << QPoint(0, -120) << 1;
        QTest::newRow("vertical bar, wheel up") << Qt::Vertical << QPoint(0, 120) << -1;
    }
    void wheel() {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QPoint, angle);
        QFETCH(int, direction);
        const QSize size = orientation == Qt::Horizontal ? QSize(500, 8) : QSize(8, 500);
        const auto bar = ShowBar(orientation, size, 0, 1000, 250, 500);
        const bool accepted = test::Wheel(bar.get(), QPoint(4, 4), angle);
        QCOMPARE(accepted, direction != 0);
        const int change = bar->value() - 500;
        // Reduces the change to its sign, -1, 0 or 1, as the step size is checked against the
        // native bar below.
        QCOMPARE((change > 0) - (change < 0), direction);

        // The reference has to match ShowBar's range, page step, single step and value, since the
        // distance of a wheel step depends on them. Change both together.
        QScrollBar native(orientation);
        native.setRange(0, 1000);
        native.setPageStep(250);
        native.setSingleStep(10);
        native.setValue(500);
        QVERIFY(test::ShowAtSize(&native, size));
        test::Wheel(&native, QPoint(4, 4), angle);
        QCOMPARE(bar->value(), native.value());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBaseScrollbar)
#include "test_base_scrollbar.moc"
