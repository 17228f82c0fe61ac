// The piano roll keeps its place when its size changes: the pitch at the
// view's vertical centre and the time at its left edge stay, the notes that
// were in view stay in view, and the keys shrink (and grow back) to keep two
// octaves in sight. The view is a shown top-level window resized as a window
// manager resizes it (a dock opened or closed, a maximise).
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/piano/PianoRollWidget.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/support/PianoTestBase.h"
#include "view/support/ViewPlace.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kStartSize(900, 600);
// The place the user scrolled to before the sizes change (song ticks,
// pitch at the vertical centre).
constexpr int kLeftTick = 4800;
constexpr double kCentrePitch = 71.5;
// Keys that stay in sight whatever the height.
constexpr int kKeysInSight = 24;
constexpr int kPatternStart = 1920;

}  // namespace

class TestPianoPlace : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;

    PianoScaleYAxis* YAxis() const { return view->GetYAxis(); }

    QList<int> NotesInView() const { return test::KeysOfNotesInView(view, *pattern); }

    // Resizes the window as a window manager does and waits for the view
    // to take the size.
    bool ResizeTo(QSize size) {
        view->resize(size);
        return QTest::qWaitFor([&] { return view->size() == size; }, test::kViewWaitMs);
    }

    // The key height that keeps two octaves in sight at the view's height,
    // at most `wanted`, at least the least key height.
    double KeyHeightFor(double wanted) const {
        const double fit = view->viewport()->height() / static_cast<double>(kKeysInSight);
        return std::max(PianoScaleYAxis::kMinKeyHeight, std::min(wanted, fit));
    }

    // The place is where it was: the same tick at the left edge (within a
    // pixel) and the same pitch at the centre (within a pixel).
    void VerifyPlace(const QString& when) {
        const QString miss = test::PianoPlaceMiss(view, kLeftTick, kCentrePitch);
        QVERIFY2(miss.isEmpty(), qPrintable(when + QStringLiteral(": ") + miss));
    }

protected:
    void tidyUp() override {
        ClosePianoRig();
        pattern.reset();
    }

private slots:
    void init() {
        auto blank = test::MakeBlankWork(96000);
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{kPatternStart, 60000}});
        auto sing = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        // Three notes around the centre, just right of the left edge; one
        // low note far below and one far to the right, out of view.
        const int at = kLeftTick - kPatternStart;
        sing->AddNote(test::MakeLaNote(at + 240, 480, 70, QStringLiteral("啦")));
        sing->AddNote(test::MakeLaNote(at + 960, 480, 72, QStringLiteral("啦")));
        sing->AddNote(test::MakeLaNote(at + 1680, 480, 73, QStringLiteral("啦")));
        sing->AddNote(test::MakeLaNote(at + 240, 480, 30, QStringLiteral("啦")));
        sing->AddNote(test::MakeLaNote(at + 50000, 480, 72, QStringLiteral("啦")));
        OpenPianoRig(blank, kStartSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        state->SwitchPattern(track, pattern);
        // The user's place.
        view->ScrollTickToViewX(kLeftTick, 0);
        view->AlignPitchToY(kCentrePitch, view->viewport()->height() / 2.0);
        QCOMPARE(YAxis()->KeyHeight(), PianoScaleYAxis::kUnitSize);
        VerifyPlace(QStringLiteral("before"));
        QCOMPARE(NotesInView(), (QList<int>{70, 72, 73}));
    }

    // Every size in turn; after each the place is kept, and at the last the
    // same notes are in view and the keys are as tall as the user had them
    // or as two octaves allow.
    void keepsItsPlaceAcrossSizes_data() {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("smaller") << QList<QSize>{{700, 450}};
        QTest::newRow("larger") << QList<QSize>{{1300, 900}};
        QTest::newRow("narrower only") << QList<QSize>{{600, 600}};
        QTest::newRow("below two octaves") << QList<QSize>{{900, 250}};
        QTest::newRow("below two octaves and back") << QList<QSize>{{900, 250}, {900, 600}};
        QTest::newRow("squeezed shut and back") << QList<QSize>{{900, 40}, {900, 600}};
        QTest::newRow("maximised and back") << QList<QSize>{{1920, 1040}, {900, 600}};
        QTest::newRow("maximised from small") << QList<QSize>{{900, 300}, {1920, 1040}};
        QTest::newRow("maximised from small and back")
            << QList<QSize>{{900, 300}, {1920, 1040}, {900, 300}, {900, 600}};
    }

    void keepsItsPlaceAcrossSizes() {
        QFETCH(QList<QSize>, sizes);
        for (const QSize& size : sizes) {
            QVERIFY(ResizeTo(size));
            const QString when = QStringLiteral("at %1 x %2").arg(size.width()).arg(size.height());
            VerifyPlace(when);
            QVERIFY2(std::abs(YAxis()->KeyHeight() - KeyHeightFor(PianoScaleYAxis::kUnitSize)) < 1e-6,
                     qPrintable(QStringLiteral("%1: keys of %2 px").arg(when).arg(YAxis()->KeyHeight())));
        }
        QCOMPARE(NotesInView(), (QList<int>{70, 72, 73}));
        // The keyboard shows the same keys beside the rows.
        QCOMPARE(view->GetKeyboard()->y(), view->viewport()->y() - view->verticalScrollBar()->value());
        // What the pattern remembers is what is shown.
        const SingPattern::ViewRange range = pattern->GetViewRange();
        QVERIFY(range.IsValid());
        QVERIFY(std::abs(range.start_tick - kLeftTick) <= test::TicksPerPixel(view) + 1.0);
        QVERIFY(std::abs((range.low_pitch + range.high_pitch) / 2.0 - kCentrePitch) < 1.0);
    }

    // Keys the user zoomed so large that fewer than two octaves show stay
    // that large when the size changes; the centre stays.
    void aCloserZoomOfTheUserOutlivesSizes() {
        const QPoint centre = view->viewport()->rect().center();
        for (int i = 0; i < 8; ++i) {
            test::Wheel(view->viewport(), centre, QPoint(0, 120), Qt::ControlModifier | Qt::ShiftModifier);
        }
        const double zoomed = YAxis()->KeyHeight();
        QVERIFY2(zoomed * kKeysInSight > view->viewport()->height(), qPrintable(QString::number(zoomed)));
        view->AlignPitchToY(kCentrePitch, view->viewport()->height() / 2.0);
        for (const QSize& size : {QSize(900, 450), QSize(600, 600), QSize(1300, 900)}) {
            QVERIFY(ResizeTo(size));
            VerifyPlace(QStringLiteral("at %1 x %2").arg(size.width()).arg(size.height()));
            QCOMPARE(YAxis()->KeyHeight(), zoomed);
        }
    }

    // A resize of the same size (the view laid out again, as on a change of
    // the song) leaves keys and place as they are.
    void aLayoutOfTheSameSizeChangesNothing() {
        QVERIFY(ResizeTo(QSize(900, 250)));
        const double keys = YAxis()->KeyHeight();
        const int hor = view->horizontalScrollBar()->value();
        const int ver = view->verticalScrollBar()->value();
        view->ForceResize();
        QCOMPARE(YAxis()->KeyHeight(), keys);
        QCOMPARE(view->horizontalScrollBar()->value(), hor);
        QCOMPARE(view->verticalScrollBar()->value(), ver);
    }
};

QTEST_MAIN(TestPianoPlace)
#include "test_piano_place.moc"
