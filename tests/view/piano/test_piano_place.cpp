// The piano roll keeps its place when its size changes: the pitch at the
// view's vertical centre and the time at its left edge stay, the notes that
// were in view stay in view, and the keys shrink (and grow back) to keep two
// octaves in sight. At the editor's short roll heights, where every change of
// height changes the key height, the notes stand on their keys' rows and
// take clicks there, and the change touches nothing in the scene. The view
// is a shown top-level window resized as a window manager resizes it (a dock
// opened or closed, a maximise).
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoRollWidget.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/piano/TextEditItem.h"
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
// What two mappings of one place may differ by, in pixels.
constexpr double kSlack = 0.01;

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

    // The row of `key` on the keyboard beside the view, in viewport
    // coordinates.
    QRectF KeyRow(int key) const {
        PianoRollWidget* keys = view->GetKeyboard();
        const QRectF row = keys->BlackKeyRect(key);  // a black key spans its row
        const QPointF top = view->viewport()->mapFrom(view, keys->mapTo(view, row.topLeft()));
        return QRectF(top, row.size());
    }

    // A scene rectangle as the view shows it, in viewport coordinates.
    QRectF Shown(const QGraphicsItem* item, const QRectF& rect) const {
        return view->viewportTransform().mapRect(item->mapRectToScene(rect));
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

    // Between the editor's roll heights (524 and 390 px, and shorter still)
    // every change of height shrinks or grows the keys: 390 px leave too
    // little room for two octaves of 19-pixel keys. At each height, every
    // note in view stands on its key's row of the keyboard and at its time
    // on the ruler, its lyric box keeps its 22 pixels on the row's middle,
    // and a click on the row at the note's time selects that note alone.
    void editorHeightsKeepNotesOnTheirRows_data() {
        QTest::addColumn<QList<int>>("heights");  // of the view, in turn
        QTest::newRow("shorter") << QList<int>{524, 390};
        QTest::newRow("taller") << QList<int>{390, 524};
        QTest::newRow("to the least keys and back") << QList<int>{524, 180, 390};
    }
    void editorHeightsKeepNotesOnTheirRows() {
        QFETCH(QList<int>, heights);
        const ScaledXAxis* time = view->GetScaledXAxis();
        double keys_before = 0.0;
        for (const int height : heights) {
            QVERIFY(ResizeTo(QSize(kStartSize.width(), height)));
            const QString when = QStringLiteral("at %1 px").arg(height);
            const double keys = YAxis()->KeyHeight();
            QVERIFY2(std::abs(keys - KeyHeightFor(PianoScaleYAxis::kUnitSize)) < 1e-6 && keys != keys_before,
                     qPrintable(QStringLiteral("%1: keys of %2 px").arg(when).arg(keys)));
            keys_before = keys;
            VerifyPlace(when);
            QCOMPARE(NotesInView(), (QList<int>{70, 72, 73}));
            for (const std::shared_ptr<Note>& note : pattern->GetNotes()) {
                const int key = note->GetKey();
                if (key == 30 || note->GetStart() > 10000) {
                    continue;  // out of view
                }
                SingNoteItem* item = state->NoteItem(note);
                const QRectF body = Shown(item, item->BodyRect());
                const QRectF row = KeyRow(key);
                const QString which = QStringLiteral("%1, key %2: note at %3 + %4, row at %5 + %6")
                                          .arg(when)
                                          .arg(key)
                                          .arg(body.top())
                                          .arg(body.height())
                                          .arg(row.top())
                                          .arg(row.height());
                QVERIFY2(std::abs(body.top() - row.top()) < kSlack && std::abs(body.height() - keys) < kSlack &&
                             std::abs(row.height() - keys) < kSlack,
                         qPrintable(which));
                QVERIFY2(std::abs(body.left() - time->TickToViewXF(kPatternStart + note->GetStart())) < kSlack,
                         qPrintable(which));
                const TextEditItem* lyric = item->LyricText();
                QVERIFY2(lyric && lyric->isVisible(), qPrintable(which));
                const QRectF box = Shown(lyric, lyric->shape().boundingRect());
                QVERIFY2(std::abs(box.height() - TextEditItem::kEditorHeight) < kSlack &&
                             std::abs(box.center().y() - row.center().y()) < kSlack,
                         qPrintable(QStringLiteral("%1: lyric box at %2 + %3").arg(which).arg(box.top()).arg(box.height())));

                view->scene()->clearSelection();
                const QPoint click(static_cast<int>(body.center().x()), static_cast<int>(row.center().y()));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click);
                QVERIFY2(item->isSelected() && state->SelectedNoteItems().size() == 1, qPrintable(which));
            }
        }
    }

    // A change of the key height touches nothing in the scene: the first
    // change the scene reports after it is one made here, and every note
    // item keeps its place and its bounds. Only the view's mapping follows
    // the keys.
    void aKeyHeightChangeTouchesNothingInTheScene() {
        QVERIFY(ResizeTo(QSize(kStartSize.width(), 524)));
        QGraphicsScene* scene = view->scene();
        QList<QPointF> places;
        QList<QRectF> bounds;
        for (SingNoteItem* item : state->SortedNoteItems()) {
            places.append(item->pos());
            bounds.append(item->sceneBoundingRect());
        }
        const double keys = YAxis()->KeyHeight();
        const QRectF row = KeyRow(72);
        // What the scene has pending (opening the pattern repainted it) is
        // reported first.
        QSignalSpy changed(scene, &QGraphicsScene::changed);
        QVERIFY(changed.isValid());
        scene->update(QRectF(-9.0, -9.0, 1.0, 1.0));
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), test::kViewWaitMs);
        changed.clear();

        QVERIFY(ResizeTo(QSize(kStartSize.width(), 390)));
        QVERIFY2(YAxis()->KeyHeight() < keys, qPrintable(QString::number(YAxis()->KeyHeight())));
        QVERIFY(KeyRow(72).height() < row.height());
        const QRectF mark(-5.0, -5.0, 1.0, 1.0);
        scene->update(mark);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), test::kViewWaitMs);
        QCOMPARE(changed.first().first().value<QList<QRectF>>(), QList<QRectF>{mark});
        QList<QPointF> places_after;
        QList<QRectF> bounds_after;
        for (SingNoteItem* item : state->SortedNoteItems()) {
            places_after.append(item->pos());
            bounds_after.append(item->sceneBoundingRect());
        }
        QCOMPARE(places_after, places);
        QCOMPARE(bounds_after, bounds);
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
