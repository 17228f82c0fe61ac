// The coordinate scales: factor limits and refused factors, the signal of
// every call, and the track-row and pitch conversions.
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

#include "view/common/timeline/BaseScale.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

// Table rows drive three scale classes through their shared base: MakeScale turns a Kind into an
// object, and the factor test checks its result and its signals through BaseScale alone. The row
// and pitch tests build their scale directly, since they need functions of the derived class. Each
// test makes its own scale, so no state passes from one row to the next. The expected values rest
// on a track row of 76 px and a key of 19 px at factor 1.
enum class Kind { kBase, kTrack, kPiano };

// A null parent leaves the returned pointer as the only owner. kBase shares its branch with
// default, so a value outside the enum still yields a scale and no path ends without a return.
std::unique_ptr<BaseScale> MakeScale(Kind kind) {
    switch (kind) {
        case Kind::kTrack:
            return std::make_unique<TrackScaleYAxis>(nullptr, 1.0);
        case Kind::kPiano:
            return std::make_unique<PianoScaleYAxis>(nullptr, 1.0);
        case Kind::kBase:
        default:
            return std::make_unique<BaseScale>(nullptr, 0.05, 1.0);
    }
}

// NaN only ever serves as input here. As an expected value it would need care, because NaN does
// not equal itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// QTest keeps row data in QVariant, so Kind must be known as a metatype. The macro specialises a
// Qt template and therefore stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Kind)

class TestTimelineScales : public test::ViewTestCase {
    Q_OBJECT
private slots:
    // Each row: set `first`, then `requested`; the factor is `expected`
    // afterwards and every call announced itself.
    void scaleFactor_data() {
        // Two factors per row are needed because the outcome of a refused call depends on what was
        // set before it, while a clamped one depends on the limits.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("expected");
        // Besides skipping the height check, -1 keeps scaleFactor() from casting a scale of
        // another class to TrackScaleYAxis.
        QTest::addColumn<int>("track_height");  // -1: not a track scale

        // Starting at 1.5 tells clamping from refusal: 0.1 is raised to 1.0, whereas a refused
        // call would leave 1.5.
        QTest::newRow("track below 76 px") << Kind::kTrack << 1.5 << 0.1 << 1.0 << 76;
        QTest::newRow("track above 160 px") << Kind::kTrack << 1.0 << 5.0 << 160.0 / 76.0 << 160;
        QTest::newRow("track 1.5 truncates to 114") << Kind::kTrack << 1.0 << 1.5 << 1.5 << 114;
        // 76 * 1.01 is 76.76, and the height drops the fraction to 76. The factor itself stays
        // 1.01, so a changed factor need not change the height.
        QTest::newRow("track 1.01 truncates to 76") << Kind::kTrack << 1.5 << 1.01 << 1.01 << 76;
        // The limits are set in pixels and converted to factors: 8 / 19 is about 0.42 and 128 / 19
        // about 6.74.
        QTest::newRow("key below 8 px") << Kind::kPiano << 1.0 << 0.1 << 8.0 / 19.0 << -1;
        QTest::newRow("key above 128 px") << Kind::kPiano << 1.0 << 10.0 << 128.0 / 19.0 << -1;
        QTest::newRow("key inside") << Kind::kPiano << 1.0 << 3.0 << 3.0 << -1;
        QTest::newRow("base no upper limit") << Kind::kBase << 1.0 << 1e6 << 1e6 << -1;
        QTest::newRow("base no lower limit") << Kind::kBase << 1.0 << 1e-9 << 1e-9 << -1;

        // Refused: the factor before the call stays.
        QTest::newRow("base zero") << Kind::kBase << 2.5 << 0.0 << 2.5 << -1;
        // 2.5 is neither a limit nor the default of 1.0, so a reset to either would show up as a
        // failure.
        QTest::newRow("base negative") << Kind::kBase << 2.5 << -1.0 << 2.5 << -1;
        QTest::newRow("base NaN") << Kind::kBase << 2.5 << kNaN << 2.5 << -1;
        QTest::newRow("base infinity") << Kind::kBase << 2.5 << kInf << 2.5 << -1;
        QTest::newRow("track zero") << Kind::kTrack << 1.5 << 0.0 << 1.5 << 114;
        // Infinity is refused and not clamped: clamping would give 160 / 76 and a height of 160,
        // but the row expects 1.5 and 114.
        QTest::newRow("track infinity") << Kind::kTrack << 1.5 << kInf << 1.5 << 114;
        QTest::newRow("key NaN") << Kind::kPiano << 3.0 << kNaN << 3.0 << -1;
        QTest::newRow("key negative infinity") << Kind::kPiano << 3.0 << -kInf << 3.0 << -1;
    }
    void scaleFactor() {
        QFETCH(Kind, kind);
        QFETCH(double, first);
        QFETCH(double, requested);
        QFETCH(double, expected);
        QFETCH(int, track_height);
        const std::unique_ptr<BaseScale> scale = MakeScale(kind);
        // The spy is attached after construction, so its count covers just the two calls below. A
        // refused factor counts as well: listeners may be told of a change when the factor is the
        // same as before.
        QSignalSpy changed(scale.get(), &BaseScale::ScaleChanged);
        scale->set_scale_factor(first);
        scale->set_scale_factor(requested);
        QCOMPARE(scale->scale_factor(), expected);
        QCOMPARE(changed.count(), 2);
        // The cast is unchecked and holds only because rows with a height of 0 or more use
        // Kind::kTrack.
        if (track_height >= 0) {
            QCOMPARE(static_cast<TrackScaleYAxis*>(scale.get())->TrackHeight(), track_height);
        }
    }

    void unchangedFactorStillAnnounced() {
        TrackScaleYAxis scale(nullptr, 1.0);
        QSignalSpy changed(&scale, &BaseScale::ScaleChanged);
        scale.set_scale_factor(1.0);
        scale.set_scale_factor(0.5);  // clamped to the 1.0 it already has
        QCOMPARE(changed.count(), 2);
    }

    // A constructor has no earlier factor to fall back on, so 0.0 and NaN end at 1.0. A finite
    // positive value is clamped as in the setter: 0.2 becomes 8 / 19.
    void constructionClampsAndRefuses() {
        QCOMPARE(TrackScaleYAxis(nullptr, 5.0).scale_factor(), 160.0 / 76.0);
        QCOMPARE(PianoScaleYAxis(nullptr, 0.0).scale_factor(), 1.0);
        QCOMPARE(PianoScaleYAxis(nullptr, 0.2).scale_factor(), 8.0 / 19.0);
        QCOMPARE(BaseScale(nullptr, 0.05, kNaN).scale_factor(), 1.0);
        QCOMPARE(BaseScale(nullptr, 0.05, 3.0).unit_size(), 0.05);
    }

    // A row's top is tracks_top + row * height, for example 98 + 1 * 76 = 174. The way back
    // divides and truncates toward zero: 173.9 gives 75.9 / 76, which is row 0.
    void trackRows_data() {
        QTest::addColumn<float>("tracks_top");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("row_y");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("row_at_y");

        QTest::newRow("first row top") << 0.0f << 1.0 << 0 << 0.0 << 0.0 << 0;
        QTest::newRow("third row, inside") << 0.0f << 1.0 << 2 << 152.0 << 200.0 << 2;
        QTest::newRow("below a lane band") << 98.0f << 1.0 << 1 << 174.0 << 173.9 << 0;
        // (97 - 98) / 76 is about -0.01 and truncates to 0, not -1. Index 0 therefore does not
        // prove that y lies on the first row; it also covers the stretch of almost one row above
        // it.
        QTest::newRow("just above the first row") << 98.0f << 1.0 << 0 << 98.0 << 97.0 << 0;
        QTest::newRow("a full row above") << 98.0f << 1.0 << -1 << 22.0 << 21.0 << -1;
        // The rows are spaced by the whole-pixel height: 34 + 3 * 114 = 376.
        QTest::newRow("truncated height 114") << 34.0f << 1.5 << 3 << 376.0 << 375.9 << 2;
        QTest::newRow("fractional top") << 10.5f << 1.0 << 2 << 162.5 << 162.5 << 2;
    }
    void trackRows() {
        QFETCH(float, tracks_top);
        QFETCH(double, factor);
        QFETCH(int, row);
        QFETCH(double, row_y);
        QFETCH(double, y);
        QFETCH(int, row_at_y);
        TrackScaleYAxis scale(nullptr, factor);
        // Moving the top emits TrackHeightChanged although the height stays the same, so listeners
        // must not take the signal as proof of a new height.
        QSignalSpy height_changed(&scale, &TrackScaleYAxis::TrackHeightChanged);
        scale.SetTracksTop(tracks_top);
        QCOMPARE(height_changed.count(), 1);
        QCOMPARE(scale.tracks_top(), tracks_top);
        QCOMPARE(scale.IndexToY(row), row_y);
        // The overloads taking a height must agree with the short forms when given the current
        // TrackHeight().
        QCOMPARE(scale.IndexToY(row, scale.TrackHeight()), row_y);
        QCOMPARE(scale.YToIndex(y), row_at_y);
        QCOMPARE(scale.YToIndex(y, scale.TrackHeight()), row_at_y);
    }

    void trackRowsWithGivenHeight() {
        TrackScaleYAxis scale(nullptr, 1.0);
        scale.SetTracksTop(20.0f);
        QCOMPARE(scale.IndexToY(3, 100), 320.0);
        QCOMPARE(scale.YToIndex(319.0, 100), 2);
        // A height of 0 is no row at all: no division by zero.
        QCOMPARE(scale.YToIndex(500.0, 0), 0);
        // Far outside int: saturated, not undefined.
        QCOMPARE(scale.YToIndex(1e300, 1), std::numeric_limits<int>::max());
    }

    // Pitch 128 lies at y 0 and y grows downward by 19 for each pitch: (128 - 60) * 19 = 1292.
    // Nothing is limited to the range of keys, so pitch -1 maps to 129 * 19 = 2451 and back.
    void pitches_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("y");

        QTest::newRow("top at factor 1") << 1.0 << 128.0 << 0.0;
        QTest::newRow("top at factor 3") << 3.0 << 128.0 << 0.0;
        QTest::newRow("middle C") << 1.0 << 60.0 << 1292.0;
        // The rows stay where they are at every factor: the view scales them.
        QTest::newRow("middle C at factor 2") << 2.0 << 60.0 << 1292.0;
        QTest::newRow("fractional pitch") << 1.0 << 57.5 << 1339.5;
        QTest::newRow("below pitch 0") << 1.0 << -1.0 << 2451.0;
    }
    // The factor enters KeyHeight() and the pixel conversions but not PitchToY() or YToPitch().
    // Applying it in both places would scale a key twice.
    void pitches() {
        QFETCH(double, factor);
        QFETCH(double, pitch);
        QFETCH(double, y);
        PianoScaleYAxis scale(nullptr, factor);
        // Unlike the track height, the key height keeps its fraction.
        QCOMPARE(scale.KeyHeight(), 19.0 * factor);
        QCOMPARE(scale.PitchToY(pitch), y);
        QCOMPARE(scale.YToPitch(y), pitch);
        // Not rounded: half a row below pitch 60 is 59.5.
        QCOMPARE(scale.YToPitch(scale.PitchToY(60.0) + PianoScaleYAxis::kUnitSize / 2), 59.5);
        // A key's height on screen is a row in the scene.
        QCOMPARE(scale.PixelsToSceneY(scale.KeyHeight()), PianoScaleYAxis::kUnitSize);
        QCOMPARE(scale.SceneYToPixels(PianoScaleYAxis::kUnitSize), scale.KeyHeight());
    }
};

QTEST_MAIN(TestTimelineScales)
#include "test_timeline_scales.moc"
