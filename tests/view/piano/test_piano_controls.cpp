// The piano roll's controls as the editor window shows them: a PianoArea
// over a fixture work in a shown, active window, its toolbar above it (as
// the dock's title bar) and a text field below, the real undo stack, the
// engine on the null device and the settings in the test's folder.
//
// The keyboard column: names and scale degrees, key rectangles at two
// zooms, the keys played by presses and sweeps (read from the engine's
// log), the wheel passed on to the pitch axis, the label menu, the look of
// the hover and dimmed rows, scrolling with the rows and the hovered key.
// The toolbar: clicks and keys against the work's flags, the state's modes,
// the palette's tools and the buttons; the grid division as one undo step;
// the parameter passes of the modes; "颤音跟随"; the solo switch; the
// triplet flag of an opened work; keys typed into a text field.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/module/CreateModuleService.h"
#include "models/module/PianoModuleService.h"
#include "models/module/TrackModuleService.h"
#include "models/provider/ModelProvider.h"
#include "support/LogCapture.h"
#include "view/common/MenuEditObj.h"
#include "view/common/MenuSetAdsorb.h"
#include "view/common/MenuSetRoll.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoRollWidget.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoToolBar.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/piano/TextEditItem.h"
#include "view/piano/params/ParamsArea.h"
#include "view/support/FixtureWork.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/undo/UndoWidget.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

// The first track, the one each test opens, gets this colour. `hoverRowAndDimmedRows` compares a
// painted pixel with it, so it must stay different from white and from the keyboard's default
// hover colour.
const QString kTrackColor = QStringLiteral("#3A7BD5");
const QString kOtherColor = QStringLiteral("#55BEF0");
// Sixteen times the length of the 480-tick note in `init`, so tick 960, where the view is placed
// and rows are hovered, lies inside the pattern and past the note.
constexpr int kPatternLength = 7680;

// The palette is a singleton, so a tool chosen in one test is still chosen in the next; `init`
// sets both kinds back.
MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

// Clicks the entry `text` of the popup menu that opens next (the menus run
// their own loop with exec).
void ChooseInNextMenu(const QString& text, bool* chosen) {
    // The zero timer can fire only once an event loop runs, which is the menu's own loop inside
    // `exec`. So this must be called before the click that opens the menu, since that click
    // doesn't return until the menu closes. For the same reason `chosen` may point to a local of
    // the caller. If no menu is up, it stays false and the caller's check fails.
    QTimer::singleShot(0, [text, chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                // A real click at the entry's place, so the menu closes and its loop returns as it
                // does for a user; triggering the action would leave the menu open.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                *chosen = true;
                return;
            }
        }
        // Without this a menu that lacks the entry would keep its loop running and the test would
        // hang instead of failing on `chosen`.
        menu->close();
    });
}

// The engine's piano sample indexes struck while `log` listened.
QStringList Struck(const test::LogCapture& log) {
    // Keeps the order of the log lines and takes the text after "index ", so a line ending in
    // "index 40" gives "40". The list covers everything since `log` was made; callers compare the
    // whole list or skip the strikes they have already checked.
    QStringList indexes;
    for (const QString& line : log.linesWith(QStringLiteral("audio::AudioContext::PlayPitch"))) {
        indexes << line.section(QStringLiteral("index "), 1).trimmed();
    }
    return indexes;
}

}  // namespace

// Each test function gets a fresh work, undo widget and window from `init`, and `tidyUp` takes
// them down again. The tests send mouse and key events to the real widgets, then compare every
// place the result should reach: the work, the state, the palette, the buttons and the undo stack.
// The palette, settings, audio control and module services are singletons shared by all tests, so
// `init` must reset whatever a test relies on in them.
class TestPianoControls : public test::ViewTestCase {
    Q_OBJECT

private:
    // Lives as long as the test object, so settings written by one test can be read by later ones;
    // only the label setting is put back by `init`.
    QTemporaryDir settings_dir;
    std::unique_ptr<test::FixtureWork> fixture;
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingTrack> other_track;
    std::shared_ptr<SingPattern> pattern;
    // Owns `area`, the toolbar and `text_field`: adding them to its layout makes them its
    // children, so the raw pointers below are valid only until the window is reset.
    std::unique_ptr<QWidget> window;
    QLineEdit* text_field = nullptr;
    // Has no parent and isn't in the window, so `tidyUp` deletes it by hand.
    UndoWidget* undo = nullptr;
    PianoArea* area = nullptr;

    // This and the getters below go through `area`, so they can be used only between `init` and
    // `tidyUp`.
    PianoState* State() const { return area->GetState(); }
    PianoWidget* View() const { return area->GetPianoWidget(); }
    PianoRollWidget* Keys() const { return View()->GetKeyboard(); }
    PianoToolBar* Bar() const { return area->GetToolBar(); }
    QUndoStack* Stack() const { return undo->GetPresenter()->GetUndoStack(); }
    // Finds a button by its object name, at any depth in the toolbar. A wrong name gives null,
    // which `Act` checks but the direct callers don't.
    QAbstractButton* Button(const QString& name) const { return Bar()->findChild<QAbstractButton*>(name); }
    QLabel* DivisionLabel() const { return Bar()->findChild<QLabel*>(QStringLiteral("adsorb_label")); }
    QCheckBox* FollowBox() const { return Bar()->findChild<QCheckBox*>(QStringLiteral("sine_wave_check")); }
    // Depends on the zoom, so points made from it must be computed again after the scale factor
    // changes.
    double KeyHeight() const { return View()->GetYAxis()->KeyHeight(); }
    int RulerHeight() const { return View()->GetTimeScaleWidget()->height(); }

    // The keyboard point in the middle of `pitch`'s row, `x` from its left.
    QPoint KeyAt(int pitch, int x = 55) const {
        // Pitches grow upwards while y grows downwards, hence the subtraction; the 0.5 moves to
        // the row's middle. With 128 rows of 19 pixels, pitch 64 gives (128 - 64 - 0.5) * 19 =
        // 1206.5, cut to 1206. The default x of 55 is right of the black keys, which are 50 wide,
        // so it hits the white part of the keyboard.
        return QPoint(x, static_cast<int>((PianoRollWidget::kPitches - pitch - 0.5) * KeyHeight()));
    }
    // The viewport point in the middle of `pitch`'s row at the pattern's start.
    QPoint RowAt(int pitch) const {
        // `PitchToY(pitch)` is the row's lower edge, so half a pitch more is its middle. Tick 960
        // is past the end of the only note, and `init` scrolls to the same tick, so the point is
        // on an empty part of the row.
        return View()->mapFromScene(
            QPointF(State()->GetXAxis()->TickToSceneX(960), State()->GetYAxis()->PitchToY(pitch + 0.5)));
    }
    // The pitch under a viewport point.
    double PitchAt(QPoint viewport_pos) const {
        // The inverse of `RowAt`, with a fraction: the middle of pitch 64's row reads as 64.5.
        return State()->GetYAxis()->YToPitch(View()->mapToScene(viewport_pos).y());
    }

    // A key pressed where the keyboard focus is: shortcuts take it first.
    void Press(Qt::Key key) {
        // Sending to the focused widget lets the same call act as a shortcut in the piano view and
        // as typing in an editor. The window is the fallback when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key);
    }

    // "key:<Qt key name without Key_>" or "click:<button>".
    void Act(const QString& input) {
        // Everything after the first colon: "click:tool_cut" gives "tool_cut", "key:F1" gives
        // "F1".
        const QString what = input.section(QLatin1Char(':'), 1);
        if (input.startsWith(QStringLiteral("click:"))) {
            QAbstractButton* button = Button(what);
            // A failed check here returns from `Act` only; the calling test carries on with the
            // failure already recorded.
            QVERIFY2(button && button->isVisible(), qPrintable(what));
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // These two keys are looked up by their Qt names; the others, such as "F1", "T" or "6",
        // are in the form that `QKeySequence` parses.
        static const QHash<QString, Qt::Key> named{{QStringLiteral("QuoteLeft"), Qt::Key_QuoteLeft},
                                                   {QStringLiteral("periodcentered"), Qt::Key_periodcentered}};
        Qt::Key key = named.value(what, Qt::Key_unknown);
        if (key == Qt::Key_unknown) {
            const QKeySequence sequence = QKeySequence::fromString(what);
            // Makes sure there is a first key before `sequence[0]` is read; text that doesn't
            // parse to exactly one key fails here with the input named.
            QVERIFY2(sequence.count() == 1, qPrintable(input));
            key = sequence[0].key();
        }
        Press(key);
    }

    // The shown tool buttons, in form order.
    QStringList ShownTools() const {
        // `isVisible` is true only when all parents are shown too, so this needs the window that
        // `init` shows. The names are listed in the order the expected lists use, because the
        // lists are compared element by element.
        QStringList shown;
        for (const char* name : {"tool_mouse", "tool_pen", "tool_eraser", "tool_anchor", "tool_vibrato", "tool_cut"}) {
            if (Button(QString::fromLatin1(name))->isVisible()) {
                shown << QString::fromLatin1(name);
            }
        }
        return shown;
    }
    QStringList CheckedTools() const {
        // Collects every checked tool instead of returning the first, so two checked buttons, or
        // none, also fail the comparison. Hidden buttons count as well: a checked tool that
        // belongs to the other mode would show up here.
        QStringList checked;
        for (const char* name : {"tool_mouse", "tool_pen", "tool_eraser", "tool_anchor", "tool_vibrato", "tool_cut"}) {
            if (Button(QString::fromLatin1(name))->isChecked()) {
                checked << QString::fromLatin1(name);
            }
        }
        return checked;
    }

    void EnterPitchMode() {
        // Switching the mode on asks for a rendering pass. It is ended below because edits such as
        // the grid division are refused while a pass runs, and a test that starts in pitch mode
        // should not start in the middle of one.
        QTest::mouseClick(Button(QStringLiteral("pitch_btn_")), Qt::LeftButton);
        QVERIFY(State()->IsPitchMode());
        test::EndRenderingPass();
    }

protected:
    // The test's own, before the base's resets.
    void tidyUp() override {
        // Goes first, as it deletes the piano area, toolbar and text field while the models they
        // show still exist. The two pointers are cleared right after because their objects are
        // gone.
        window.reset();
        area = nullptr;
        text_field = nullptr;
        delete undo;
        undo = nullptr;
        // The test's own references to the models are dropped before the fixture that opened the
        // work.
        pattern.reset();
        track.reset();
        other_track.reset();
        work.reset();
        fixture.reset();
    }

    // The engine this test started; the base releases the providers.
    void tidyUpAtEnd() override { AudioBridge::GetInstance()->ReleaseAudioEngine(); }

private slots:
    void initTestCase() {
        QVERIFY(settings_dir.isValid());
        // The settings are pointed at the temporary folder before anything reads or writes them,
        // so a run neither depends on the user's settings nor changes them.
        ModelProvider::GetInstance()->Init({test::SettingsIn(settings_dir.path())});
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
    }

    void init() {
        // The eraser is offered in both modes, so one starting state serves the note rows and the
        // pitch rows of `clicksAndKeys`, and choosing another tool is a visible change.
        Palette()->SetTool(MenuEditObj::kNoteKind, kToolEraser);
        Palette()->SetTool(MenuEditObj::kPitchKind, kToolEraser);
        // 0 stands for note names, 1 for scale degrees. It must be set before the piano area is
        // built, since a new keyboard takes its labels from this setting.
        ModelProvider::GetInstance()->SetValue(MenuSetRoll::kGroup, MenuSetRoll::kKey, 0);
        // The play position outlives a test; `pressAndSweepPlayEachKeyOnce` expects it to be 0 at
        // the end.
        AudioControl::GetInstance()->Seek(0.0);

        fixture = std::make_unique<test::FixtureWork>();
        auto blank = test::MakeBlankWork(38400);
        auto made = test::AddSingTrack(*blank, kTrackColor, {{0, kPatternLength}});
        // The only note of the work: 480 ticks from tick 0 at pitch 60.
        // `lyricEditorKeepsTypedKeys` takes it as the first note item and edits its lyric.
        auto note = std::make_shared<Note>(0, 480, 60);
        note->SetLyric(QStringLiteral("啦"));
        note->SetPronouncing(QStringLiteral("la"));
        std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first())->AddNote(note);
        // A second track, used by `soloFollowsTheOpenTrack` to tell changes of the open track from
        // changes of another one.
        test::AddSingTrack(*blank, kOtherColor, {{0, 1920}});
        work = fixture->Open(blank);
        QVERIFY2(work, qPrintable(fixture->Error()));
        // The tracks and the pattern are fetched from the opened work, not kept from `made`, so
        // the tests hold the objects that belong to `work`.
        track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().at(0));
        other_track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().at(1));
        QVERIFY(track && other_track);
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        // The division tests start from this value: choosing 1/8 must count as no change, and one
        // undo must lead back to it.
        QCOMPARE(work->GetPianoCells(), 8);
        // Opposite starting values for the two switches, so `clicksAndKeys` sees snapping go off
        // and triplets go on.
        work->SetOpenAdsorb(true);
        work->SetTriplets(false);

        // Ready before the area exists, so every edit made through the piano controls finds a
        // stack; the tests read that stack through `Stack()`.
        undo = new UndoWidget();
        undo->InitView();
        undo->InitConnect();
        area = new PianoArea();
        area->InitView();
        area->InitConnect();
        QVERIFY(Bar());
        // As the piano dock holds them: the toolbar as the title bar above.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area->GetPianoToolBar());
        layout->addWidget(area);
        text_field = new QLineEdit(window.get());
        layout->addWidget(text_field);
        // The window must really be shown and have a fixed size: visibility checks, mouse points,
        // scrolling and grabbed pixels all depend on it.
        QVERIFY(test::ShowAtSize(window.get(), QSize(1000, 700)));
        QApplication::setActiveWindow(window.get());
        // Keyboard focus and shortcuts work only in the active window, so nothing may send a key
        // before this has succeeded.
        QVERIFY(QTest::qWaitForWindowActive(window.get(), test::kViewWaitMs));
        // Makes the toolbar read the work's flags again; it has no other way to learn of values
        // written straight to the work.
        AudioControl::GetInstance()->NotifyStateChanged();
        // Opens the pattern by sending the service's signal by hand. The state must have taken it
        // by the time `emit` returns, which the next line checks.
        emit PianoModuleService::GetInstance()->SwitchPattern(track, pattern);
        QCOMPARE(State()->GetPattern(), pattern);
        // Brings the rows around pitch 64 into view; the keyboard tests aim at keys near it, and
        // points outside the viewport would miss.
        area->JumpPatternViewPort(960, 64.0);
        // Gives the view the focus, so `Press` acts on the piano roll and not on the text field.
        View()->setFocus();
        QVERIFY(View()->hasFocus());
    }


    // ---- Keyboard: names, degrees, geometry ----

    void pitchNames_data() {
        // The expected names follow octave = pitch / 12 - 1. Pitch 127 is 10 * 12 + 7, so G in
        // octave 9; pitch 59 is 4 * 12 + 11, so B in octave 3; pitch 0 falls in octave -1.
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("name");
        QTest::newRow("middle C") << 60 << QStringLiteral("C4");
        QTest::newRow("lowest") << 0 << QStringLiteral("C-1");
        QTest::newRow("highest") << 127 << QStringLiteral("G9");
        QTest::newRow("sharp") << 61 << QStringLiteral("C#4");
        QTest::newRow("B below middle C") << 59 << QStringLiteral("B3");
    }
    void pitchNames() {
        QFETCH(int, pitch);
        QFETCH(QString, name);
        QCOMPARE(PianoRollWidget::PitchName(pitch), name);
    }

    void scaleDegrees_data() {
        // The root counts semitones above C, with -1 for none; a degree of -1 marks a pitch
        // outside the scale. What matters is the distance from the root within an octave: in A
        // minor, pitch 60 is (60 - 9) % 12 = 3 semitones above the root, a minor third, so degree
        // 3.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("root");
        QTest::addColumn<QList<int>>("pitches");
        QTest::addColumn<QList<int>>("degrees");
        const QList<int> c_octave{60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
        QTest::newRow("C major") << QStringLiteral("C大调") << 0 << c_octave
                                 << QList<int>{1, -1, 2, -1, 3, 4, -1, 5, -1, 6, -1, 7};
        QTest::newRow("A minor") << QStringLiteral("A小调") << 9 << c_octave
                                 << QList<int>{3, -1, 4, -1, 5, 6, -1, 7, -1, 1, -1, 2};
        // The seven scale notes run past C into the next octave, which checks that degrees wrap
        // around. The last pitch lies outside the scale: 64 is one semitone above E♭, (64 - 3) %
        // 12 = 1.
        QTest::newRow("E flat major") << QStringLiteral("E♭大调") << 3 << QList<int>{63, 65, 67, 68, 70, 72, 74, 64}
                                      << QList<int>{1, 2, 3, 4, 5, 6, 7, -1};
        QTest::newRow("F sharp minor") << QStringLiteral("F♯小调") << 6 << QList<int>{66, 68, 69, 71, 73, 74, 76, 70}
                                       << QList<int>{1, 2, 3, 4, 5, 6, 7, -1};
        // No degrees without a key to read them from.
        QTest::newRow("no key") << QString() << -1 << QList<int>{60, 62} << QList<int>{-1, -1};
        QTest::newRow("mode only") << QStringLiteral("大调") << -1 << QList<int>{60, 62} << QList<int>{-1, -1};
        // The root alone is found, but without a mode after it there is no scale, so the degrees
        // stay -1.
        QTest::newRow("one character") << QStringLiteral("C") << 0 << QList<int>{60, 62} << QList<int>{-1, -1};
        QTest::newRow("unknown root") << QStringLiteral("H大调") << -1 << QList<int>{60, 62} << QList<int>{-1, -1};
        // Only the sign ♯ counts as a sharp; "#" leaves the key without a root.
        QTest::newRow("sharp spelled as ASCII") << QStringLiteral("F#大调") << -1 << QList<int>{66} << QList<int>{-1};
    }
    void scaleDegrees() {
        QFETCH(QString, key);
        QFETCH(int, root);
        QFETCH(QList<int>, pitches);
        QFETCH(QList<int>, degrees);
        // Checked first, so the root passed to `ScaleDegree` below is known to be the one read
        // from the key.
        QCOMPARE(PianoRollWidget::KeyRootIndex(key), root);
        QList<int> got;
        for (int pitch : pitches) {
            got << PianoRollWidget::ScaleDegree(pitch, root, key);
        }
        QCOMPARE(got, degrees);
    }

    void keyRectangles_data() {
        QTest::addColumn<double>("factor");
        QTest::newRow("factor 1") << 1.0;
        QTest::newRow("factor 2") << 2.0;
    }
    void keyRectangles() {
        QFETCH(double, factor);
        View()->GetYAxis()->set_scale_factor(factor);
        // One row is 19 pixels high at factor 1, so the 128 rows make 2432 pixels, and 4864 at
        // factor 2.
        const double h = 19.0 * factor;
        QCOMPARE(KeyHeight(), h);
        const int full = static_cast<int>(h * 128);
        QCOMPARE(Keys()->sizeHint(), QSize(83, full));
        QCOMPARE(Keys()->size(), QSize(83, full));  // laid out again after the zoom
        // The keyboard takes the space left of the viewport, so the viewport starts after its 83
        // pixels and the view's frame.
        QCOMPARE(View()->viewport()->x(), 83 + View()->frameWidth());
        // The seven white keys of an octave share the height of its twelve rows: 19 * 12 / 7,
        // about 32.57 pixels at factor 1. A white key is therefore taller than a row and, unlike a
        // black key, doesn't match one.
        const double white = h * 12 / 7;
        // White key 0 is C-1 at the bottom; key 35 is C4 (pitch 60).
        QCOMPARE(Keys()->WhiteKeyRect(0), QRectF(0, full - white, 82, white));
        // White keys count seven to the octave from C-1. Key 35 is five octaves up, 5 * 12 = 60;
        // key 37 is two white keys higher, E at 64; key 74 is 10 * 7 + 4, so 120 + 7 = 127.
        QCOMPARE(PianoRollWidget::WhitePitch(35), 60);
        QCOMPARE(PianoRollWidget::WhitePitch(37), 64);
        QCOMPARE(PianoRollWidget::WhitePitch(74), 127);
        // The 76th white key lies above the top row, out of the widget.
        QVERIFY(Keys()->WhiteKeyRect(75).bottom() <= 0.0);
        // The top of key 35 is 36 key heights above the bottom: 2432 - 36 * 32.57, about 1259.4 at
        // factor 1. Its lower edge is 35 heights up, exactly 60 rows, so each C lines up with its
        // row.
        QCOMPARE(Keys()->WhiteKeyRect(35), QRectF(0, full - 36 * white, 82, white));
        // A black key is exactly its row as the view shows it (scaled from
        // the scene's rows).
        const PianoScaleYAxis* rows = State()->GetYAxis();
        // The top edge of row 61 is the lower edge of row 62, hence `PitchToY(62)`.
        // `SceneYToPixels` brings in the zoom, which the scene's own rows don't have.
        QCOMPARE(Keys()->BlackKeyRect(61), QRectF(0, rows->SceneYToPixels(rows->PitchToY(62)), 50, h));
        QCOMPARE(Keys()->BlackKeyRect(61).bottom(), rows->SceneYToPixels(rows->PitchToY(61)));
        QVERIFY(PianoRollWidget::IsBlackKey(61) && PianoRollWidget::IsBlackKey(70));
        // E and F, the neighbours with no black key between them, where a simple alternation of
        // white and black would go wrong.
        QVERIFY(!PianoRollWidget::IsBlackKey(64) && !PianoRollWidget::IsBlackKey(65));
    }

    // ---- Keyboard: playing ----

    void pressAndSweepPlayEachKeyOnce() {
        // Made before the first press, because only strikes logged during its life are counted.
        test::LogCapture log;
        QTest::mousePress(Keys(), Qt::LeftButton, {}, KeyAt(64));
        QCOMPARE(Keys()->HoverKey(), 64);
        // Pitch 64 gives index 64 - 24 = 40. The press itself sounds, before any move.
        QCOMPARE(Struck(log), QStringList{QStringLiteral("40")});  // sample index = pitch - 24
        QTest::mouseMove(Keys(), KeyAt(64, 70));  // the same key
        QTest::mouseMove(Keys(), KeyAt(65));
        QTest::mouseMove(Keys(), KeyAt(65, 60));  // held still on it
        QTest::mouseMove(Keys(), KeyAt(65, 62));
        QTest::mouseMove(Keys(), KeyAt(66));
        QTest::mouseRelease(Keys(), Qt::LeftButton, {}, KeyAt(66));
        // One strike for each key entered; the moves within 64 and 65 and the release add none.
        QCOMPARE(Struck(log), (QStringList{QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("42")}));
        // Without a button a move only marks the key.
        test::Hover(Keys(), KeyAt(67));
        QCOMPARE(Keys()->HoverKey(), 67);
        QCOMPARE(Struck(log).size(), 3);
        // A press always sounds, also on the key played last.
        QTest::mouseClick(Keys(), Qt::LeftButton, {}, KeyAt(67));
        QTest::mouseClick(Keys(), Qt::LeftButton, {}, KeyAt(67));
        // The first three strikes are those of the sweep. Each click is one press, so two clicks
        // on the same key strike it twice, unlike a move that stays on a key.
        QCOMPARE(Struck(log).mid(3), (QStringList{QStringLiteral("43"), QStringLiteral("43")}));
        // The press is the keyboard's: the play position stays.
        QCOMPARE(AudioControl::GetInstance()->play_pos_tick(), 0);
    }

    // ---- Keyboard: wheel ----

    void wheelZoomsScrollsOrIgnores() {
        const QPoint at = KeyAt(64);
        // The same screen point seen from the viewport, so the pitch level with the pointer can be
        // read from the scene although the wheel turns over the keyboard.
        const QPoint in_viewport = View()->viewport()->mapFromGlobal(Keys()->mapToGlobal(at));
        const double pitch = PitchAt(in_viewport);
        // Shows that keyboard and rows are level before the zoom: the middle of key 64 reads as
        // 64.5. Otherwise the comparison after the zoom would prove nothing.
        QVERIFY(qAbs(pitch - 64.5) < 0.1);
        QScrollBar* vertical = View()->verticalScrollBar();
        QScrollBar* horizontal = View()->horizontalScrollBar();
        const int hor_before = horizontal->value();

        // Ctrl+Shift: zoom about the pointer.
        QVERIFY(test::Wheel(Keys(), at, QPoint(0, 120), Qt::ControlModifier | Qt::ShiftModifier));
        // One wheel step of 120 takes the factor from 1.0 to 1.2, so a row is now 22.8 pixels
        // high.
        QCOMPARE(View()->GetYAxis()->scale_factor(), 1.2);
        // The pitch under the pointer must stay put. A tenth of a row is allowed because scroll
        // bars hold whole pixels.
        QVERIFY2(qAbs(PitchAt(in_viewport) - pitch) < 0.1, qPrintable(QString::number(PitchAt(in_viewport))));

        // Plain: scrolls the rows, the keyboard with them.
        const int ver_before = vertical->value();
        // `KeyAt` is called again instead of reusing `at`, since the row height has changed with
        // the zoom.
        QVERIFY(test::Wheel(Keys(), KeyAt(64), QPoint(0, -120)));
        QVERIFY(vertical->value() > ver_before);
        QCOMPARE(View()->GetYAxis()->scale_factor(), 1.2);
        // The keyboard is as tall as all rows and is moved as a whole: its top sits at the ruler's
        // lower edge when the scroll value is 0 and rises by one pixel for each pixel scrolled.
        QCOMPARE(Keys()->y(), RulerHeight() - vertical->value());

        // Horizontal: nothing.
        const int ver_now = vertical->value();
        QVERIFY(test::Wheel(Keys(), KeyAt(64), QPoint(-120, 0)));
        QCOMPARE(vertical->value(), ver_now);
        QCOMPARE(horizontal->value(), hor_before);
        QCOMPARE(View()->GetYAxis()->scale_factor(), 1.2);
    }

    // ---- Keyboard: label menu ----

    void rightClickSwitchesTheLabels() {
        QVERIFY(Keys()->IsShowNames());
        bool chosen = false;
        // Set up before the click, which returns only after the menu has closed.
        ChooseInNextMenu(QStringLiteral("显示唱名"), &chosen);
        QTest::mouseClick(Keys(), Qt::RightButton, {}, KeyAt(64));
        QVERIFY(chosen);
        QVERIFY(!Keys()->IsShowNames());
        // The fallback of -1 can't be mistaken for a stored value, so this proves the choice was
        // written.
        QCOMPARE(ModelProvider::GetInstance()->GetIntValue(MenuSetRoll::kGroup, MenuSetRoll::kKey, -1), 1);
        // Scale degrees paint (the key in force is C major).
        QVERIFY(test::PaintedPixels(Keys(), Qt::white) > 0);
        // A new keyboard starts from the setting.
        PianoRollWidget fresh(State());
        QVERIFY(!fresh.IsShowNames());

        // Cleared so that the second check can't pass on the first menu's result.
        chosen = false;
        ChooseInNextMenu(QStringLiteral("显示音名"), &chosen);
        QTest::mouseClick(Keys(), Qt::RightButton, {}, KeyAt(64));
        QVERIFY(chosen);
        QVERIFY(Keys()->IsShowNames());
        QCOMPARE(ModelProvider::GetInstance()->GetIntValue(MenuSetRoll::kGroup, MenuSetRoll::kKey, -1), 0);
    }

    // ---- Keyboard: look, scrolling and the hovered key ----

    // Pixel colours read on purpose: the marked and dimmed rows are what the
    // keyboard shows. Read left of the labels, right of the black keys.
    void hoverRowAndDimmedRows() {
        test::Hover(View()->viewport(), RowAt(64));
        QCOMPARE(Keys()->HoverKey(), 64);
        QImage image = Keys()->grab().toImage();
        // Holds `image` by reference, so after the second grab the same lambda reads the new
        // picture.
        const auto pixel = [&image](QPoint p) { return QColor(image.pixel(p)); };
        QCOMPARE(pixel(KeyAt(64)), QColor(kTrackColor));
        QCOMPARE(pixel(KeyAt(62)), QColor(Qt::white));
        // Rows 24 and 95 stay light, the rows beyond them are dimmed.
        QCOMPARE(pixel(KeyAt(24)), QColor(Qt::white));
        QCOMPARE(pixel(KeyAt(95)), QColor(Qt::white));
        // 96 and 23 are the first rows outside the light range, 100 and 19 lie further out. All
        // four are white keys, so any darkening comes from the dimming. The check asks for a grey
        // near 178 and leaves 2 for rounding.
        for (int dimmed : {96, 23, 19, 100}) {
            const QColor color = pixel(KeyAt(dimmed));
            QVERIFY2(qAbs(color.red() - 178) <= 2 && color.red() == color.blue(), qPrintable(color.name()));
        }

        // No open track: the default colour.
        emit PianoModuleService::GetInstance()->SwitchPattern(nullptr, nullptr);
        // Closing the pattern changes the colour at once, while key 64 stays marked, as the grab
        // below shows.
        QCOMPARE(Keys()->HoverColor(), PianoRollWidget::kDefaultHoverColor);
        image = Keys()->grab().toImage();
        QCOMPARE(pixel(KeyAt(64)), QColor(QStringLiteral("#EC8E59")));
    }

    void keyboardScrollsWithTheRowsAndFollowsTheMouse() {
        QScrollBar* vertical = View()->verticalScrollBar();
        // The list is built before the loop starts, so the middle value is the initial position
        // plus 57 pixels, three rows, and not the minimum plus 57.
        for (int value : {vertical->minimum(), vertical->value() + 57, vertical->maximum()}) {
            vertical->setValue(value);
            QCOMPARE(Keys()->pos(), QPoint(0, RulerHeight() - vertical->value()));
            // The row of pitch 64 lies level with the scene's row.
            const int scene_row =
                View()->viewport()->mapToGlobal(View()->mapFromScene(QPointF(0, State()->GetYAxis()->PitchToY(64)))).y();
            // The top of row 63 is the lower edge of row 64, the same line as `PitchToY(64)` in
            // the scene. Both are compared on the screen, and cutting to whole pixels may shift
            // them by one.
            const int key_row = Keys()->mapToGlobal(QPoint(0, static_cast<int>(Keys()->BlackKeyRect(63).top()))).y();
            QVERIFY2(qAbs(scene_row - key_row) <= 1, qPrintable(QStringLiteral("%1 %2").arg(scene_row).arg(key_row)));
        }
        // The loop ends at the bottom of the range; the rows hovered next must be in the viewport
        // again.
        area->JumpPatternViewPort(960, 64.0);

        // Over the rows, then over the keyboard itself.
        test::Hover(View()->viewport(), RowAt(70));
        QCOMPARE(Keys()->HoverKey(), 70);
        test::Hover(View()->viewport(), RowAt(58));
        QCOMPARE(Keys()->HoverKey(), 58);
        // x = 30 is within the 50 pixels of a black key, so this also covers hovering a black key
        // directly.
        test::Hover(Keys(), KeyAt(61, 30));
        QCOMPARE(Keys()->HoverKey(), 61);
        // A scroll under a still pointer marks the row that comes under it
        // (up two rows: two keys higher).
        vertical->setValue(vertical->value() - static_cast<int>(2 * KeyHeight()));
        // 61 + 2 = 63, with no mouse event in between: the scroll itself has to work out the key
        // under the pointer again.
        QCOMPARE(Keys()->HoverKey(), 63);
        // Leaving the view.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(View(), &leave);
        // -1 means that no key is marked.
        QCOMPARE(Keys()->HoverKey(), -1);
        vertical->setValue(vertical->value() + static_cast<int>(KeyHeight()));
        // Once the pointer has left, a scroll must not mark a row from its last known position.
        QCOMPARE(Keys()->HoverKey(), -1);
    }

    // ---- Toolbar: clicks and keys ----

    void clicksAndKeys_data() {
        // The columns after `input` give the full state expected afterwards, so each row also
        // proves what the input leaves alone. The tool numbers are those the palette stores: 0
        // pointer, 1 pen, 4 cut, 5 anchor, 6 vibrato, and the eraser by its constant.
        QTest::addColumn<bool>("pitch_mode");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("note_tool");
        QTest::addColumn<int>("pitch_tool");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("follow_shown");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<bool>("triplets");
        QTest::addColumn<bool>("phoneme");

        const int eraser = kToolEraser;
        const QStringList eraser_checked{QStringLiteral("tool_eraser")};
        // The tools, in both modes (the palette starts with the eraser in both).
        QTest::newRow("F1 notes") << false << "key:F1" << 0 << eraser << QStringList{"tool_mouse"} << false << true
                                  << false << false;
        QTest::newRow("F2 notes") << false << "key:F2" << 1 << eraser << QStringList{"tool_pen"} << false << true
                                  << false << false;
        QTest::newRow("F3 notes") << false << "key:F3" << eraser << eraser << eraser_checked << false << true << false
                                  << false;
        QTest::newRow("F4 notes") << false << "key:F4" << 4 << eraser << QStringList{"tool_cut"} << false << true
                                  << false << false;
        // A key whose tool isn't offered in the current mode changes neither the tool of this mode
        // nor that of the other.
        QTest::newRow("F5 notes: not this mode")
            << false << "key:F5" << eraser << eraser << eraser_checked << false << true << false << false;
        QTest::newRow("F6 notes: not this mode")
            << false << "key:F6" << eraser << eraser << eraser_checked << false << true << false << false;
        QTest::newRow("click cut") << false << "click:tool_cut" << 4 << eraser << QStringList{"tool_cut"} << false
                                   << true << false << false;
        QTest::newRow("click pointer") << false << "click:tool_mouse" << 0 << eraser << QStringList{"tool_mouse"}
                                       << false << true << false << false;
        // Clicking the chosen tool must not uncheck it, since one tool is always in force.
        QTest::newRow("click eraser again") << false << "click:tool_eraser" << eraser << eraser << eraser_checked
                                            << false << true << false << false;
        QTest::newRow("F1 pitch: not this mode")
            << true << "key:F1" << eraser << eraser << eraser_checked << false << true << false << false;
        QTest::newRow("F2 pitch") << true << "key:F2" << eraser << 1 << QStringList{"tool_pen"} << false << true
                                  << false << false;
        QTest::newRow("F4 pitch: not this mode")
            << true << "key:F4" << eraser << eraser << eraser_checked << false << true << false << false;
        QTest::newRow("F5 pitch") << true << "key:F5" << eraser << 5 << QStringList{"tool_anchor"} << false << true
                                  << false << false;
        // The follow box shows only for the vibrato tool, so this row and the click on the same
        // tool are the ones that expect it.
        QTest::newRow("F6 pitch") << true << "key:F6" << eraser << 6 << QStringList{"tool_vibrato"} << true << true
                                  << false << false;
        QTest::newRow("click vibrato") << true << "click:tool_vibrato" << eraser << 6 << QStringList{"tool_vibrato"}
                                       << true << true << false << false;
        // The switches, in both modes.
        for (bool pitch : {false, true}) {
            const char* mode = pitch ? "pitch" : "notes";
            // Backquote and middle dot are two keys for the same switch, snapping, and must act
            // alike.
            QTest::addRow("backquote %s", mode) << pitch << "key:QuoteLeft" << eraser << eraser << eraser_checked
                                                << false << false << false << false;
            QTest::addRow("middle dot %s", mode) << pitch << "key:periodcentered" << eraser << eraser
                                                 << eraser_checked << false << false << false << false;
            QTest::addRow("click snap %s", mode) << pitch << "click:adsorb_btn" << eraser << eraser << eraser_checked
                                                 << false << false << false << false;
            QTest::addRow("T %s", mode) << pitch << "key:T" << eraser << eraser << eraser_checked << false << true
                                        << true << false;
            QTest::addRow("click triplets %s", mode) << pitch << "click:triplets_btn" << eraser << eraser
                                                     << eraser_checked << false << true << true << false;
            QTest::addRow("W %s", mode) << pitch << "key:W" << eraser << eraser << eraser_checked << false << true
                                        << false << true;
        }
    }
    void clicksAndKeys() {
        QFETCH(bool, pitch_mode);
        QFETCH(QString, input);
        QFETCH(int, note_tool);
        QFETCH(int, pitch_tool);
        QFETCH(QStringList, checked);
        QFETCH(bool, follow_shown);
        QFETCH(bool, snap);
        QFETCH(bool, triplets);
        QFETCH(bool, phoneme);
        if (pitch_mode) {
            EnterPitchMode();
        }
        const QStringList shown = pitch_mode ? QStringList{"tool_pen", "tool_eraser", "tool_anchor", "tool_vibrato"}
                                             : QStringList{"tool_mouse", "tool_pen", "tool_eraser", "tool_cut"};
        // The starting state is checked before the input, so a failure below can be put down to
        // the input.
        QCOMPARE(ShownTools(), shown);
        QCOMPARE(CheckedTools(), QStringList{QStringLiteral("tool_eraser")});

        Act(input);

        // Each mode has its own tool, so both are compared: choosing one for notes must not change
        // the one for pitch, and the other way round.
        QCOMPARE(Palette()->GetTool(MenuEditObj::kNoteKind), note_tool);
        QCOMPARE(Palette()->GetTool(MenuEditObj::kPitchKind), pitch_tool);
        QCOMPARE(CheckedTools(), checked);
        QCOMPARE(ShownTools(), shown);
        QCOMPARE(FollowBox()->isVisible(), follow_shown);
        // The box's column takes room only while the box shows.
        QCOMPARE(Bar()->findChild<QWidget*>(QStringLiteral("widget_8"))->minimumWidth(), follow_shown ? 90 : 0);
        QCOMPARE(State()->IsPitchMode(), pitch_mode);
        QCOMPARE(Button(QStringLiteral("pitch_btn_"))->isChecked(), pitch_mode);
        QCOMPARE(State()->IsPhonemeMode(), phoneme);
        QCOMPARE(Button(QStringLiteral("phone_btn_"))->isChecked(), phoneme);
        // The flag is read from the work and from the button, because either could change without
        // the other.
        QCOMPARE(work->IsOpenAdsorb(), snap);
        QCOMPARE(Button(QStringLiteral("adsorb_btn"))->isChecked(), snap);
        // The second colour is Qt's #AARRGGBB form: white at 0x40 of 0xFF, about a quarter opaque,
        // for a division that isn't in force.
        QCOMPARE(DivisionLabel()->styleSheet(),
                 snap ? QStringLiteral("color:#ffffff;font-size:13px") : QStringLiteral("color:#40ffffff;font-size:13px"));
        QCOMPARE(work->IsTriplets(), triplets);
        QCOMPARE(Button(QStringLiteral("triplets_btn"))->isChecked(), triplets);
        QCOMPARE(Button(QStringLiteral("triplets_btn"))->font().weight(), triplets ? QFont::Bold : QFont::Normal);
        // Snapping and triplets are not undoable; nothing here is.
        QCOMPARE(Stack()->count(), 0);
        // The view's cursor and drag mode follow the tool.
        QCOMPARE(View()->dragMode() == QGraphicsView::NoDrag, pitch_mode || note_tool == kToolPen);
    }

    // Pitch mode starts with the pen when no pitch-line tool was chosen.
    void pitchModeShowsThePitchTool() {
        // Written straight to the palette, which leaves the buttons showing the old tool until
        // something makes them read it again.
        Palette()->SetTool(MenuEditObj::kPitchKind, kToolPen);
        Palette()->SetTool(MenuEditObj::kNoteKind, kToolCut);
        Press(Qt::Key_F4);  // re-read by the buttons
        QCOMPARE(CheckedTools(), QStringList{QStringLiteral("tool_cut")});
        // Q switches to the pitch tools, and the buttons now show the pen stored for pitch instead
        // of the cut tool stored for notes.
        Press(Qt::Key_Q);
        QVERIFY(State()->IsPitchMode());
        QCOMPARE(ShownTools(), (QStringList{"tool_pen", "tool_eraser", "tool_anchor", "tool_vibrato"}));
        QCOMPARE(CheckedTools(), QStringList{QStringLiteral("tool_pen")});
        test::EndRenderingPass();
        Press(Qt::Key_Q);
        QVERIFY(!State()->IsPitchMode());
        // The note tool has survived the visit to pitch mode.
        QCOMPARE(CheckedTools(), QStringList{QStringLiteral("tool_cut")});
    }

    // ---- Toolbar: grid division ----

    void division_data() {
        // The number keys double the division from 1/4 on: key 1 gives 4, key 2 gives 8, key 6
        // gives 4 * 32 = 128. Rows that expect 8 choose the division already in force.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("cells");
        QTest::newRow("key 2: the current division") << "key:2" << 8;
        QTest::newRow("key 6") << "key:6" << 128;
        QTest::newRow("key 1") << "key:1" << 4;
        QTest::newRow("menu 1/8: the current division") << "menu:1/8" << 8;
        QTest::newRow("menu 1/32") << "menu:1/32" << 32;
    }
    void division() {
        QFETCH(QString, input);
        QFETCH(int, cells);
        QCOMPARE(DivisionLabel()->text(), QStringLiteral("1/8"));
        if (input.startsWith(QStringLiteral("menu:"))) {
            bool chosen = false;
            // `mid(5)` drops "menu:", which leaves the entry's text, such as "1/32".
            ChooseInNextMenu(input.mid(5), &chosen);
            QTest::mouseClick(DivisionLabel(), Qt::LeftButton);
            QVERIFY(chosen);
        } else {
            Act(input);
        }
        const QString label = QStringLiteral("1/%1").arg(cells);
        QCOMPARE(work->GetPianoCells(), cells);
        QCOMPARE(DivisionLabel()->text(), label);
        // Choosing the current division again must not leave an undo step that does nothing.
        if (cells == 8) {
            QCOMPARE(Stack()->count(), 0);
            return;
        }
        QCOMPARE(Stack()->count(), 1);
        // The step's text is also what tells this edit from others on the stack.
        QCOMPARE(Stack()->text(0), QStringLiteral("编辑分割"));
        Stack()->undo();
        // Undo and redo have to update both the work and the label; the label would otherwise keep
        // showing a division that is no longer in force.
        QCOMPARE(work->GetPianoCells(), 8);
        QCOMPARE(DivisionLabel()->text(), QStringLiteral("1/8"));
        Stack()->redo();
        QCOMPARE(work->GetPianoCells(), cells);
        QCOMPARE(DivisionLabel()->text(), label);
    }

    // Only the six divisions reach the work, and only while no rendering
    // pass reads it.
    void divisionRefusals() {
        // The refused inputs differ in kind: a proper fraction that isn't offered, a fraction
        // without its number, a text that is no fraction, and zero given as a number.
        Bar()->SelectDivisionText(QStringLiteral("1/12"));
        Bar()->SelectDivisionText(QStringLiteral("1/"));
        Bar()->SelectDivisionText(QStringLiteral("自定义"));
        Bar()->SelectDivision(0);
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(work->GetPianoCells(), 8);
        QCOMPARE(DivisionLabel()->text(), QStringLiteral("1/8"));
        test::StartRenderingPass();
        Press(Qt::Key_5);
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(work->GetPianoCells(), 8);
        test::EndRenderingPass();
        // The same key as during the pass. That it works now shows that the running pass was the
        // reason for the refusal.
        Press(Qt::Key_5);
        QCOMPARE(Stack()->count(), 1);
        QCOMPARE(DivisionLabel()->text(), QStringLiteral("1/64"));
    }

    // ---- Toolbar: modes ----

    void modesAskForParameterPasses_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("pitch") << "pitch_btn_" << Qt::Key_Q;
        QTest::newRow("phoneme") << "phone_btn_" << Qt::Key_W;
        QTest::newRow("parameters") << "params_btn_" << Qt::Key_E;
    }
    void modesAskForParameterPasses() {
        QFETCH(QString, button);
        QFETCH(Qt::Key, key);
        QList<int> requests;
        // A direct connection runs the lambda during the click, so the request is already in the
        // list when it is compared.
        const QMetaObject::Connection spy = connect(
            ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
            [&requests](const WorkRenderingRequestEvent& event) { requests << event.GetType(); }, Qt::DirectConnection);
        QTest::mouseClick(Button(button), Qt::LeftButton);
        QVERIFY(Button(button)->isChecked());
        QCOMPARE(requests, QList<int>{WorkRenderingRequestEvent::kParameter});
        // Ends the pass the click asked for, so that the key presses below don't meet a running
        // one.
        test::EndRenderingPass();
        Press(key);  // off
        QVERIFY(!Button(button)->isChecked());
        // Switching a mode off asks for nothing; only switching it on needs the parameters.
        QCOMPARE(requests.size(), 1);
        Press(key);  // on again, by its key
        QCOMPARE(requests.size(), 2);
        QVERIFY(Button(button)->isChecked());
        // The lambda refers to the local `requests`, so the connection must not outlive this
        // function.
        disconnect(spy);
    }

    void closingTheLastPanelUnchecksParameters() {
        QTest::mouseClick(Button(QStringLiteral("params_btn_")), Qt::LeftButton);
        test::EndRenderingPass();
        QVERIFY(State()->IsParamsAreaOpen());
        // Opening the area brings one panel with it, so closing that one closes the last.
        QCOMPARE(State()->ParamsPanelCount(), 1);
        QVERIFY(area->GetParamsArea()->isVisible());
        auto* close = area->GetParamsArea()->findChild<QAbstractButton*>(QStringLiteral("params_close_"));
        QVERIFY(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(State()->ParamsPanelCount(), 0);
        QVERIFY(!Button(QStringLiteral("params_btn_"))->isChecked());
        // The state closing the area unchecks it too.
        QTest::mouseClick(Button(QStringLiteral("params_btn_")), Qt::LeftButton);
        test::EndRenderingPass();
        QVERIFY(Button(QStringLiteral("params_btn_"))->isChecked());
        // Closes the area through the state alone, with no click, so the button has to follow the
        // state's own change.
        State()->SetParamsAreaOpen(false);
        QVERIFY(!Button(QStringLiteral("params_btn_"))->isChecked());
    }

    // ---- Toolbar: vibrato follow ----

    void vibratoFollowIsRemembered() {
        QVERIFY(State()->IsVibratoFollow());  // true when never set
        QVERIFY(FollowBox()->isChecked());
        QVERIFY(!FollowBox()->isVisible());
        EnterPitchMode();
        Press(Qt::Key_F6);
        QVERIFY(FollowBox()->isVisible());
        // Clicks the check mark at the left end, because a check box reacts only on its mark and
        // text, and the middle of a wide one can lie beyond them.
        QTest::mouseClick(FollowBox(), Qt::LeftButton, {}, QPoint(8, FollowBox()->height() / 2));
        QVERIFY(!FollowBox()->isChecked());
        QVERIFY(!State()->IsVibratoFollow());
        // The fallback is the opposite of what is expected, so a missing setting would fail here.
        // The check at the end does the same with false.
        QCOMPARE(ModelProvider::GetInstance()->GetBoolValue("preferences", "preferences_overly_vibrato", true), false);
        Press(Qt::Key_F5);
        // Leaving the vibrato tool hides the box but keeps the choice.
        QVERIFY(!FollowBox()->isVisible());

        // A new toolbar reads it back, and gives it to the state.
        State()->SetVibratoFollow(true);
        {
            // The state was just set to true against the stored false, so the second check can
            // hold only if the new toolbar hands the stored value to the state.
            PianoToolBar fresh(State());
            QVERIFY(!fresh.findChild<QCheckBox*>(QStringLiteral("sine_wave_check"))->isChecked());
            QVERIFY(!State()->IsVibratoFollow());
        }
        Press(Qt::Key_F6);
        // The window's own box is still unchecked, so this click turns following on again.
        QTest::mouseClick(FollowBox(), Qt::LeftButton, {}, QPoint(8, FollowBox()->height() / 2));
        QVERIFY(State()->IsVibratoFollow());
        QCOMPARE(ModelProvider::GetInstance()->GetBoolValue("preferences", "preferences_overly_vibrato", false), true);
    }

    // ---- Toolbar: solo and maximise ----

    void soloFollowsTheOpenTrack() {
        QAbstractButton* solo = Button(QStringLiteral("solo_btn_"));
        QVERIFY(solo->isEnabled());
        QVERIFY(!solo->isChecked());
        QSignalSpy asked(TrackModuleService::GetInstance(), &TrackModuleService::SnPianoSoloChanged);

        // Nobody answers: the button shows the flag the track still has.
        QTest::mouseClick(solo, Qt::LeftButton);
        // The click only asks; the toolbar doesn't change the track's flag itself.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().value<std::shared_ptr<Track>>().get(), track.get());
        // A checkable button checks itself when clicked, so it has to be set back to the track's
        // flag when no one has changed that.
        QVERIFY(!solo->isChecked());

        // The track view answers by changing the flag.
        const QMetaObject::Connection answer =
            connect(TrackModuleService::GetInstance(), &TrackModuleService::SnPianoSoloChanged, this,
                    [](const std::shared_ptr<Track>& asked_track) { asked_track->SetSolo(!asked_track->IsSolo()); });
        // The connected lambda runs within the click and changes the flag before the button reads
        // it, so the button ends up checked.
        QTest::mouseClick(solo, Qt::LeftButton);
        disconnect(answer);
        QVERIFY(track->IsSolo());
        QVERIFY(solo->isChecked());

        // Solo changes of tracks: only the open one's shows.
        track->SetSolo(false);
        other_track->SetSolo(true);
        emit PianoModuleService::GetInstance()->TrackSoloChanged(other_track);
        // The open track's flag is already false here, but the button stays as it was: a signal
        // about another track must not make it read anything again.
        QVERIFY(solo->isChecked());
        emit PianoModuleService::GetInstance()->TrackSoloChanged(track);
        QVERIFY(!solo->isChecked());

        // No pattern: disabled.
        emit PianoModuleService::GetInstance()->SwitchPattern(nullptr, nullptr);
        QVERIFY(!solo->isEnabled());
        QVERIFY(!solo->isChecked());
        emit PianoModuleService::GetInstance()->SwitchPattern(other_track,
                                                              std::dynamic_pointer_cast<SingPattern>(
                                                                  other_track->GetPatterns().first()));
        // The button takes the flag of the newly opened track, which was set to solo above,
        // without any solo signal.
        QVERIFY(solo->isEnabled());
        QVERIFY(solo->isChecked());
    }

    void maximiseAsksTheWindow() {
        QSignalSpy max(CreateModuleService::GetInstance(), &CreateModuleService::SnMaxPianoArea);
        QTest::mouseClick(Button(QStringLiteral("expend_btn_")), Qt::LeftButton);
        QCOMPARE(max.size(), 1);
        // Asking for the maximised area leaves the toolbar at its fixed height.
        QCOMPARE(Bar()->height(), PianoToolBar::kHeight);
    }

    // ---- Decisions ----

    // The triplet button shows the work's flag, also one it did not set.
    void tripletButtonShowsTheWorksFlag() {
        // Set on the work behind the toolbar's back; the notification in the next line is what
        // makes the button read it.
        work->SetTriplets(true);
        AudioControl::GetInstance()->NotifyStateChanged();  // as after opening a work
        QAbstractButton* triplets = Button(QStringLiteral("triplets_btn"));
        QVERIFY(triplets->isChecked());
        QCOMPARE(triplets->styleSheet(), QStringLiteral("color:#ffffff;font-size:11px"));
        // The click has to flip the work's flag. If the button kept a state of its own that still
        // said off, this click would set triplets to true again.
        QTest::mouseClick(triplets, Qt::LeftButton);  // the first click turns it off
        QVERIFY(!work->IsTriplets());
        QVERIFY(!triplets->isChecked());
        QCOMPARE(triplets->styleSheet(), QStringLiteral("color:#40ffffff;font-size:11px"));
    }

    // Keys that type text belong to a focused text field; the function keys
    // still act.
    void textFieldKeepsTypedKeys() {
        text_field->setFocus();
        QVERIFY(text_field->hasFocus());
        // In the piano view each of these characters is a shortcut: 1 and 6 choose a division, w,
        // q and e switch modes, t triplets and the backquote snapping. All must arrive as text and
        // leave the flags below unchanged.
        QTest::keyClicks(text_field, QStringLiteral("1wt6qe`"));
        QCOMPARE(text_field->text(), QStringLiteral("1wt6qe`"));
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(work->GetPianoCells(), 8);
        QVERIFY(!State()->IsPhonemeMode());
        QVERIFY(!State()->IsPitchMode());
        QVERIFY(!State()->IsParamsAreaOpen());
        QVERIFY(!work->IsTriplets());
        QVERIFY(work->IsOpenAdsorb());
        // F2 types nothing, so it still chooses the pen although the field has the focus.
        QTest::keyClick(text_field, Qt::Key_F2);
        QCOMPARE(Palette()->GetTool(MenuEditObj::kNoteKind), int(kToolPen));
    }

    // The same for the scene's lyric editor, typed into where the focus is.
    void lyricEditorKeepsTypedKeys() {
        // `value(0)` gives null for an empty list instead of reading past its end, and the next
        // check reports it.
        SingNoteItem* item = State()->SortedNoteItems().value(0);
        QVERIFY(item);
        const QRectF body = item->BodyRect();
        test::DoubleClick(View()->viewport(),
                          View()->mapFromScene(item->mapToScene(QPointF(body.left() + body.width() * 0.6,
                                                                        body.center().y()))));
        EditWordManager* words = EditWordManager::GetInstance();
        // The double click must have opened the editor before any key is sent; otherwise the keys
        // would act as shortcuts.
        QVERIFY(words->IsEditMode());
        QCOMPARE(words->CurrentItem(), item->LyricText());
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_W, Qt::Key_T, Qt::Key_Q, Qt::Key_E, Qt::Key_6}) {
            Press(key);
        }
        // Exactly the typed characters: the note's former lyric is replaced, not added to. The
        // letters are small because the keys are sent without Shift.
        QCOMPARE(words->Editor()->text(), QStringLiteral("1wtqe6"));
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(work->GetPianoCells(), 8);
        QVERIFY(!State()->IsPhonemeMode());
        QVERIFY(!State()->IsPitchMode());
        QVERIFY(!State()->IsParamsAreaOpen());
        QVERIFY(!work->IsTriplets());
    }
};

// Builds the application object and runs the private slots as tests; a slot named like a test with
// `_data` at the end supplies its rows. Because the `Q_OBJECT` class is declared in a .cpp file,
// the generated moc file has to be included after it.
QTEST_MAIN(TestPianoControls)
#include "test_piano_controls.moc"
