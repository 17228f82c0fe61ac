// PianoHorScrollbar: its layout at one size, a handle drag, and presses on
// the marks that move nothing.
#include <QSignalSpy>
#include <QtTest>

#include "view/common/timeline/PianoHorScrollbar.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// The page step is a quarter of the range, so the handle takes 250 of 1250 parts of its travel. A
// bar that was not exposed is warned of and still returned, because QVERIFY cannot be used in a
// function that returns a value.
std::unique_ptr<PianoHorScrollbar> ShowBar(QSize size) {
    auto bar = std::make_unique<PianoHorScrollbar>();
    bar->setRange(0, 1000);
    bar->setPageStep(250);
    if (!test::ShowAtSize(bar.get(), size)) {
        qWarning("the bar was not exposed");
    }
    return bar;
}

}  // namespace

class TestPianoHorScrollbar : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void layoutAndHandleDrag() {
        const auto bar = ShowBar(QSize(600, 16));
        QCOMPARE(bar->sizeHint(), QSize(10, 16));
        // The layout runs from the right edge: a 16-pixel corner, a 2-pixel gap, the zoom area
        // from 460 to 582, another gap, then the track from 2 to 458.
        QCOMPARE(bar->CornerRect(), QRectF(584, 0, 16, 16));
        QCOMPARE(bar->ZoomRect(), QRectF(460, 0, 122, 16));
        QCOMPARE(bar->LeftButtonRect(), QRectF(460, 0, 16, 16));
        QCOMPARE(bar->RightButtonRect(), QRectF(566, 0, 16, 16));
        QCOMPARE(bar->ZoomGrooveRect(), QRectF(478, 0, 86, 16));
        QCOMPARE(bar->InnerGrooveRect(), QRectF(484, 6, 74, 4));
        QCOMPARE(bar->TrackRect(), QRectF(2, 0, 456, 16));
        QCOMPARE(bar->LeftArrowRect(), QRectF(7, 4, 5, 8));
        QCOMPARE(bar->RightArrowRect(), QRectF(448, 4, 5, 8));
        // Travel 456 - 32; handle 424 × 250 / 1250 in whole pixels.
        QCOMPARE(bar->HandleTravel(), 424.0f);
        QCOMPARE(bar->HandleRect(), QRectF(18, 4, 84, 8));
        // The knob's place follows from the handle width already cut to 84, not from 84.8: 1 - 84
        // / 424 is about 0.80, so a shorter handle puts the knob further right.
        QCOMPARE(bar->KnobPosition(), 1.0f - 84.0f / 424.0f);
        QCOMPARE(bar->KnobRect(), QRectF(484.0 + 74.0 * double(bar->KnobPosition()) - 5.0, 3, 10, 10));

        // (424 - 84) / 1000 = 0.34 pixel per value.
        QSignalSpy by_user(bar.get(), &PianoHorScrollbar::valueChangedByUser);
        test::Drag(bar.get(), QPoint(50, 8), QPoint(85, 8), 2);
        QCOMPARE(bar->value(), 102);  // 35 / 0.34 = 102.9, truncated
        QCOMPARE(by_user.count(), 2);
        // The handle is laid out from the truncated value, so it moves 34.68 pixels although the
        // pointer moved 35.
        QCOMPARE(bar->HandleRect(), QRectF(18 + 0.34 * 102, 4, 84, 8));
    }

    void pressOnMarksMovesNothing() {
        const auto bar = ShowBar(QSize(600, 16));
        bar->setValue(500);
        QSignalSpy by_user(bar.get(), &PianoHorScrollbar::valueChangedByUser);
        QSignalSpy zoom(bar.get(), &PianoHorScrollbar::userAskChangeScale);
        for (const QRectF& mark : {bar->LeftArrowRect(), bar->RightArrowRect(), bar->LeftButtonRect(),
                                   bar->RightButtonRect()}) {
            // At value 500 the handle covers x 188 to 272, so these drags to the left stay off it.
            // The one from the right button crosses the knob, at about 538 to 548, and must still
            // leave the zoom alone.
            const QPoint at = mark.center().toPoint();
            test::Drag(bar.get(), at, at + QPoint(-60, 0));
        }
        QCOMPARE(bar->value(), 500);
        QVERIFY(by_user.isEmpty());
        QVERIFY(zoom.isEmpty());
    }

    void tooSmallToLayOut_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrower than the zoom area") << QSize(100, 16);
        QTest::newRow("zero") << QSize(0, 0);
        QTest::newRow("flat") << QSize(600, 3);
    }
    void tooSmallToLayOut() {
        QFETCH(QSize, size);
        auto bar = std::make_unique<PianoHorScrollbar>();
        // With an empty range and no page step the handle's share is 0 / 0, which the resize below
        // has to survive.
        bar->setRange(0, 0);
        bar->setPageStep(0);
        bar->resize(size);
        // The range is widened before the value is set, since setValue() clamps to the range in
        // force and 400 would become 0.
        bar->setRange(0, 1000);
        bar->setValue(400);
        const QRectF handle = bar->HandleRect();
        QVERIFY(qIsFinite(handle.x()) && qIsFinite(handle.width()));
        QVERIFY(bar->KnobPosition() >= 0.0f && bar->KnobPosition() <= 1.0f);
        QVERIFY(qIsFinite(bar->KnobRect().x()));
        // Painting and a drag on whatever is laid out do not fail.
        QVERIFY(!bar->grab().isNull() || size.isEmpty());
        test::Drag(bar.get(), handle.center().toPoint(), handle.center().toPoint() + QPoint(30, 0));
        QVERIFY(bar->value() >= 0 && bar->value() <= 1000);
    }
};

QTEST_MAIN(TestPianoHorScrollbar)
#include "test_piano_hor_scrollbar.moc"
