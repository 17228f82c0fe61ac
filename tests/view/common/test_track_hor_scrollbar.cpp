// The track view's bar over an open fixture work: the pattern overview is
// drawn in the tracks' colours under the handle only, and nothing but the
// handle and its grips without a song to show. Pixels are sampled from
// grab(); no reference images.
#include <QSignalSpy>
#include <QtTest>

#include "models/works/UserWorkCenter.h"
#include "view/common/timeline/VNTrackHorScrollBar.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QColor kFirstColor(QStringLiteral("#EC8E59"));
const QColor kSecondColor(QStringLiteral("#3A7BFF"));

// Bar geometry: 1006 pixels wide, so the song maps onto x 3 ... 1003 at one
// pixel per 19.2 ticks of the 19200-tick song; range 0 ... 700 with page 300
// gives a handle 301 pixels long. Two tracks: bands at y 2 ... 11 and
// 18 ... 27.
constexpr int kWidth = 1006;
constexpr int kFirstBandY = 6;
constexpr int kSecondBandY = 22;
constexpr int kBetweenBandsY = 14;

// The band colour seen through the handle's white veil (alpha 0.12).
QColor UnderVeil(const QColor& color) {
    const double alpha = qRound(0.12 * 255) / 255.0;
    auto mix = [alpha](int channel) { return qRound(channel * (1.0 - alpha) + 255 * alpha); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

bool Near(const QColor& actual, const QColor& expected) {
    return actual.alpha() == 255 && qAbs(actual.red() - expected.red()) <= 2 &&
           qAbs(actual.green() - expected.green()) <= 2 && qAbs(actual.blue() - expected.blue()) <= 2;
}

QString Describe(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

std::unique_ptr<VNTrackHorScrollBar> ShowBar(int value) {
    auto bar = std::make_unique<VNTrackHorScrollBar>(nullptr, Qt::Horizontal);
    bar->setRange(0, 700);
    bar->setPageStep(300);
    bar->setValue(value);
    if (!test::ShowAtSize(bar.get(), QSize(kWidth, 30))) {
        qWarning("the bar was not exposed");
    }
    return bar;
}

// First half of the song on the first track, second half on the second.
std::shared_ptr<Work> TwoTrackWork() {
    auto work = test::MakeBlankWork(19200);
    test::AddSingTrack(*work, kFirstColor.name(), {{0, 9600}});
    test::AddSingTrack(*work, kSecondColor.name(), {{9600, 9600}});
    return work;
}

}  // namespace

class TestTrackHorScrollBar : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void construction() {
        VNTrackHorScrollBar bar(nullptr, Qt::Horizontal);
        QCOMPARE(bar.sizeHint(), QSize(10, 30));
        QVERIFY(bar.scale_grips_enabled());
    }

    void bandsUnderTheHandleOnly_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QPoint>("drawn");     // a band pixel under the handle
        QTest::addColumn<QColor>("color");     // its track's colour
        QTest::addColumn<QList<QPoint>>("empty");  // band pixels outside the handle, or of the other track

        // Handle over x 0 ... 300: the first half of the first track's band.
        QTest::newRow("song start") << 0 << QPoint(150, kFirstBandY) << kFirstColor
                                    << QList<QPoint>{{400, kFirstBandY}, {150, kSecondBandY},
                                                     {600, kSecondBandY}, {900, kSecondBandY}};
        // Handle over x 704 ... 1005: the second track's band.
        QTest::newRow("song end") << 700 << QPoint(850, kSecondBandY) << kSecondColor
                                  << QList<QPoint>{{850, kFirstBandY}, {200, kFirstBandY},
                                                   {600, kSecondBandY}, {400, kFirstBandY}};
    }
    void bandsUnderTheHandleOnly() {
        QFETCH(int, value);
        QFETCH(QPoint, drawn);
        QFETCH(QColor, color);
        QFETCH(QList<QPoint>, empty);
        test::FixtureWork fixture;
        const std::shared_ptr<Work> work = fixture.Open(TwoTrackWork());
        QVERIFY2(work, qPrintable(fixture.Error()));
        QCOMPARE(work->GetTrackCount(), 2);

        const auto bar = ShowBar(value);
        // Pixels: the bands are painted track colours under the handle's veil (band edges).
        const QImage image = bar->grab().toImage();
        const QColor sampled = image.pixelColor(drawn);
        QVERIFY2(Near(sampled, UnderVeil(color)), qPrintable(Describe(sampled)));
        for (const QPoint& point : empty) {
            const QColor pixel = image.pixelColor(point);
            const bool under_handle = bar->HandleRect().contains(point);
            // Under the handle only its veil; outside it nothing at all.
            const QColor expected = image.pixelColor(point.x(), kBetweenBandsY);
            QVERIFY2(under_handle ? pixel == expected : pixel.alpha() == 0,
                     qPrintable(QStringLiteral("(%1, %2): %3").arg(point.x()).arg(point.y()).arg(Describe(pixel))));
        }
    }

    // Without anything to show, a pixel where a band would be looks like one
    // between the bands: handle veil only.
    void nothingToShow_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("no open work") << QStringLiteral("none");
        QTest::newRow("no tracks") << QStringLiteral("no tracks");
        QTest::newRow("tracks without patterns") << QStringLiteral("empty tracks");
        QTest::newRow("zero duration") << QStringLiteral("zero duration");
        QTest::newRow("negative duration") << QStringLiteral("negative duration");
    }
    void nothingToShow() {
        QFETCH(QString, what);
        test::FixtureWork fixture;
        if (what != QStringLiteral("none")) {
            std::shared_ptr<Work> built = what == QStringLiteral("no tracks") ? test::MakeBlankWork() : TwoTrackWork();
            if (what == QStringLiteral("empty tracks")) {
                built = test::MakeBlankWork();
                test::AddSingTrack(*built, kFirstColor.name());
                test::AddSingTrack(*built, kSecondColor.name());
            }
            const std::shared_ptr<Work> work = fixture.Open(built);
            QVERIFY2(work, qPrintable(fixture.Error()));
            if (what == QStringLiteral("zero duration")) {
                work->SetDuration(0);
            } else if (what == QStringLiteral("negative duration")) {
                work->SetDuration(-5);
            }
        }
        QCOMPARE(UserWorkCenter::GetInstance()->GetCurrentWork() == nullptr, what == QStringLiteral("none"));

        const auto bar = ShowBar(0);
        const QImage image = bar->grab().toImage();
        const QColor veil = image.pixelColor(150, kBetweenBandsY);
        QVERIFY(veil.alpha() > 0);  // the handle is painted
        QCOMPARE(image.pixelColor(150, kFirstBandY), veil);
        QCOMPARE(image.pixelColor(150, kSecondBandY), veil);
        QCOMPARE(image.pixelColor(600, kFirstBandY).alpha(), 0);
        // The grips, in the handle colour, at both ends.
        const QColor grip(0x53, 0x56, 0x59);
        QCOMPARE(image.pixelColor(3, 15), grip);
        QCOMPARE(image.pixelColor(bar->HandleRect().right() - 2, 15), grip);
    }

    void gripsAnswerOnTheTrackBar() {
        const auto bar = ShowBar(0);
        QSignalSpy begin(bar.get(), &BaseScrollbar::userAskChangeScaleBegin);
        QSignalSpy end(bar.get(), &BaseScrollbar::userAskChangeScaleEnd);
        // 17 pixels deep: x 0 ... 16 is the start grip.
        QTest::mousePress(bar.get(), Qt::LeftButton, Qt::NoModifier, QPoint(16, 15));
        QCOMPARE(bar->hit_part(), 2);
        QTest::mouseRelease(bar.get(), Qt::LeftButton, Qt::NoModifier, QPoint(16, 15));
        QCOMPARE(begin.count(), 1);
        QCOMPARE(end.count(), 1);
    }
};

QTEST_MAIN(TestTrackHorScrollBar)
#include "test_track_hor_scrollbar.moc"
