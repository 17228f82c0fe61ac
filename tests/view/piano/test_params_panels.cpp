// The parameter panels under the piano roll as the editor window makes
// them: a shown PianoArea over a fixture work, panels opened through the
// state and driven with clicks on their named buttons, menu actions and
// top-edge drags; the hub's margin signal and the piano view checked.

#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include "models/module/PianoModuleService.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/params/LeftWidget.h"
#include "view/piano/params/ParamsArea.h"
#include "view/piano/params/ParamsToolBar.h"
#include "view/piano/params/ParamsWidget.h"
#include "view/piano/params/RightWidget.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

// Every geometry check builds on this size: the parameter area spans the full 900 pixels, its
// bottom lies at y = 600, and 600 is also the height at which an upward drag must stop. The x of
// 450 used in drags and hovers is the middle of the width.
const QSize kAreaSize(900, 600);

MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

// Returned as an int because QCOMPARE needs both sides to have one type; callers cast their
// ToolType constants to match.
int ParamsTool() {
    return Palette()->GetTool(MenuEditObj::kParamsKind);
}

// Renders the icon at a logical 34 by 16 for the given device pixel ratio, so a ratio of 2 asks
// for 68 by 32 device pixels. The ratio must be that of the widget compared with, or the images
// differ in size.
QImage LabelImage(const QString& name, qreal ratio) {
    return QIcon(QStringLiteral(":/img/params/%1").arg(name)).pixmap(QSize(34, 16), ratio).toImage();
}

// Brings the widgets to rest in three steps: queued events such as layout requests go first, then
// the objects given to deleteLater(), then whatever those two steps set off. Deferred deletes need
// a call of their own, since a plain sendPostedEvents() made at the same loop level leaves them
// queued.
void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

// init() gives each test a new fixture work and a shown PianoArea whose parameter area is still
// hidden; the test then calls OpenArea() and acts on the first panel. The accessors ask the area
// anew on each call, so they follow panels being added and closed.
class TestParamsPanels : public test::ViewTestCase {
    Q_OBJECT

private:
    std::unique_ptr<test::FixtureWork> fixture;
    std::shared_ptr<Work> work;
    // Created without a parent and deleted by hand in tidyUp(); the accessors below dereference
    // it, so they work only between init() and tidyUp().
    PianoArea* area = nullptr;

    PianoState* State() const { return area->GetState(); }
    PianoWidget* View() const { return area->GetPianoWidget(); }
    ParamsArea* Params() const { return area->GetParamsArea(); }
    // Ordered from top to bottom. A panel added from the top one takes index 0 and pushes the
    // others down, so a test that follows one panel keeps a pointer to it, not its index.
    QList<QWidget*> Panels() const { return Params()->Panels(); }
    // A panel is known here only as a QWidget, so its parts are found by type; findChild searches
    // all levels of children.
    static ParamsToolBar* ToolBar(QWidget* panel) { return panel->findChild<ParamsToolBar*>(); }
    static ParamsWidget* Body(QWidget* panel) { return panel->findChild<ParamsWidget*>(); }
    static RightWidget* Canvas(QWidget* panel) { return Body(panel)->GetRightWidget(); }
    static LeftWidget* Labels(QWidget* panel) { return Body(panel)->GetLeftWidget(); }
    // Looks the button up by object name and gives null when the panel has none of that name.
    static QAbstractButton* Button(QWidget* panel, const char* name) {
        return panel->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    static QPushButton* KindButton(QWidget* panel, bool edit) {
        return panel->findChild<QPushButton*>(edit ? QStringLiteral("edit_type_btn_")
                                                   : QStringLiteral("preview_type_btn_"));
    }

    // The button must really be on screen, so a click on an add button hidden at three panels
    // fails with the button's name. QVERIFY2 returns from this helper only: no click is sent, the
    // test is marked as failed and its body goes on.
    void Click(QWidget* panel, const char* name) {
        QAbstractButton* button = Button(panel, name);
        QVERIFY2(button && button->isVisible(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The area's y in the piano area's coordinates.
    int AreaTop() const { return Params()->geometry().top(); }

    // Hovers over whatever child of the parameter area lies at `pos` (area
    // coordinates), so the move reaches the area the way the pointer's does.
    void HoverArea(QPoint pos) {
        QWidget* target = Params()->childAt(pos);
        // childAt() gives null where no child lies, as at y = 40 once the panel has been dragged
        // down to 30 pixels; the area itself then gets the move.
        if (!target) {
            target = Params();
        }
        test::Hover(target, target->mapFrom(Params(), pos));
    }

    // A drag of the pointer from `from` by `dy` pixels, both in the piano
    // area's coordinates, delivered as the window system does: the press to
    // the widget under the pointer, which keeps the moves and the release
    // (each mapped anew, as the area moves under it).
    void DragVertically(QPoint from, int dy, int steps = 4) {
        QWidget* target = area->childAt(from);
        QVERIFY(target);
        // The press has to land in the parameter area; a wrong start point would otherwise drag in
        // the piano roll and leave the panels as they were.
        QVERIFY(Params()->isAncestorOf(target) || target == Params());
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(area, from));
        for (int step = 1; step <= steps; ++step) {
            // Multiplying before dividing makes the last step land on dy itself: -40 in 4 steps
            // gives -10, -20, -30 and -40. The mapping is repeated at each step because a resize
            // moves the target, and a point mapped earlier would then mean another place on
            // screen.
            QTest::mouseMove(target, target->mapFrom(area, from + QPoint(0, dy * step / steps)));
            if (step_check) {
                step_check();
            }
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(area, from + QPoint(0, dy)));
    }
    // Called by DragVertically() after each move, while the button is still down. When empty it is
    // skipped. A test that sets it captures its own locals by reference, so it must be cleared
    // before they go.
    std::function<void()> step_check;

    // Settling here lets the layout finish, so tests can read heights and positions straight after
    // the call.
    void OpenArea() {
        State()->SetParamsAreaOpen(true);
        Settle();
    }

    // Compares position and width along with the height: an area 150 high must be at (0, 450) and
    // 900 wide.
    bool OnBottomEdge() const {
        return Params()->geometry() == QRect(0, kAreaSize.height() - Params()->height(), kAreaSize.width(),
                                             Params()->height());
    }

protected:
    // The order matters: the area goes before the work it shows, and Settle() delivers its pending
    // events and deferred deletes while work and fixture still exist. The work is then released
    // ahead of the fixture that opened it. The callback is cleared first, so nothing holds on to
    // the locals of a finished test.
    void tidyUp() override {
        step_check = nullptr;
        delete area;
        area = nullptr;
        Settle();
        work.reset();
        fixture.reset();
    }

private slots:
    void init() {
        fixture = std::make_unique<test::FixtureWork>();
        auto blank = test::MakeBlankWork(38400);
        // One track with one pattern is enough; both are fetched below with first().
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{1920, 3840}});
        work = fixture->Open(blank);
        QVERIFY2(work, qPrintable(fixture->Error()));
        // The lists hold base pointers, and the cast gives null if the first entry is of another
        // kind, which the check after it catches.
        auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
        QVERIFY(track);
        auto pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);

        area = new PianoArea();
        area->InitView();
        area->InitConnect();
        QVERIFY(test::ShowAtSize(area, kAreaSize));
        // The pattern is opened through the hub's signal. The state must hold it as soon as the
        // emit returns, as no events are processed before the comparison.
        emit PianoModuleService::GetInstance()->SwitchPattern(track, pattern);
        QCOMPARE(State()->GetPattern(), pattern);
        QVERIFY(Params());
        // The starting point of every test: without OpenArea() there is no visible panel to click.
        QVERIFY(Params()->isHidden());
    }

    // ---- Opening and closing ----

    void openingShowsOnePanelAndClosingHidesIt() {
        OpenArea();
        QVERIFY(Params()->isVisible());
        QCOMPARE(Panels().size(), 1);
        QCOMPARE(State()->ParamsPanelCount(), 1);
        QCOMPARE(Params()->height(), 150);
        QCOMPARE(Panels().first()->height(), 150);
        QVERIFY(OnBottomEdge());
        // The piano view's scroll bar must keep clear of the panels, so its bottom margin equals
        // the area's height while open and 0 when closed.
        QCOMPARE(View()->ScrollBarBottomMargin(), 150);
        // A new panel edits power, previews volume and holds the pen.
        RightWidget* canvas = Canvas(Panels().first());
        QCOMPARE(canvas->EditType(), kCurvePower);
        QCOMPARE(canvas->PreviewType(), kCurveVolume);
        QCOMPARE(canvas->Tool(), kToolPen);
        QVERIFY(Button(Panels().first(), "pen_btn_")->isChecked());
        QCOMPARE(KindButton(Panels().first(), true)->text(), QStringLiteral("力度"));
        QCOMPARE(KindButton(Panels().first(), false)->text(), QStringLiteral("音量"));
        // The curve canvas lies right of the 82-pixel label column.
        QCOMPARE(Labels(Panels().first())->width(), 82);
        QCOMPARE(canvas->x(), 82);

        State()->SetParamsAreaOpen(false);
        Settle();
        QVERIFY(Params()->isHidden());
        QCOMPARE(View()->ScrollBarBottomMargin(), 0);

        // Opened again, the panel that was there comes back alone.
        State()->SetParamsAreaOpen(true);
        Settle();
        QCOMPARE(Panels().size(), 1);
        QCOMPARE(View()->ScrollBarBottomMargin(), 150);
    }

    // ---- Stack ----

    void addingStacksNewPanelsOnTopUpToThree() {
        OpenArea();
        // Held by pointer because the added panel takes over index 0; a QPointer also turns null
        // if the panel is deleted.
        QPointer<QWidget> first = Panels().first();
        // Created after the area is open, so the margin sent on opening is not among the recorded
        // ones.
        QSignalSpy margins(PianoModuleService::GetInstance(), &PianoModuleService::SetScrollBarBottomMargin);

        Click(first, "add_params_btn_");
        Settle();
        QCOMPARE(Panels().size(), 2);
        QCOMPARE(Panels().at(1), first.data());  // the new one above it
        QCOMPARE(Params()->height(), 300);
        QVERIFY(OnBottomEdge());
        QCOMPARE(Panels().at(0)->geometry().top(), 0);
        QCOMPARE(first->geometry().top(), 150);
        QVERIFY(!margins.isEmpty());
        // Only the last value counts, so the stack may send margins in between as it grows from
        // 150 to 300.
        QCOMPARE(margins.last().at(0).toInt(), 300);
        QCOMPARE(View()->ScrollBarBottomMargin(), 300);

        Click(Panels().at(0), "add_params_btn_");
        Settle();
        QCOMPARE(Panels().size(), 3);
        QCOMPARE(State()->ParamsPanelCount(), 3);
        QCOMPARE(Params()->height(), 450);
        for (QWidget* panel : Panels()) {
            // isHidden() asks about the button itself. isVisible() would also be false if just a
            // parent were hidden.
            QVERIFY(Button(panel, "add_params_btn_")->isHidden());
        }

        // Closing one brings the add button back on the others.
        Click(Panels().at(1), "params_close_");
        Settle();
        QCOMPARE(Panels().size(), 2);
        QCOMPARE(Params()->height(), 300);
        QVERIFY(OnBottomEdge());
        for (QWidget* panel : Panels()) {
            QVERIFY(!Button(panel, "add_params_btn_")->isHidden());
        }
    }

    // Removal has to subtract the height the panel has now and not the 150 it began with. The
    // lower panel grows to 190, the area to 150 + 190 = 340, and closing it must leave 150;
    // subtracting 150 would leave 190.
    void removingShrinksByThePanelsCurrentHeight() {
        OpenArea();
        Click(Panels().first(), "add_params_btn_");
        Settle();
        QWidget* lower = Panels().at(1);
        // The lower panel's top edge, dragged up 40 pixels.
        DragVertically(QPoint(450, AreaTop() + 150), -40);
        QCOMPARE(lower->height(), 190);
        QCOMPARE(Params()->height(), 340);

        Click(lower, "params_close_");
        // Checked without Settle(), so the height has to be right by the time the click returns.
        QCOMPARE(Params()->height(), 150);
        QVERIFY(OnBottomEdge());
        QCOMPARE(View()->ScrollBarBottomMargin(), 150);
    }

    // The close button's click removes the panel holding that very button:
    // the panel goes out of sight and out of the layout at once and is
    // deleted only after the click has been delivered.
    void closingEveryPanelIncludingTheLast() {
        OpenArea();
        Click(Panels().first(), "add_params_btn_");
        Settle();
        Click(Panels().first(), "add_params_btn_");
        Settle();
        QCOMPARE(Panels().size(), 3);

        // `left` is the number of panels that remain after the click. The index picks a different
        // position each round: the top one of three, the lower one of two, then the single one.
        // The expected heights are 300, 150 and 0.
        for (int left = 2; left >= 0; --left) {
            QPointer<QWidget> panel = Panels().at(left == 1 ? 1 : 0);
            // Tracks the clicked button as well, to show that it lives through its own click and
            // then goes with the panel.
            QPointer<QAbstractButton> close = Button(panel, "params_close_");
            Click(panel, "params_close_");
            QVERIFY(panel);  // still there: it is deleted later
            QVERIFY(panel->isHidden());
            // The list, the count and the margin must already leave the panel out here, though its
            // object still exists until Settle() runs.
            QCOMPARE(Panels().size(), left);
            QCOMPARE(State()->ParamsPanelCount(), left);
            QCOMPARE(Params()->height(), 150 * left);
            QCOMPARE(View()->ScrollBarBottomMargin(), 150 * left);
            QVERIFY(OnBottomEdge());
            Settle();
            QVERIFY(!panel);
            QVERIFY(!close);
        }
        // Closing the last panel does not close the area: it stays shown with a height of 0.
        QVERIFY(Params()->isVisible());
    }

    // ---- Resizing ----

    void draggingTheTopEdge_data() {
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("panel_height");

        // The panel starts at 150, so up 60 gives 210 and down 50 gives 100. The other two rows
        // overshoot: 150 - 400 is cut off at 30, and 150 + 1000 at 600.
        QTest::newRow("up 60") << -60 << 210;
        QTest::newRow("down 50") << 50 << 100;
        QTest::newRow("down stops at 30") << 400 << 30;
        QTest::newRow("up stops at the roll's height") << -1000 << kAreaSize.height();
    }

    void draggingTheTopEdge() {
        QFETCH(int, dy);
        QFETCH(int, panel_height);
        OpenArea();
        QWidget* panel = Panels().first();
        QSignalSpy margins(PianoModuleService::GetInstance(), &PianoModuleService::SetScrollBarBottomMargin);

        // One pixel below the area's top edge: the area begins at y = 450, so the press is at 451
        // in the piano area.
        const QPoint grip(450, AreaTop() + 1);
        int checks = 0;
        step_check = [&] {
            // Each resize tells the piano view at once.
            ++checks;
            QVERIFY(!margins.isEmpty());
            QCOMPARE(margins.last().at(0).toInt(), Params()->height());
            QCOMPARE(View()->ScrollBarBottomMargin(), Params()->height());
            QVERIFY(OnBottomEdge());
        };
        DragVertically(grip, dy);
        step_check = nullptr;
        // Four is the default number of steps in DragVertically(). The count shows that the checks
        // in the callback did run; a drag given up at its first checks would leave it at 0.
        QCOMPARE(checks, 4);
        QCOMPARE(panel->height(), panel_height);
        QCOMPARE(Params()->height(), panel_height);

        // Released: a move no longer resizes.
        HoverArea(QPoint(450, 40));
        QCOMPARE(panel->height(), panel_height);
    }

    void resizeCursorOnlyOverAGrip_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("grip");

        // y counts from the area's top, with two panels of 150 meeting at y = 150. The grip
        // reaches to both sides of that seam, so 148 counts as grip though it lies in the upper
        // panel, while 3 is already too far below the top edge.
        QTest::newRow("top edge") << 1 << true;
        QTest::newRow("3 below the top edge") << 3 << false;
        QTest::newRow("inside the upper panel") << 80 << false;
        QTest::newRow("just above the lower panel") << 148 << true;
        QTest::newRow("lower panel's top edge") << 151 << true;
        QTest::newRow("inside the lower panel") << 200 << false;
    }

    void resizeCursorOnlyOverAGrip() {
        QFETCH(int, y);
        QFETCH(bool, grip);
        OpenArea();
        Click(Panels().first(), "add_params_btn_");
        Settle();

        HoverArea(QPoint(450, y));
        // The attribute tells whether the area has a cursor of its own. cursor() alone can't show
        // that, since without one it returns the parent's.
        QCOMPARE(Params()->testAttribute(Qt::WA_SetCursor), grip);
        if (grip) {
            QCOMPARE(Params()->cursor().shape(), Qt::SizeVerCursor);
        }
        // Moving off the grip takes the cursor away again.
        HoverArea(QPoint(450, 100));
        QVERIFY(!Params()->testAttribute(Qt::WA_SetCursor));
    }

    // ---- Toolbar ----

    void kindMenus_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("labels");  // the kind the label column shows after

        // `kind` serves as curve type and as position in the menu: 0 is none, 1 power, 2 volume. A
        // new panel edits power, so the labels start at 1; they change only with the edited kind,
        // and choosing none leaves them alone.
        QTest::newRow("edit volume") << true << 2 << QStringLiteral("音量") << 2;
        QTest::newRow("edit none keeps the labels") << true << 0 << QStringLiteral(" - ") << 1;
        QTest::newRow("edit power") << true << 1 << QStringLiteral("力度") << 1;
        QTest::newRow("preview power") << false << 1 << QStringLiteral("力度") << 1;
        QTest::newRow("preview none") << false << 0 << QStringLiteral(" - ") << 1;
    }

    void kindMenus() {
        QFETCH(bool, edit);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, labels);
        OpenArea();
        QWidget* panel = Panels().first();
        QPushButton* button = KindButton(panel, edit);
        QVERIFY(button->menu());
        const QList<QAction*> actions = button->menu()->actions();
        QCOMPARE(actions.size(), 3);
        QSignalSpy changed(State(), &PianoState::SnParamsWidgetChanged);

        // Triggering the action has the effect of choosing it, without opening the menu's popup.
        actions.at(kind)->trigger();

        QCOMPARE(button->text(), text);
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions.at(i)->isChecked(), i == kind);
        }
        RightWidget* canvas = Canvas(panel);
        QCOMPARE(static_cast<int>(edit ? canvas->EditType() : canvas->PreviewType()), kind);
        QCOMPARE(static_cast<int>(edit ? ToolBar(panel)->EditIndex() : ToolBar(panel)->PreviewIndex()), kind);
        // One signal is expected in each row, also in "edit power", which picks the kind already
        // in use.
        QCOMPARE(changed.size(), 1);

        LeftWidget* left = Labels(panel);
        QCOMPARE(static_cast<int>(left->ShownType()), labels);
        const QString high = labels == 2 ? QStringLiteral("volume_high") : QStringLiteral("power_high");
        const QString low = labels == 2 ? QStringLiteral("volume_low") : QStringLiteral("power_low");
        const qreal ratio = left->devicePixelRatioF();
        const QImage up = left->findChild<QLabel*>(QStringLiteral("up_label"))->pixmap().toImage();
        const QImage down = left->findChild<QLabel*>(QStringLiteral("down_label"))->pixmap().toImage();
        // Two null images compare equal, so without this check missing label pictures on both
        // sides would pass.
        QVERIFY(!up.isNull());
        QCOMPARE(up, LabelImage(high, ratio));
        QCOMPARE(down, LabelImage(low, ratio));
    }

    void exchangeSwapsDifferentKinds() {
        OpenArea();
        QWidget* panel = Panels().first();
        ParamsToolBar* bar = ToolBar(panel);
        // The spies watch the toolbar's own signals, to show that an exchange announces each side
        // once and, with equal kinds, not at all.
        QSignalSpy edits(bar, &ParamsToolBar::SignalEditType);
        QSignalSpy previews(bar, &ParamsToolBar::SignalPreviewType);

        Click(panel, "exchange_btn_");
        QCOMPARE(KindButton(panel, true)->text(), QStringLiteral("音量"));
        QCOMPARE(KindButton(panel, false)->text(), QStringLiteral("力度"));
        QCOMPARE(Canvas(panel)->EditType(), kCurveVolume);
        QCOMPARE(Canvas(panel)->PreviewType(), kCurvePower);
        QCOMPARE(Labels(panel)->ShownType(), kCurveVolume);
        QVERIFY(KindButton(panel, true)->menu()->actions().at(kCurveVolume)->isChecked());
        QVERIFY(KindButton(panel, false)->menu()->actions().at(kCurvePower)->isChecked());
        QCOMPARE(edits.size(), 1);
        QCOMPARE(previews.size(), 1);

        // Equal kinds: nothing happens.
        KindButton(panel, false)->menu()->actions().at(kCurveVolume)->trigger();
        // Choosing volume for the preview has just sent a signal of its own, so the spies are
        // emptied before the second exchange.
        edits.clear();
        previews.clear();
        Click(panel, "exchange_btn_");
        QCOMPARE(edits.size(), 0);
        QCOMPARE(previews.size(), 0);
        QCOMPARE(Canvas(panel)->EditType(), kCurveVolume);
        QCOMPARE(Canvas(panel)->PreviewType(), kCurveVolume);
        QCOMPARE(KindButton(panel, true)->text(), QStringLiteral("音量"));
    }

    void toolButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("tool");  // the palette's and the canvas's
        QTest::addColumn<QString>("cursor");

        // The number is the tool's value as an int, and the path is what ToolCursor() takes to
        // build the cursor to compare with.
        QTest::newRow("pen") << QStringLiteral("pen_btn_") << 1 << QStringLiteral(":/cursor/cursor_pen");
        QTest::newRow("eraser") << QStringLiteral("erase_btn_") << 2 << QStringLiteral(":/cursor/cursor_eraser");
        QTest::newRow("fader") << QStringLiteral("fader_btn_") << 7 << QStringLiteral(":/cursor/cursor_move_vertical");
    }

    void toolButtons() {
        QFETCH(QString, button);
        QFETCH(int, tool);
        QFETCH(QString, cursor);
        OpenArea();
        QWidget* panel = Panels().first();
        // Start from another tool, so that each click changes something.
        Click(panel, tool == kToolFader ? "erase_btn_" : "fader_btn_");
        // Set up after the preparing click, so that it records only the click under test.
        QSignalSpy tools(ToolBar(panel), &ParamsToolBar::SignalToolType);

        Click(panel, qPrintable(button));

        QCOMPARE(ParamsTool(), tool);
        for (const char* name : {"pen_btn_", "erase_btn_", "fader_btn_"}) {
            // The chosen button must be checked and the other two unchecked, so the three exclude
            // one another.
            QCOMPARE(Button(panel, name)->isChecked(), QString::fromLatin1(name) == button);
        }
        QCOMPARE(tools.size(), 1);
        QCOMPARE(static_cast<int>(Canvas(panel)->Tool()), tool);
        // The canvas has to show the same cursor picture as the piano view makes for this tool,
        // compared pixel by pixel.
        QCOMPARE(Canvas(panel)->cursor().pixmap().toImage(), View()->ToolCursor(cursor).pixmap().toImage());
        QCOMPARE(Canvas(panel)->cursor().hotSpot(), QPoint(6, 20));
    }

    void toolButtonSlotIgnoresOtherTools_data() {
        QTest::addColumn<int>("type");
        // The anchor and the vibrato are tools without a button among the three here; 42 and -1
        // come in through the cast.
        QTest::newRow("anchor") << int(kToolAnchor);
        QTest::newRow("vibrato") << int(kToolVibrato);
        QTest::newRow("unknown") << 42;
        QTest::newRow("negative") << -1;
    }

    void toolButtonSlotIgnoresOtherTools() {
        QFETCH(int, type);
        OpenArea();
        QWidget* panel = Panels().first();
        // The eraser is chosen because a new panel holds the pen: a slot that fell back to the pen
        // would go unnoticed if the pen were already active.
        Click(panel, "erase_btn_");
        QSignalSpy tools(ToolBar(panel), &ParamsToolBar::SignalToolType);

        ToolBar(panel)->OnToolButtonClicked(static_cast<ToolType>(type));

        QCOMPARE(tools.size(), 0);
        QCOMPARE(ParamsTool(), static_cast<int>(kToolEraser));
        QVERIFY(Button(panel, "erase_btn_")->isChecked());
        QVERIFY(!Button(panel, "pen_btn_")->isChecked());
        QVERIFY(!Button(panel, "fader_btn_")->isChecked());
        QCOMPARE(Canvas(panel)->Tool(), kToolEraser);
    }

    // The tool from a panel's menu (through ToolTypeChanged) and a new note
    // selection (NoteSelected) reach the toolbar.
    void canvasSignalsReachTheToolbar() {
        OpenArea();
        QWidget* panel = Panels().first();
        // Signals are public in Qt, so the test emits them in the canvas's place. A selected note
        // switches to the fader, and the eraser sent afterwards differs from it, so each step
        // shows a change.
        emit Canvas(panel)->NoteSelected();
        QCOMPARE(ParamsTool(), static_cast<int>(kToolFader));
        QVERIFY(Button(panel, "fader_btn_")->isChecked());
        QCOMPARE(Canvas(panel)->Tool(), kToolFader);
        emit Canvas(panel)->ToolTypeChanged(kToolEraser);
        QCOMPARE(ParamsTool(), static_cast<int>(kToolEraser));
        QCOMPARE(Canvas(panel)->Tool(), kToolEraser);
    }

    // The centre line is a power (and none) look: volume's middle is its
    // neutral 1.0, drawn by the curve itself. The dashed lines show always.
    // Without an open pattern only these background lines are drawn.
    void backgroundLines() {
        OpenArea();
        // Removes the pattern that init() opened, so that no curve or note can colour the rows
        // looked at below.
        State()->SwitchPattern(nullptr, nullptr);
        QWidget* panel = Panels().first();
        RightWidget* canvas = Canvas(panel);
        // Rows are compared with a row of plain background.
        auto row_drawn = [](const QImage& image, int y, int background_y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != image.pixel(x, background_y)) {
                    return true;
                }
            }
            return false;
        };
        const int h = canvas->height();
        QVERIFY(h > 40);
        const int plain = h / 3;
        // Pixels: the curves are only painted; which rows they cover is the behaviour.
        QImage power = canvas->grab().toImage().scaled(canvas->size());
        QVERIFY(row_drawn(power, h / 2, plain));
        QVERIFY(row_drawn(power, h * 15 / 100, plain));
        QVERIFY(row_drawn(power, h - h * 15 / 100, plain));

        KindButton(panel, true)->menu()->actions().at(kCurveVolume)->trigger();
        // Scaling back to the widget's size makes image rows equal widget rows, also on a screen
        // where the grab has more pixels.
        QImage volume = canvas->grab().toImage().scaled(canvas->size());
        QVERIFY(!row_drawn(volume, h / 2, plain));
        QVERIFY(row_drawn(volume, h * 15 / 100, plain));
    }

    // ---- Forwarding to the piano view ----

    void horizontalWheelScrollsThePianoView() {
        OpenArea();
        area->JumpPatternViewPort(19200, 60.0);
        RightWidget* canvas = Canvas(Panels().first());
        // Read after the jump, so that only the wheel can account for a change in the scroll
        // position.
        const int before = View()->horizontalScrollBar()->value();
        const double factor = View()->GetScaledXAxis()->scale_factor();
        QVERIFY(test::Wheel(canvas, QPoint(200, 40), QPoint(-120, 0)));
        QVERIFY(View()->horizontalScrollBar()->value() != before);
        QCOMPARE(View()->GetScaledXAxis()->scale_factor(), factor);
    }

    void verticalWheelZoomsAboutThePointer_data() {
        QTest::addColumn<int>("x");  // in the canvas
        QTest::addColumn<int>("angle");
        // The two rows use different x positions, so a zoom about one fixed point could not keep
        // the tick in place in both.
        QTest::newRow("in") << 300 << 120;
        QTest::newRow("out") << 500 << -120;
    }

    void verticalWheelZoomsAboutThePointer() {
        QFETCH(int, x);
        QFETCH(int, angle);
        OpenArea();
        area->JumpPatternViewPort(19200, 60.0);
        RightWidget* canvas = Canvas(Panels().first());
        ScaledXAxis* axis = View()->GetScaledXAxis();
        const QPoint at(x, 40);
        // Canvas and viewport have different origins, so the point goes through global
        // coordinates. The tick under it is noted before the wheel turns, to be found again after
        // the zoom.
        const int viewport_x = View()->viewport()->mapFromGlobal(canvas->mapToGlobal(at)).x();
        const int tick = axis->ViewXToTick(viewport_x);
        const double factor = axis->scale_factor();
        QSignalSpy zooms(axis, &BaseScale::OtherWidgetScaleXChanged);

        QVERIFY(test::Wheel(canvas, at, QPoint(0, angle)));

        // The view got the pointer in its viewport's coordinates.
        QCOMPARE(zooms.size(), 1);
        // The signal's second argument is the point the zoom is centred on.
        QCOMPARE(zooms.first().at(1).toPointF(), QPointF(View()->viewport()->mapFromGlobal(canvas->mapToGlobal(at))));

        QVERIFY(angle > 0 ? axis->scale_factor() > factor : axis->scale_factor() < factor);
        // The tick under the pointer stays there (to a pixel).
        QVERIFY2(std::abs(axis->TickToViewX(tick) - viewport_x) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(axis->TickToViewX(tick)).arg(viewport_x)));
    }

    void pinchReachesThePianoView() {
        OpenArea();
        area->JumpPatternViewPort(19200, 60.0);
        QWidget* panel = Panels().first();
        ScaledXAxis* axis = View()->GetScaledXAxis();
        QPointF seen;
        // The event lives only as long as its delivery, so the position is copied out inside the
        // slot.
        connect(axis, &BaseScale::OtherWidgetNativeEventChanged, this,
                [&seen](QNativeGestureEvent* event) { seen = event->position(); });
        for (QWidget* target : {static_cast<QWidget*>(Canvas(panel)), static_cast<QWidget*>(Labels(panel))}) {
            // Read anew for each target because the zoom adds up: after the canvas it is 1.25
            // times the first factor, after the labels 1.5625 times.
            const double factor = axis->scale_factor();
            const QPointF pos(40, 40);
            const QPointF in_viewport = View()->viewport()->mapFromGlobal(target->mapToGlobal(pos));
            QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, pos, pos,
                                      target->mapToGlobal(pos), 0.25, QPointF());
            // Delivered directly and synchronously, so the result can be checked on the next line.
            qApp->notify(target, &pinch);
            QVERIFY(pinch.isAccepted());
            // A pinch value of 0.25 multiplies the scale by 1 + 0.25. The tolerance is relative to
            // the factor and allows for floating-point rounding only.
            QVERIFY(qAbs(axis->scale_factor() - factor * 1.25) < 1e-9 * factor);
            QCOMPARE(seen, in_viewport);
        }
    }
};

// Supplies a main() with a QApplication, which widgets need, and runs the private slots as tests.
// As the class is declared in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestParamsPanels)
#include "test_params_panels.moc"
