// The piano roll as the editor window docks it: a shown PianoArea over a
// fixture work, steered through the piano hub, with the real undo stack.
// Pen notes drawn with QTest events on the viewport, the edit-tool palette
// opened with the right button, cursors and drag modes per tool, clicks
// that move the play position, and the hub's six signals.
#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "models/audio/AudioControl.h"
#include "models/module/PianoModuleService.h"
#include "models/module/UndoModuleService.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoToolBar.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/undo/UndoWidget.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

constexpr int kNoteKind = MenuEditObj::kNoteKind;
constexpr int kPitchKind = MenuEditObj::kPitchKind;

PianoModuleService* Hub() {
    return PianoModuleService::GetInstance();
}

// The palette is one object for the whole process, so a tool set in one test is not undone by
// deleting the area.
MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

}  // namespace

// Each test and each data row starts from the work, undo widget and shown area that init() builds.
// The tests speak to the view the way the rest of the editor does, through hub signals and mouse
// events, and then read the result from the model, the scene, the undo stack and the play
// position.
class TestPianoInput : public test::ViewTestCase {
    Q_OBJECT

private:
    std::unique_ptr<test::FixtureWork> fixture;
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> on_grid;   // 1920 .. 3840, one note at its start
    std::shared_ptr<SingPattern> off_grid;  // 9610 .. 11530
    // Both widgets are created in init() without a parent, so this class owns them and tidyUp()
    // has to delete them.
    UndoWidget* undo = nullptr;
    PianoArea* area = nullptr;

    PianoState* State() const { return area->GetState(); }
    PianoWidget* View() const { return area->GetPianoWidget(); }
    QWidget* Viewport() const { return View()->viewport(); }
    QUndoStack* Stack() const { return undo->GetPresenter()->GetUndoStack(); }
    // The whole project as bytes. Comparing two results catches a change to anything the project
    // file records, not just to the notes a test looks at.
    QByteArray Bytes() const { return ProjectFileManager().SerializeProject(work, QStringLiteral("work.vn")); }

    // The viewport point of song tick `tick`, in the middle of key `key`'s row.
    QPoint At(int tick, int key) const {
        // The Y axis takes fractional pitches, so key 62 is aimed at as 62.5. mapFromScene rounds
        // to whole pixels, and at 20 ticks per pixel a tick can shift slightly; a test that
        // depends on the exact tick must check it.
        const QPointF scene(State()->GetXAxis()->TickToSceneX(tick), State()->GetYAxis()->PitchToY(key + 0.5));
        return View()->mapFromScene(scene);
    }

    // Counts in the scene itself and not in the state's bookkeeping, so a temporary item left over
    // from drawing is counted too.
    int NoteItemsInScene() const {
        int count = 0;
        for (QGraphicsItem* item : View()->scene()->items()) {
            count += dynamic_cast<SingNoteItem*>(item) ? 1 : 0;
        }
        return count;
    }

    void UseNoteTool(int tool) {
        // The tool is stored before the signal goes out, so a listener that asks the palette on
        // the signal finds the new one.
        Palette()->SetTool(kNoteKind, tool);
        emit State()->SnPianoToolChanged();
    }

    double SeekTimeOf(int tick) const { return work->TickToTime(tick); }

protected:
    void tidyUp() override {
        // The widgets go first, while the work they show still exists; then the references into
        // the work, and the fixture that opened it last.
        delete area;
        area = nullptr;
        delete undo;
        undo = nullptr;
        on_grid.reset();
        off_grid.reset();
        track.reset();
        work.reset();
        fixture.reset();
    }

private slots:
    void init() {
        // The audio control outlives the tests. Several of them prove that nothing was sought by
        // finding the position still at 0.0, so it has to be put back here.
        AudioControl::GetInstance()->Seek(0.0);

        fixture = std::make_unique<test::FixtureWork>();
        auto blank = test::MakeBlankWork(38400);
        // Pairs of start and length in song ticks. The second start is off the 240-tick grid on
        // purpose: 9610 lies 10 ticks after 9600.
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{1920, 1920}, {9610, 1920}});
        auto first = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        // Note starts count from the pattern's start, so this note covers song ticks 1920 to 2400
        // on key 60.
        auto note = std::make_shared<Note>(0, 480, 60);
        note->SetLyric(QStringLiteral("你"));
        note->SetPronouncing(QStringLiteral("ni"));
        // Added to the bean before the undo widget exists, so the stack is empty when a test
        // begins and its count can be compared from 0.
        first->AddNote(note);
        work = fixture->Open(blank);
        QVERIFY2(work, qPrintable(fixture->Error()));
        // Taken from the work that Open returned, not from `made`, so the tests hold the objects
        // that belong to the opened work.
        track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
        QVERIFY(track);
        on_grid = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().at(0));
        off_grid = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().at(1));
        QVERIFY(on_grid && off_grid);
        // These checks guard the fixture. If one fails, Qt Test does not run the test function, so
        // a broken set-up is not mistaken for a fault of the pen or the palette.
        QCOMPARE(on_grid->GetNoteCount(), 1);
        QCOMPARE(off_grid->GetRealPos(), 9610);

        undo = new UndoWidget();
        undo->InitView();
        undo->InitConnect();
        area = new PianoArea();
        area->InitView();
        area->InitConnect();
        // The area has to be shown at a known size: the points from At() are viewport pixels and
        // mean nothing before the layout is done.
        QVERIFY(test::ShowAtSize(area, QSize(900, 600)));
        QVERIFY(qobject_cast<PianoToolBar*>(area->GetPianoToolBar()));
        QCOMPARE(area->GetPianoToolBar()->height(), PianoToolBar::kHeight);
        // The next line reads the state at once, so the hub's signal has to reach it
        // synchronously.
        emit Hub()->SwitchPattern(track, on_grid);
        QCOMPARE(State()->GetPattern(), on_grid);
        // Ticks 0 to well past the second pattern in view, keys 60 to 66 in
        // the middle.
        area->JumpPatternViewPort(3000, 63.0);
        // All ticks the mouse tests press must be inside the viewport. At 20 ticks per pixel, 0 to
        // 12000 takes 600 of the 900 pixels.
        QVERIFY(At(0, 60).x() >= 0 && At(12000, 60).x() < Viewport()->width());
    }

    // ---- Pen ----

    void penDrawsOneUndoableNote() {
        UseNoteTool(kToolPen);
        const QByteArray before = Bytes();
        QSignalSpy pos(AudioControl::GetInstance(), &AudioControl::PosChanged);

        // 1/8 grid (240 ticks): tick 1000 of the pattern snaps to 960.
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(1920 + 1000, 62));
        SingNoteItem* drawn = State()->GetScene()->DrawingItem();
        QVERIFY(drawn);
        QVERIFY(drawn->isSelected());
        // Relative to the pattern, not to the song: in song ticks the note starts at 2880.
        QCOMPARE(drawn->Start(), 960);
        // A press alone already gives one grid step, so a click without a drag makes a usable
        // note.
        QCOMPARE(drawn->Width(), 240);
        QCOMPARE(drawn->Key(), 62);
        QCOMPARE(on_grid->GetNoteCount(), 1);  // nothing in the model yet
        QTest::mouseMove(Viewport(), At(1920 + 1500, 62));
        // The end snaps as well: 1500 becomes 1440, which leaves a width of 480.
        QCOMPARE(drawn->Width(), 1440 - 960);
        QTest::mouseMove(Viewport(), At(1920 + 400, 62));  // left of the start
        // Dragging back past the start falls back to one grid step; the width must not become zero
        // or negative.
        QCOMPARE(drawn->Width(), 240);
        QTest::mouseMove(Viewport(), At(1920 + 1500, 62));
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(1920 + 1500, 62));

        // From here on `drawn` must not be used, since the temporary item has left the scene. The
        // remaining checks look at the model and at the item made for the new note.
        QCOMPARE(State()->GetScene()->DrawingItem(), nullptr);
        QCOMPARE(Stack()->count(), 1);
        QCOMPARE(Stack()->text(0), QStringLiteral("添加音符"));
        QCOMPARE(on_grid->GetNoteCount(), 2);
        const std::shared_ptr<Note> note = on_grid->GetNote(1);
        QCOMPARE(note->GetStart(), 960);
        QCOMPARE(note->GetWidth(), 480);
        QCOMPARE(note->GetKey(), 62);
        QCOMPARE(note->GetLyric(), QStringLiteral("啦"));
        QCOMPARE(note->GetPronouncing(), QStringLiteral("la"));
        QVERIFY(State()->NoteItem(note) && State()->NoteItem(note)->isSelected());
        QCOMPARE(NoteItemsInScene(), 2);  // the temporary item is gone
        QVERIFY(!pos.isEmpty());
        // The play position goes to the snapped start of the note, song tick 2880, not to the
        // pressed tick 2920 or to where the drag ended.
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), SeekTimeOf(1920 + 960));

        const QByteArray after = Bytes();
        QVERIFY(after != before);
        emit UndoModuleService::GetInstance()->Undo();
        QCOMPARE(on_grid->GetNoteCount(), 1);
        QCOMPARE(NoteItemsInScene(), 1);
        // Equal bytes show that undo takes back everything the command wrote, and the same
        // comparison after redo shows that it is written again identically.
        QCOMPARE(Bytes(), before);
        emit UndoModuleService::GetInstance()->Redo();
        QCOMPARE(Bytes(), after);
        QCOMPARE(NoteItemsInScene(), 2);
    }

    void penNoteNeverStartsBeforeItsPattern() {
        emit Hub()->SwitchPattern(track, off_grid);
        area->JumpPatternViewPort(9610, 63.0);
        UseNoteTool(kToolPen);
        // Tick 9620 lies in the pattern but snaps down to 9600, before it.
        const QPoint press = At(9620, 64);
        // Guards the pixel rounding in At(): one pixel further left would be tick 9600, outside
        // the pattern, and the test would then check something else.
        QCOMPARE(State()->GetXAxis()->SceneXToTick(View()->mapToScene(press).x()), 9620);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, press);

        QCOMPARE(Stack()->count(), 1);
        QCOMPARE(off_grid->GetNoteCount(), 1);
        const std::shared_ptr<Note> note = off_grid->GetNote(0);
        // The snapped tick 9600 would give a start of -10, so it is held at 0. The width stays a
        // full grid step, which means the note's end is off the grid.
        QCOMPARE(note->GetStart(), 0);
        QCOMPARE(note->GetWidth(), 240);
        QCOMPARE(note->GetKey(), 64);
        // The pattern is not moved left to make room for the note.
        QCOMPARE(off_grid->GetRealPos(), 9610);
        // The seek uses the corrected start as well, 9610 and not 9600.
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), SeekTimeOf(9610));
    }

    // While a pass runs a press of the pen draws nothing at all (how a pen
    // note ends when a pass starts mid-gesture: tests/view/gestures).
    void penPressDuringAPassDrawsNothing() {
        UseNoteTool(kToolPen);
        test::StartRenderingPass();
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(1920 + 1000, 62));
        QCOMPARE(Stack()->count(), 0);
        // The one item is the fixture's own note.
        QCOMPARE(NoteItemsInScene(), 1);
        // A pen note normally moves the play position to its start; during a pass that must not
        // happen either.
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), 0.0);
    }

    void patternSwitchedWhileDrawingDropsTheNote() {
        UseNoteTool(kToolPen);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(1920 + 1000, 62));
        QVERIFY(State()->GetScene()->DrawingItem());
        // The switch comes with the button still down, so the scene is cleared under an unfinished
        // note and DrawingItem() has to become null with it.
        emit Hub()->SwitchPattern(track, off_grid);  // clears the scene
        QCOMPARE(State()->GetScene()->DrawingItem(), nullptr);
        // The rest of the gesture still arrives after the switch. It must find no drawing item and
        // must not add the note to either pattern.
        QTest::mouseMove(Viewport(), At(1920 + 1500, 62));
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(1920 + 1500, 62));
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(NoteItemsInScene(), 0);
        QCOMPARE(on_grid->GetNoteCount(), 1);
        QCOMPARE(off_grid->GetNoteCount(), 0);
    }

    void penOutsideThePatternCreatesNothing_data() {
        QTest::addColumn<int>("tick");
        QTest::addColumn<bool>("close_pattern");
        // The pattern covers 1920 to 3840. This drag runs from 1500 to 2100 and so ends inside it:
        // the place of the press decides, not where the drag goes.
        QTest::newRow("left of the pattern") << 1500 << false;
        QTest::newRow("right of the pattern") << 4500 << false;
        QTest::newRow("no pattern open") << 2500 << true;
    }

    void penOutsideThePatternCreatesNothing() {
        QFETCH(int, tick);
        QFETCH(bool, close_pattern);
        if (close_pattern) {
            // A null pattern closes the roll. The work stays open, so its bytes can still be
            // compared.
            emit Hub()->SwitchPattern(nullptr, nullptr);
        }
        UseNoteTool(kToolPen);
        const QByteArray before = Bytes();
        test::Drag(Viewport(), At(tick, 62), At(tick + 600, 62));
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(State()->GetScene()->DrawingItem(), nullptr);
        // Closing the pattern takes the fixture note's item out of the scene, while the note
        // itself stays in the model.
        QCOMPARE(NoteItemsInScene(), close_pattern ? 0 : 1);
        QCOMPARE(Bytes(), before);
        // With the pen a click never moves the play position.
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), 0.0);
    }

    void nearConsonantLine_data() {
        QTest::addColumn<bool>("phoneme_mode");
        QTest::addColumn<double>("dx");  // scene pixels right of the consonant's start
        QTest::addColumn<bool>("near");
        // The rows place the limit somewhere from 3.5 up to 6 pixels. The 6-pixel row is still
        // within the 12-pixel consonant stretch, so it fails by distance alone.
        QTest::newRow("on the line") << true << 1.0 << true;
        QTest::newRow("3.5 px right") << true << 3.5 << true;
        QTest::newRow("6 px right, still on the note") << true << 6.0 << false;
        QTest::newRow("phoneme mode off") << false << 1.0 << false;
    }

    void nearConsonantLine() {
        QFETCH(bool, phoneme_mode);
        QFETCH(double, dx);
        QFETCH(bool, near);
        const std::shared_ptr<Note> note = on_grid->GetNote(0);
        note->SetUserConsonantLen(240);  // 12 pixels at this zoom
        State()->SetPhonemeMode(true);   // places the consonant stretch
        SingNoteItem* item = State()->NoteItem(note);
        // The line is the left edge of the consonant stretch, which begins before the note's own
        // position, as the next check confirms.
        const QPointF line = item->mapToScene(item->ConsonantRect().topLeft());
        QVERIFY(line.x() < item->scenePos().x());
        // The row's mode is set only now. The row with the mode off also needs the stretch placed
        // first, or it would have no line to measure from.
        State()->SetPhonemeMode(phoneme_mode);
        // The event is built by hand and given to the scene directly, because a viewport point
        // holds whole pixels and could not express an offset of 3.5.
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setScenePos(line + QPointF(dx, State()->GetYAxis()->KeyHeight() / 2));
        QCOMPARE(State()->GetScene()->IsNearConsonantLine(&press), near);
    }

    // ---- Tool palette ----

    void rightPressOpensThePaletteAndTheReleaseChooses_data() {
        QTest::addColumn<bool>("pitch_mode");
        // An index into ToolItems(), which is not the tool's number: among the note tools index 3
        // is tool 4, and among the pitch tools index 2 is tool 5.
        QTest::addColumn<int>("slide_to");  // item index
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<bool>("click_moves");
        QTest::newRow("notes: onto the pen") << false << 1 << 1 << "pen" << false;
        QTest::newRow("notes: onto cut") << false << 3 << 4 << "cut" << true;
        QTest::newRow("pitch line: onto the control point") << true << 2 << 5 << "cross" << false;
    }

    void rightPressOpensThePaletteAndTheReleaseChooses() {
        QFETCH(bool, pitch_mode);
        QFETCH(int, slide_to);
        QFETCH(int, tool);
        QFETCH(QString, cursor);
        QFETCH(bool, click_moves);
        State()->SetPitchMode(pitch_mode);
        const int kind = pitch_mode ? kPitchKind : kNoteKind;
        // Created after the mode is set, because setting the mode announces a tool change too. The
        // count of 1 below is then the palette's announcement alone.
        QSignalSpy changed(State(), &PianoState::SnPianoToolChanged);
        const QByteArray before = Bytes();

        const QPoint press = At(1920 + 1000, 64);  // empty space in the pattern
        QTest::mousePress(Viewport(), Qt::RightButton, {}, press);
        QVERIFY(Palette()->isVisible());
        QCOMPARE(Palette()->OpenKind(), kind);
        QWidget* item = Palette()->ToolItems().at(slide_to);
        // The palette item is not in the viewport's coordinates, so its centre goes through global
        // ones. The events still go to the viewport, as they do for a button held down since a
        // press there.
        const QPoint onto = Viewport()->mapFromGlobal(item->mapToGlobal(item->rect().center()));
        QTest::mouseMove(Viewport(), onto);
        QVERIFY(Palette()->IsItemHighlighted(item));
        QTest::mouseRelease(Viewport(), Qt::RightButton, {}, onto);

        QVERIFY(!Palette()->isVisible());
        QCOMPARE(Palette()->GetTool(kind), tool);
        QCOMPARE(changed.count(), 1);
        const QCursor shown = Viewport()->cursor();
        if (cursor == QLatin1String("cross")) {
            QCOMPARE(shown.shape(), Qt::CrossCursor);
        } else {
            const QCursor& expected = View()->ToolCursor(QStringLiteral(":/cursor/cursor_") + cursor);
            QCOMPARE(shown.shape(), Qt::BitmapCursor);
            // Cache keys are equal only for pixmaps that share the same contents, so this proves
            // the cursor is the view's own one. It also needs ToolCursor() to hand out the same
            // pixmap each time instead of loading it anew.
            QCOMPARE(shown.pixmap().cacheKey(), expected.pixmap().cacheKey());
        }
        QCOMPARE(View()->IsClickMovesPlayhead(), click_moves);
        // The gesture only chose a tool.
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(Bytes(), before);
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), 0.0);
    }

    // A right click on a note opens its menu, not the palette.
    void rightPressOnANoteOpensNoPalette() {
        // The middle of the fixture note, which is 480 ticks wide.
        const QPoint on_note = At(1920 + 240, 60);
        QVERIFY(View()->itemAt(on_note));
        // Set up before the click, so that it is ready even if the menu blocks until it is
        // answered.
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(QString()), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, on_note);
        QVERIFY(!Palette()->isVisible());
        // Tool 0 is the pointer. The palette is shared by all tests, so this relies on the tool
        // being back at the pointer when the test begins.
        QCOMPARE(Palette()->GetTool(kNoteKind), 0);
        QVERIFY(menu.WaitAnswered());
        QCOMPARE(menu.ClassName(), QStringLiteral("vynoa::VNMenu"));
        QCOMPARE(Stack()->count(), 0);
    }

    void cursorAndDragModeFollowTheTool_data() {
        QTest::addColumn<bool>("pitch_mode");
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("cursor");  // an image, or "arrow", "cross"
        // True when the view itself does nothing with a drag, false when it draws a selection
        // band. The tool number alone does not settle it: the eraser is 2 in both kinds, with a
        // band for notes and without one for the pitch line.
        QTest::addColumn<bool>("plain_drag");
        QTest::newRow("pointer") << false << 0 << "arrow" << false;
        QTest::newRow("pen") << false << 1 << "pen" << true;
        QTest::newRow("eraser") << false << 2 << "eraser" << false;
        QTest::newRow("cut") << false << 4 << "cut" << false;
        QTest::newRow("pitch pen") << true << 1 << "pen" << true;
        QTest::newRow("pitch eraser") << true << 2 << "eraser" << true;
        QTest::newRow("pitch control point") << true << 5 << "cross" << true;
        QTest::newRow("pitch vibrato") << true << 6 << "arrow" << true;
    }

    void cursorAndDragModeFollowTheTool() {
        QFETCH(bool, pitch_mode);
        QFETCH(int, tool);
        QFETCH(QString, cursor);
        QFETCH(bool, plain_drag);
        // The other kind's tool is the pointer or the pitch pen: neither
        // may decide the note rows.
        Palette()->SetTool(pitch_mode ? kPitchKind : kNoteKind, tool);
        QSignalSpy cleared(State(), &PianoState::SnClearState);
        // Something has to be selected beforehand, or the empty selection checked below would
        // prove nothing.
        State()->NoteItem(on_grid->GetNote(0))->setSelected(true);
        State()->SetPitchMode(pitch_mode);  // announces the tool change

        QCOMPARE(cleared.count(), 1);
        QVERIFY(View()->scene()->selectedItems().isEmpty());
        const QCursor shown = Viewport()->cursor();
        if (cursor == QLatin1String("arrow")) {
            QCOMPARE(shown.shape(), Qt::ArrowCursor);
        } else if (cursor == QLatin1String("cross")) {
            QCOMPARE(shown.shape(), Qt::CrossCursor);
        } else {
            const QCursor& expected = View()->ToolCursor(QStringLiteral(":/cursor/cursor_") + cursor);
            QCOMPARE(shown.shape(), Qt::BitmapCursor);
            QCOMPARE(shown.pixmap().cacheKey(), expected.pixmap().cacheKey());
            QCOMPARE(shown.hotSpot(), QPoint(6, 20));
            // The size in logical pixels, so the check also holds where the image is loaded for a
            // scaled screen.
            QCOMPARE(shown.pixmap().deviceIndependentSize(), QSizeF(24, 24));
        }
        QCOMPARE(View()->dragMode(), plain_drag ? QGraphicsView::NoDrag : QGraphicsView::RubberBandDrag);
        // In every row the two go together: tools that leave the view its selection band also let
        // a click move the play position.
        QCOMPARE(View()->IsClickMovesPlayhead(), !plain_drag);
    }

    // ---- Clicks ----

    void clickOnEmptySpaceSeeksWithThePointerOnly_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("seek_tick");  // -1: no seek
        // 4500 is 18.75 grid steps and snaps down to 18, tick 4320, although 4560 is nearer. The
        // point is beyond the pattern's end, so seeking needs no pattern under the click.
        QTest::newRow("pointer") << int(kToolPointer) << 4320;
        QTest::newRow("pen") << int(kToolPen) << -1;
    }

    void clickOnEmptySpaceSeeksWithThePointerOnly() {
        QFETCH(int, tool);
        QFETCH(int, seek_tick);
        UseNoteTool(tool);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(4500, 62));
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), seek_tick < 0 ? 0.0 : SeekTimeOf(seek_tick));
        QCOMPARE(Stack()->count(), 0);
    }

    // ---- The module ----

    void switchPatternThroughTheHub() {
        // Pixels: the darkened empty view is a look with no state behind it.
        auto mean_lightness = [this] {
            const QImage image = Viewport()->grab().toImage();
            qint64 sum = 0;
            qint64 count = 0;
            // Every third pixel in both directions is enough for a mean and keeps the loop short.
            for (int y = 0; y < image.height(); y += 3) {
                for (int x = 0; x < image.width(); x += 3) {
                    sum += QColor(image.pixel(x, y)).lightness();
                    ++count;
                }
            }
            return double(sum) / double(count);
        };
        QCOMPARE(State()->NoteItemCount(), 1);
        QCOMPARE(NoteItemsInScene(), 1);
        const double open = mean_lightness();

        emit Hub()->SwitchPattern(nullptr, nullptr);
        QVERIFY(!State()->HasPattern());
        QCOMPARE(State()->NoteItemCount(), 0);
        QVERIFY(View()->scene()->items().isEmpty());
        // Only compared with the open view, so the test does not depend on particular colours.
        QVERIFY2(mean_lightness() < open, "the view without a pattern is darkened");

        emit Hub()->SwitchPattern(track, off_grid);
        QCOMPARE(State()->GetPattern(), off_grid);
        QCOMPARE(State()->GetTrack(), track);
        // Zero is right here because the second pattern has no notes; the checks above show that
        // it really is open.
        QCOMPARE(State()->NoteItemCount(), 0);
    }

    void updatePatternOnlyForTheOpenPattern() {
        SingNoteItem* item = State()->NoteItem(on_grid->GetNote(0));
        const QPointF was = item->pos();
        // Only the bean moves here. The item must stay put until the hub names its pattern, and a
        // signal for the other pattern must not set it off.
        on_grid->SetRealPos(2400);
        emit Hub()->UpdatePattern(off_grid);
        QCOMPARE(item->pos(), was);
        emit Hub()->UpdatePattern(on_grid);
        // The note starts at 0 in its pattern, so its item stands at the pattern's start. The
        // pointer from before the update is read again, so the existing item has to be moved, not
        // replaced.
        QCOMPARE(item->pos().x(), State()->GetXAxis()->TickToSceneX(2400));
    }

    void jumpPatternViewPort_data() {
        QTest::addColumn<int>("tick");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<bool>("centred");
        QTest::newRow("inside the ranges") << 20000 << 62.0 << true;
        // The view cannot scroll beyond the song or the keys, so near an edge the place cannot
        // come to the middle and the bars stop at their ends.
        QTest::newRow("song start and top key: clamped") << 0 << 127.9 << false;
        QTest::newRow("song end and bottom key: clamped") << 38400 << 0.1 << false;
    }

    void jumpPatternViewPort() {
        QFETCH(int, tick);
        QFETCH(double, pitch);
        QFETCH(bool, centred);
        emit Hub()->JumpPatternViewPort(tick, pitch);
        const QSize vp = Viewport()->size();
        QScrollBar* hor = View()->horizontalScrollBar();
        QScrollBar* ver = View()->verticalScrollBar();
        if (centred) {
            // One pixel is allowed for the rounding to whole pixels and the halved width.
            QVERIFY(std::abs(State()->GetXAxis()->TickToViewX(tick) - vp.width() / 2) <= 1);
            const double at_middle = State()->GetYAxis()->YToPitch(View()->mapToScene(0, vp.height() / 2).y());
            QVERIFY2(std::abs(at_middle - pitch) < 0.1, qPrintable(QString::number(at_middle)));
            // Shows that neither end of the bar was reached, so the centring above is the jump's
            // own result.
            QVERIFY(hor->value() > hor->minimum() && hor->value() < hor->maximum());
        } else if (tick == 0) {
            QCOMPARE(hor->value(), hor->minimum());
            // High keys are at the top, so the top key puts the vertical bar at its minimum and
            // the bottom key at its maximum.
            QCOMPARE(ver->value(), ver->minimum());
        } else {
            QCOMPARE(hor->value(), hor->maximum());
            QCOMPARE(ver->value(), ver->maximum());
        }
    }

    void bottomMarginLiftsTheOwnHorizontalBar() {
        QWidget* bar = View()->GetHorScrollBar();
        QVERIFY(bar->isVisible());
        const int y = bar->geometry().y();
        emit Hub()->SetScrollBarBottomMargin(120);
        QCOMPARE(View()->ScrollBarBottomMargin(), 120);
        // Measured from where the bar stood before, so the test does not depend on the layout's
        // own numbers.
        QCOMPARE(bar->geometry().y(), y - 120);
        emit Hub()->SetScrollBarBottomMargin(0);
        // The margin replaces the earlier one and does not add up: 0 brings the bar back to its
        // first place.
        QCOMPARE(bar->geometry().y(), y);
    }

    void songGrowthAndSoloReachTheView() {
        const double width = View()->scene()->sceneRect().width();
        // Twice the length init() gave the song. This changes the work alone; the hub's signal
        // afterwards is what the view is expected to act on.
        work->SetDuration(76800);
        emit Hub()->ExpandWorksDurationWhenNeed();
        QVERIFY(View()->scene()->sceneRect().width() > width);

        QSignalSpy solo(State(), &PianoState::TrackSoloChanged);
        emit Hub()->TrackSoloChanged(track);
        QCOMPARE(solo.count(), 1);
        // The signal carries the base type, so the track is cast for the comparison, which asks
        // for the same object and not an equal one.
        QCOMPARE(solo.at(0).at(0).value<std::shared_ptr<Track>>(), std::static_pointer_cast<Track>(track));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPianoInput)
#include "test_piano_input.moc"
