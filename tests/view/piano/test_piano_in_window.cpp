// The piano roll in the real editor window, offscreen, over the real works
// centre, the settings in the test's folder, the fake rendering provider and
// the engine on the null device. Edits that change no view size leave the
// keys and the notes where they were, as they were when the work opened: a
// tempo typed into the toolbar, a time signature and a key chosen there, a
// lyric typed, a note moved, and the undo of each. The notes of another
// pattern, drawn faintly behind the open one's, come with a pattern pasted in
// the track view and go with its undo. Tab reaches the piano roll and the
// track view, which show the focus it gives them.
#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUndoView>

#include <algorithm>
#include <cmath>
#include <memory>

#include "models/audio/AudioControl.h"
#include "models/support/FakeRenderingProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/create/CreateMainWindow.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewPlace.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/UndoWidget.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;
using test::kViewWaitMs;

namespace {

// The window as a maximised one on a full HD screen.
const QSize kWindowSize(1920, 1080);
// Where the copy of the pattern is pasted: four bars on, after the
// original, in the piano roll's sight.
constexpr int kPasteTick = 7680;
// How long each pattern of the work is.
constexpr int kPatternTicks = 3840;
// The pixel row compared with a note bar's middle row: above the bar, in
// the same key row.
constexpr int kAboveBar = 3;
// The frame a canvas with the keyboard's focus draws round its viewport.
const QColor kFocusFrameColour(0x4D, 0xAD, 0xDA);

}  // namespace

class TestPianoInWindow : public test::ViewTestCase {
    Q_OBJECT

    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    std::unique_ptr<test::FixtureWork> fixture_;
    std::shared_ptr<Work> work_;
    QPointer<CreateMainWindow> window_;

    PianoArea* Piano() const { return qobject_cast<PianoArea*>(window_->GetPianoDock()->widget()); }
    PianoWidget* PianoView() const { return Piano()->GetPianoWidget(); }
    PianoState* State() const { return Piano()->GetState(); }
    TrackArea* Tracks() const { return qobject_cast<TrackArea*>(window_->centralWidget()); }
    QUndoStack* Stack() const {
        auto* history = qobject_cast<UndoWidget*>(window_->findChild<QDockWidget*>("dock_undo_list")->widget());
        return history->GetUndoView()->stack();
    }
    std::shared_ptr<SingTrack> FirstTrack() const {
        return std::dynamic_pointer_cast<SingTrack>(work_->GetTracks().first());
    }
    std::shared_ptr<SingPattern> FirstPattern() const {
        return std::dynamic_pointer_cast<SingPattern>(FirstTrack()->GetPatterns().first());
    }
    SingNoteItem* NoteItem(int index) const { return State()->SortedNoteItems().at(index); }

    // The window shown at full HD and the work opened into it, as the user
    // opens one: the piano roll shows the first pattern. Each pattern (one
    // per start tick) holds three notes.
    void Build(const QList<int>& starts) {
        QVERIFY(test::LogInForEditor(false));
        window_ = test::BuildEditorWindow();
        QVERIFY(test::ShowAtSize(window_, kWindowSize));
        Reactivate();
        auto blank = test::MakeBlankWork();
        QList<QPair<int, int>> extents;
        for (int start : starts) {
            extents.append({start, kPatternTicks});
        }
        auto track = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), extents);
        for (const std::shared_ptr<Pattern>& made : track->GetPatterns()) {
            auto pattern = std::dynamic_pointer_cast<SingPattern>(made);
            pattern->AddNote(test::MakeLaNote(0, 960, 60, QStringLiteral("啦")));
            pattern->AddNote(test::MakeLaNote(960, 960, 64, QStringLiteral("啦")));
            pattern->AddNote(test::MakeLaNote(1920, 960, 67, QStringLiteral("啦")));
        }
        test::OpenedWorkSettles settles;
        work_ = fixture_->Open(blank);
        QVERIFY2(work_, qPrintable(fixture_->Error()));
        QVERIFY(settles.Wait(kViewWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(State()->GetPattern(), FirstPattern(), kViewWaitMs);
        QCOMPARE(State()->NoteItemCount(), 3);
    }

    // A click on `pattern` in the track view opens it in the piano roll.
    void OpenInPiano(const std::shared_ptr<Pattern>& pattern) {
        ClickItem(Tracks()->GetTrackWidget(), Tracks()->GetState()->GetPatternItem(pattern));
        QTRY_COMPARE_WITH_TIMEOUT(std::static_pointer_cast<Pattern>(State()->GetPattern()), pattern, kViewWaitMs);
    }

    // The offscreen platform leaves no window active after a menu closes;
    // a desktop keeps the editor active.
    void Reactivate() {
        QApplication::setActiveWindow(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_, kViewWaitMs));
    }

    // The note bar of `item` in the piano roll's viewport.
    QRect NoteOnScreen(const SingNoteItem* item) const {
        return PianoView()->mapFromScene(item->mapToScene(item->BodyRect())).boundingRect();
    }

    // What the user sees of the piano roll: the key height, the scroll
    // bars, and where each note bar stands but `skip`.
    QString Place(int skip = -1) const {
        PianoWidget* view = PianoView();
        QString place = QStringLiteral("keys of %1 px, scrolled to %2, %3; notes")
                            .arg(view->GetYAxis()->KeyHeight(), 0, 'f', 3)
                            .arg(view->horizontalScrollBar()->value())
                            .arg(view->verticalScrollBar()->value());
        const QList<SingNoteItem*> items = State()->SortedNoteItems();
        for (int i = 0; i < items.size(); ++i) {
            const QRect bar = NoteOnScreen(items.at(i));
            place += i == skip ? QStringLiteral(" (moved)")
                               : QStringLiteral(" %1,%2 %3x%4").arg(bar.x()).arg(bar.y()).arg(bar.width()).arg(
                                     bar.height());
        }
        return place;
    }

    // Replaces the toolbar's tempo with `typed` and presses Return.
    void TypeTempo(const QString& typed) {
        auto* field = window_->findChild<QLineEdit*>(QStringLiteral("bpm_edit"));
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Clicks the toolbar's field `name` and chooses `entry` from its menu.
    void ChooseFromToolbar(const char* name, const QString& entry) {
        auto* field = window_->findChild<QWidget*>(QLatin1String(name));
        QVERIFY(field);
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(entry), kViewWaitMs, "QMenu");
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(answer.WaitAnswered());
        Reactivate();
    }

    // Ctrl+Z where the keyboard is: one step back, once a pass the edit
    // asked for has read the model.
    void UndoByKey() {
        QTRY_VERIFY_WITH_TIMEOUT(AudioControl::GetInstance()->IsPassFinished(), kViewWaitMs);
        const int index = Stack()->index();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window_.data(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(Stack()->index(), index - 1, kViewWaitMs);
    }

    // A left click in the middle of a scene item, as the user makes it.
    static void ClickItem(QGraphicsView* view, const QGraphicsItem* item) {
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        QVERIFY2(view->viewport()->rect().contains(at), "the item is out of sight");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // Of the columns of `other`'s note bars in the piano roll, how many are
    // drawn: their middle pixel row differs from the row just above the
    // bar, in the same key row (the grid, the shading and the key row's
    // colour are the same in both). The look is the behaviour here.
    QPair<int, int> BarColumnsDrawn(const SingPattern& other) const {
        PianoWidget* view = PianoView();
        const QImage image = view->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const ScaledXAxis* x = view->GetScaledXAxis();
        const PianoScaleYAxis* y = view->GetYAxis();
        int drawn = 0;
        int columns = 0;
        for (const std::shared_ptr<Note>& note : other.GetNotes()) {
            const int start = other.GetRealPos() + note->GetStart();
            const double middle = y->PitchToY(note->GetKey() + 0.5);
            const QPoint left = view->mapFromScene(QPointF(x->TickToSceneX(start), middle));
            const QPoint right = view->mapFromScene(QPointF(x->TickToSceneX(start + note->GetWidth()), middle));
            if (!view->viewport()->rect().contains(left) || !view->viewport()->rect().contains(right)) {
                return {-1, -1};
            }
            for (int px = left.x() + 2; px < right.x() - 2; ++px) {
                ++columns;
                const int at = static_cast<int>(px * ratio);
                if (image.pixel(at, static_cast<int>(left.y() * ratio)) !=
                    image.pixel(at, static_cast<int>((left.y() - kAboveBar) * ratio))) {
                    ++drawn;
                }
            }
        }
        return {drawn, columns};
    }

protected:
    // The widget the Tab key leaves for `view`: the one before it in the
    // window's focus chain that Tab stops at (shown, enabled, taking Tab
    // focus, not inside the view).
    static QWidget* TabNeighbourBefore(QWidget* view) {
        for (QWidget* w = view->previousInFocusChain(); w && w != view; w = w->previousInFocusChain()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !view->isAncestorOf(w) &&
                w->window() == view->window()) {
                return w;
            }
        }
        return nullptr;
    }

    // The middle of the viewport's top edge, as drawn.
    static QColor TopEdge(QGraphicsView* view) {
        const QImage shot = view->viewport()->grab().toImage();
        return shot.pixelColor(shot.width() / 2, 0);
    }

    void tidyUp() override {
        AudioControl::GetInstance()->Pause();
        delete window_.data();
        work_.reset();
        fixture_.reset();
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_)}));
        QVERIFY(rendering_);
    }

    void init() { fixture_ = std::make_unique<test::FixtureWork>(); }

    // A pattern opened for the first time (no range remembered yet) in a
    // piano roll too short for two octaves of full keys; then each edit,
    // and its undo with Ctrl+Z: the keys keep their height, the view its
    // scroll, the notes their places (the moved note one key up while
    // moved). The open already showed the keys by the rule of every resize.
    void editsLeaveTheViewAlone_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("tempo typed") << "tempo";
        QTest::newRow("time signature chosen") << "signature";
        QTest::newRow("key chosen") << "key";
        QTest::newRow("lyric typed") << "lyric";
        QTest::newRow("note moved") << "move";
    }
    void editsLeaveTheViewAlone() {
        QFETCH(QString, edit);
        Build({0, kPatternTicks * 2});
        if (QTest::currentTestFailed()) {
            return;
        }
        // The second pattern, opened for the first time.
        const std::shared_ptr<SingPattern> opened =
            std::dynamic_pointer_cast<SingPattern>(FirstTrack()->GetPatterns().last());
        OpenInPiano(opened);
        PianoWidget* view = PianoView();
        const int height = view->viewport()->height();
        QVERIFY2(height < PianoWidget::kKeysInSight * PianoScaleYAxis::kUnitSize,
                 qPrintable(QStringLiteral("a piano roll %1 px high").arg(height)));
        constexpr int kMoved = 1;
        const QString before = Place();
        const QString before_but_moved = Place(kMoved);
        const int steps = Stack()->count();
        int moved = -1;
        if (edit == "tempo") {
            TypeTempo(QStringLiteral("100"));
            QCOMPARE(work_->GetTempo(0)->GetBpm(), 100.0f);
        } else if (edit == "signature") {
            ChooseFromToolbar("beat_edit", QStringLiteral("3/4"));
            QCOMPARE(work_->GetBeat(0)->GetNumerator(), 3);
        } else if (edit == "key") {
            ChooseFromToolbar("tone_edit", QStringLiteral("G大调"));
            QCOMPARE(work_->GetTone(0)->GetKey(), QStringLiteral("G大调"));
        } else if (edit == "lyric") {
            // Right of the lyric, on the note's bar.
            const QRect bar = NoteOnScreen(NoteItem(1));
            test::DoubleClick(view->viewport(), QPoint(bar.left() + bar.width() * 3 / 4, bar.center().y()));
            QVERIFY(EditWordManager::GetInstance()->IsEditMode());
            test::TypeText(EditWordManager::GetInstance()->Editor(), QStringLiteral("你"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!EditWordManager::GetInstance()->IsEditMode(), kViewWaitMs);
            QCOMPARE(opened->GetNote(1)->GetLyric(), QStringLiteral("你"));
        } else {
            moved = kMoved;
            const QRect was = NoteOnScreen(NoteItem(moved));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, was.center());
            QVERIFY(NoteItem(moved)->isSelected());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QCOMPARE(NoteItem(moved)->GetNote()->GetKey(), 65);
            const QRect now = NoteOnScreen(NoteItem(moved));
            QCOMPARE(now.x(), was.x());
            QVERIFY2(std::abs(was.y() - now.y() - view->GetYAxis()->KeyHeight()) <= 1.0,
                     qPrintable(QStringLiteral("from %1 to %2").arg(was.y()).arg(now.y())));
        }
        QCOMPARE(Stack()->count(), steps + 1);
        QCOMPARE(Place(moved), moved < 0 ? before : before_but_moved);
        UndoByKey();
        QCOMPARE(Place(), before);
        // One rule at an open and at every resize: two octaves in sight.
        QCOMPARE(view->GetYAxis()->KeyHeight(),
                 std::max(PianoScaleYAxis::kMinKeyHeight, double(height) / PianoWidget::kKeysInSight));
    }

    // Both canvases are on the Tab key's road: Tab from the control before
    // each gives it the focus, and it draws a frame round its viewport then
    // (the look is what is tested: the frame's blue at the top edge), gone
    // once Tab has moved on. A click's focus draws no frame.
    void tabShowsTheFocusOnTheCanvases_data() {
        QTest::addColumn<bool>("piano");
        QTest::newRow("track view") << false;
        QTest::newRow("piano roll") << true;
    }
    void tabShowsTheFocusOnTheCanvases() {
        QFETCH(bool, piano);
        Build({0});
        if (QTest::currentTestFailed()) {
            return;
        }
        QGraphicsView* view = piano ? static_cast<QGraphicsView*>(PianoView()) : Tracks()->GetTrackWidget();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().bottomRight() - QPoint(40, 40));
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), kViewWaitMs);
        QVERIFY(TopEdge(view) != kFocusFrameColour);

        QWidget* neighbour = TabNeighbourBefore(view);
        QVERIFY(neighbour);
        neighbour->setFocus(Qt::TabFocusReason);
        QVERIFY(neighbour->hasFocus());
        QTest::keyClick(neighbour, Qt::Key_Tab);
        QVERIFY2(view->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
        QTRY_COMPARE_WITH_TIMEOUT(TopEdge(view), kFocusFrameColour, kViewWaitMs);

        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(!view->hasFocus());
        QTRY_VERIFY_WITH_TIMEOUT(TopEdge(view) != kFocusFrameColour, kViewWaitMs);
    }

    // A pattern pasted in the track view (Ctrl+C, a click on the ruler,
    // Ctrl+V) shows its notes faintly behind the open pattern's in the piano
    // roll, and its undo (Ctrl+Z) takes them away again, whether or not the
    // piano roll was scrolled in between.
    void pastedPatternComesAndGoes_data() {
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("seen at once") << false;
        QTest::newRow("seen after a scroll") << true;
    }
    void pastedPatternComesAndGoes() {
        QFETCH(bool, scrolled);
        Build({0});
        if (QTest::currentTestFailed()) {
            return;
        }
        TrackWidget* tracks = Tracks()->GetTrackWidget();
        const QList<BasePatternItem*> items = Tracks()->GetState()->GetPatternItems();
        QCOMPARE(items.size(), 1);
        ClickItem(tracks, items.first());
        QVERIFY(items.first()->isSelected());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        QWidget* ruler = tracks->GetTimeScaleWidget();
        const int ruler_x = tracks->mapFromScene(QPointF(tracks->GetScaledXAxis()->TickToSceneX(kPasteTick), 0)).x();
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(ruler_x, ruler->height() / 2));
        QVERIFY(std::abs(AudioControl::GetInstance()->play_pos_tick() - kPasteTick) <= 2 * test::TicksPerPixel(tracks));
        const std::shared_ptr<SingPattern> original = FirstPattern();
        const int steps = Stack()->count();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Stack()->count(), steps + 1);
        QCOMPARE(FirstTrack()->GetPatterns().size(), 2);
        std::shared_ptr<SingPattern> pasted;
        for (const std::shared_ptr<Pattern>& pattern : FirstTrack()->GetPatterns()) {
            if (pattern != original) {
                pasted = std::dynamic_pointer_cast<SingPattern>(pattern);
            }
        }
        QVERIFY(pasted);
        QCOMPARE(pasted->GetNoteCount(), 3);
        // The original open in the piano roll, the copy beside it.
        OpenInPiano(original);
        PianoWidget* view = PianoView();
        if (scrolled) {
            const QPoint centre = view->viewport()->rect().center();
            QVERIFY(test::Wheel(view->viewport(), centre, QPoint(0, -120)));
            QVERIFY(test::Wheel(view->viewport(), centre, QPoint(0, 120)));
        }
        QPair<int, int> drawn;
        QTRY_VERIFY_WITH_TIMEOUT((drawn = BarColumnsDrawn(*pasted)).second > 0 && drawn.first == drawn.second,
                                 kViewWaitMs);

        UndoByKey();
        QCOMPARE(FirstTrack()->GetPatterns().size(), 1);
        QCOMPARE(Tracks()->GetState()->GetPatternItems().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT((drawn = BarColumnsDrawn(*pasted)).second > 0 && drawn.first == 0, kViewWaitMs);
    }
};

QTEST_MAIN(TestPianoInWindow)
#include "test_piano_in_window.moc"
