// The one undo stack behind the history view: what each change of the stack
// position stops (playback, the rendering pass), the editing gate on undo,
// redo and history clicks, the clean state the editor's modified flag
// follows, and the history list itself.
#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

#include <memory>

#include "models/audio/AudioControl.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/undo/UndoWidget.h"
#include "view/undo/VNUndoCmd.h"

using namespace vynoa;

namespace {

// Sets the value the test reads: `to` on redo, `from` on undo.
class SetValueCommand : public VNUndoCmd {
public:
    // The old value is read when the command is built, not when it is pushed. Children of one
    // macro that are built back to back therefore all hold the value from before the macro, and
    // undoing them in reverse still ends on it.
    SetValueCommand(int* value, int to, bool need_reset_ai, bool need_reset_play, QUndoCommand* parent = nullptr)
        : VNUndoCmd(parent, need_reset_ai, need_reset_play), value_(value), from_(*value), to_(to) {
        setText(QStringLiteral("设为 %1").arg(to));
    }
    // The base call redoes any children first; this command's own value is written last and wins.
    void redo() override {
        QUndoCommand::redo();
        *value_ = to_;
    }
    void undo() override {
        QUndoCommand::undo();
        *value_ = from_;
    }

private:
    // Borrowed from the test, which must keep the integer alive as long as the stack can still run
    // the command.
    int* value_;
    int from_;
    int to_;
};

// The same for a command that is not a VNUndoCmd.
class PlainSetValueCommand : public QUndoCommand {
public:
    // Carries no reset flags, so it shows how the handler treats a command that cannot state its
    // needs: the plain row expects an interrupt and no pause.
    PlainSetValueCommand(int* value, int to, QUndoCommand* parent = nullptr)
        : QUndoCommand(parent), value_(value), from_(*value), to_(to) {}
    // Skips the base class, so children would not run; the scripts use this command as a leaf.
    void redo() override { *value_ = to_; }
    void undo() override { *value_ = from_; }

private:
    int* value_;
    int from_;
    int to_;
};

// Counts what the reset handler stops: ForcePause on the transport, and
// interrupt requests (type 4) with "wr_error_code" 1 on the provider hub.
class ResetCounter {
public:
    // Connected without a receiver object, so Qt has no lifetime to follow for these lambdas. Both
    // handles are kept for the destructor to cut.
    ResetCounter() {
        pause_ = QObject::connect(AudioControl::GetInstance(), &AudioControl::ForcePause, [this] { ++pauses_; });
        request_ = QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering,
                                    [this](const WorkRenderingRequestEvent& event) {
                                        if (event.GetType() == WorkRenderingRequestEvent::kInterrupt &&
                                            event.GetParams().value(QStringLiteral("wr_error_code")).toInt() == 1) {
                                            ++interrupts_;
                                        }
                                    });
    }
    // The two senders are singletons that outlive the counter; without this a later signal would
    // write through a dangling pointer.
    ~ResetCounter() {
        QObject::disconnect(pause_);
        QObject::disconnect(request_);
    }
    // A copy would hold the same connection handles while the lambdas went on counting in the
    // original, and destroying either one would disconnect both.
    ResetCounter(const ResetCounter&) = delete;
    ResetCounter& operator=(const ResetCounter&) = delete;

    void Clear() { pauses_ = interrupts_ = 0; }
    int Pauses() const { return pauses_; }
    int Interrupts() const { return interrupts_; }

private:
    QMetaObject::Connection pause_;
    QMetaObject::Connection request_;
    int pauses_ = 0;
    int interrupts_ = 0;
};

}  // namespace

class TestUndoPresenter : public test::ViewTestCase {
    Q_OBJECT

    std::unique_ptr<UndoWidget> widget_;
    // Written by the commands themselves, which makes it the evidence of what really ran, next to
    // the stack's own index.
    int value_ = 0;

    // The stack is reached through the widget, so this may not be called once a test has reset the
    // widget.
    QUndoStack* Stack() const { return widget_->GetPresenter()->GetUndoStack(); }
    UndoModuleService* Hub() const { return UndoModuleService::GetInstance(); }

    // Row 0 is the view's entry for the empty stack, so row N stands for stack index N. The
    // rectangle is valid only while the view is laid out and the row visible, which is why init
    // shows the widget.
    QPoint RowCentre(int row) const {
        QUndoView* view = widget_->GetUndoView();
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    void ClickRow(int row) const {
        QTest::mouseClick(widget_->GetUndoView()->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(row));
    }

    // Runs a script of words separated by blanks:
    //   ff, ft, tf, tt      push a VNUndoCmd with (need_reset_ai, need_reset_play)
    //   plain               push a plain QUndoCommand without children
    //   m:<child>+<child>…  push a plain macro with those children (ff … tt, plain)
    //   undo, redo          ask the hub
    //   jump:N              click row N of the history view
    //   clean, clear        SetClean, ClearUndoStack on the hub
    //   |                   calls `mark` (the test starts counting there)
    void Run(const QString& script, const std::function<void()>& mark = {}) {
        // Words run strictly from left to right. For example "ft tf | undo" pushes two commands,
        // calls mark, then undoes to index 1, so the test counts the undo and not the pushes. A
        // word that matches no branch is taken for a command to push.
        for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (word == QLatin1String("|")) {
                if (mark) {
                    mark();
                }
            } else if (word == QLatin1String("undo")) {
                emit Hub()->Undo();
            } else if (word == QLatin1String("redo")) {
                emit Hub()->Redo();
            } else if (word == QLatin1String("clean")) {
                emit Hub()->SetClean();
            } else if (word == QLatin1String("clear")) {
                emit Hub()->ClearUndoStack();
            } else if (word.startsWith(QLatin1String("jump:"))) {
                ClickRow(word.mid(5).toInt());
            } else if (word.startsWith(QLatin1String("m:"))) {
                // Children attach themselves through their parent pointer, so the returned
                // pointers are dropped and the macro owns them. They are added before the push
                // because the push runs the macro straight away.
                auto* macro = new QUndoCommand(QStringLiteral("宏"));
                for (const QString& child : word.mid(2).split(QLatin1Char('+'))) {
                    MakeCommand(child, macro);
                }
                emit Hub()->PushCommand(macro);
            } else {
                emit Hub()->PushCommand(MakeCommand(word, nullptr));
            }
        }
    }
    // Commands are numbered in the order they are built, the first setting 1, the second 2. After
    // plain pushes and undos the value therefore equals the stack index, as in "ff ff ff undo",
    // which leaves both at 2. Macro children use up numbers too.
    QUndoCommand* MakeCommand(const QString& word, QUndoCommand* parent) {
        const int to = ++next_value_;
        if (word == QLatin1String("plain")) {
            return new PlainSetValueCommand(&value_, to, parent);
        }
        // The first letter gives need_reset_ai and the second need_reset_play; a letter other than
        // t counts as false, so just the length is asserted.
        Q_ASSERT(word.size() == 2);
        return new SetValueCommand(&value_, to, word.at(0) == QLatin1Char('t'), word.at(1) == QLatin1Char('t'),
                                   parent);
    }
    int next_value_ = 0;

protected:
    void tidyUp() override {
        // Also correct after a test that has already reset the widget, since resetting an empty
        // pointer does nothing.
        widget_.reset();
    }

private slots:
    void init() {
        // Cleared before the first command is built, because commands copy the value as their undo
        // state.
        value_ = 0;
        next_value_ = 0;
        widget_ = std::make_unique<UndoWidget>();
        widget_->InitView();
        widget_->InitConnect();
        QVERIFY(test::ShowAtSize(widget_.get(), QSize(250, 600)));
        // The audio control is shared by all tests; a pass still running here would block undo,
        // redo and history clicks in the next one.
        QVERIFY(AudioControl::GetInstance()->IsPassFinished());
    }

    // need_reset_ai shows up as an interrupt and need_reset_play as a pause. The index column
    // proves the script ended where the row assumes.
    void resetHandler_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<int>("interrupts");
        QTest::newRow("push (false, false)") << "| ff" << 1 << 0 << 0;
        QTest::newRow("push (true, false)") << "| tf" << 1 << 0 << 1;
        QTest::newRow("push (false, true)") << "| ft" << 1 << 1 << 0;
        QTest::newRow("push (true, true)") << "| tt" << 1 << 1 << 1;
        // The first child decides for the whole macro: its (false, false) stops nothing although
        // the second child asks for both.
        QTest::newRow("macro, first child (false, false)") << "| m:ff+tt+plain" << 1 << 0 << 0;
        QTest::newRow("macro, first child plain") << "| m:plain+ft" << 1 << 0 << 1;
        QTest::newRow("plain command") << "| plain" << 1 << 0 << 1;
        // Nothing lies below index 0, so the undone command's two flags have no effect.
        QTest::newRow("undo back to index 0") << "tt | undo" << 0 << 0 << 0;
        // After the undo the index is 1 and the command below it is ft: one pause, and no
        // interrupt from the undone tf.
        QTest::newRow("undo: the command below counts") << "ft tf | undo" << 1 << 1 << 0;
        QTest::newRow("redo: the redone command counts") << "tt ft undo | redo" << 2 << 1 << 0;
        // From 4 to 1: one pass with the first command (pause only); a pass
        // per step would also count the third and second commands.
        QTest::newRow("history jump over several") << "ft tf tt ff | jump:1" << 1 << 1 << 0;
        // The jump passes over tt and ff and lands on ft, so one pause is expected and the
        // interrupt tt would ask for must not appear.
        QTest::newRow("history jump forward") << "tt ff ft undo undo undo | jump:3" << 3 << 1 << 0;
    }
    void resetHandler() {
        QFETCH(QString, script);
        QFETCH(int, index);
        QFETCH(int, pauses);
        QFETCH(int, interrupts);
        ResetCounter counter;
        // The counter listens from the start, and clearing it at the bar discards what the
        // preparing pushes stopped.
        Run(script, [&counter] { counter.Clear(); });
        QCOMPARE(Stack()->index(), index);
        QCOMPARE(counter.Pauses(), pauses);
        QCOMPARE(counter.Interrupts(), interrupts);
    }

    void pushRunsTheCommandOnce() {
        // The stack runs each command as it is pushed, so the value is the second command's number
        // without any redo being asked for.
        Run(QStringLiteral("ff ff"));
        QCOMPARE(value_, 2);
        QCOMPARE(Stack()->count(), 2);
        emit Hub()->PushCommand(nullptr);  // refused, not a crash
        QCOMPARE(Stack()->count(), 2);
    }

    // Without the history view there is no stack: a pushed command is
    // dropped, not leaked, and never runs.
    // A listener that is not the stack's owner (a spy, a logger) takes
    // nothing over: the command is still dropped.
    void pushWithoutAStackDropsTheCommand_data() {
        QTest::addColumn<bool>("spied");
        QTest::newRow("nobody listens") << false;
        QTest::newRow("a spy listens") << true;
    }
    void pushWithoutAStackDropsTheCommand() {
        QFETCH(bool, spied);
        // Ownership of the stack follows the widget's life: the hub reports an owner now and none
        // after the reset.
        QVERIFY(Hub()->HasStackOwner());
        widget_.reset();
        QVERIFY(!Hub()->HasStackOwner());
        // Reports its own destruction through a flag outside the object, since the object cannot
        // be asked afterwards, and would write 7 if it ever ran.
        struct Watched : QUndoCommand {
            Watched(int* value, bool* deleted) : value(value), deleted(deleted) {}
            ~Watched() override { *deleted = true; }
            void redo() override { *value = 7; }
            int* value;
            bool* deleted;
        };
        std::unique_ptr<QSignalSpy> spy;
        if (spied) {
            spy = std::make_unique<QSignalSpy>(Hub(), &UndoModuleService::PushCommand);
        }
        bool deleted = false;
        emit Hub()->PushCommand(new Watched(&value_, &deleted));
        // Checked right after the emit, so the command must be gone by the time the emit returns
        // and not at some later turn of the event loop.
        QVERIFY(deleted);
        QCOMPARE(value_, 0);
        if (spy) {
            // The pointer the spy recorded is dangling by now, so the test reads the number of
            // signals and leaves the argument alone.
            QCOMPARE(spy->count(), 1);
        }
    }

    void editGateHoldsTheStackDuringAPass() {
        // Stops at index 2 of 3, where both an undo and a redo are possible; a request that
        // slipped through would change the index.
        Run(QStringLiteral("ff ff ff undo"));
        QCOMPARE(Stack()->index(), 2);
        QCOMPARE(value_, 2);

        test::StartRenderingPass();
        QVERIFY(!AudioControl::GetInstance()->IsPassFinished());
        emit Hub()->Undo();
        emit Hub()->Redo();
        // The view can move the stack by itself, without the hub, so click, double click, drag and
        // keys are each tried during the pass.
        ClickRow(0);
        QTest::mouseDClick(widget_->GetUndoView()->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(1));
        test::Drag(widget_->GetUndoView()->viewport(), RowCentre(2), RowCentre(0));
        widget_->GetUndoView()->setFocus();
        QTest::keyClick(widget_->GetUndoView(), Qt::Key_Up);
        QTest::keyClick(widget_->GetUndoView(), Qt::Key_Home);
        QCOMPARE(Stack()->index(), 2);
        QCOMPARE(value_, 2);
        // The highlighted row must hold still too, or the list would point at a state the stack is
        // not in.
        QCOMPARE(widget_->GetUndoView()->currentIndex().row(), 2);

        // The same kinds of request work again once the pass has ended, which shows that the pass
        // held them back and not the test's set-up.
        test::EndRenderingPass();
        emit Hub()->Undo();
        QCOMPARE(Stack()->index(), 1);
        QCOMPARE(value_, 1);
        emit Hub()->Redo();
        QCOMPARE(Stack()->index(), 2);
        QCOMPARE(value_, 2);
        ClickRow(3);
        QCOMPARE(Stack()->index(), 3);
        QCOMPARE(value_, 3);
        // Home selects row 0, the empty stack, so all three commands are undone and the value is 0
        // again.
        QTest::keyClick(widget_->GetUndoView(), Qt::Key_Home);
        QCOMPARE(Stack()->index(), 0);
        QCOMPARE(value_, 0);
    }

    void cleanState_data() {
        // Each script's expected list holds the CleanChanged values after the bar, in order. An
        // empty list means no signal at all, not a repeated value.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<bool>>("changes");
        QTest::addColumn<bool>("clean");
        QTest::newRow("push") << "| ff" << QList<bool>{false} << false;
        QTest::newRow("set clean") << "ff | clean" << QList<bool>{true} << true;
        QTest::newRow("undo past the save") << "ff clean | undo" << QList<bool>{false} << false;
        QTest::newRow("redo back to the save") << "ff clean undo | redo" << QList<bool>{true} << true;
        // The clean index is 2: the jump to 0 leaves it and gives false, the jump to 2 returns to
        // it and gives true.
        QTest::newRow("jump away and back") << "ff ff clean | jump:0 jump:2" << QList<bool>{false, true} << true;
        // The saved state is gone for good: nothing brings the stack back to it.
        QTest::newRow("push after an undo below the clean point")
            << "ff ff clean undo undo | ff undo redo" << QList<bool>{} << false;
        // An emptied stack counts as clean, so clearing a modified one gives true, while the clean
        // one in the next row has nothing to announce.
        QTest::newRow("clear a modified stack") << "ff ff | clear" << QList<bool>{true} << true;
        QTest::newRow("clear a clean stack") << "ff clean | clear" << QList<bool>{} << true;
    }
    void cleanState() {
        QFETCH(QString, script);
        QFETCH(QList<bool>, changes);
        QFETCH(bool, clean);
        // Listens before the script starts and is emptied at the bar, so changes made by the
        // preparation do not reach the comparison.
        QSignalSpy spy(Hub(), &UndoModuleService::CleanChanged);
        Run(script, [&spy] { spy.clear(); });
        QList<bool> seen;
        for (const QList<QVariant>& args : spy) {
            seen.append(args.at(0).toBool());
        }
        QCOMPARE(seen, changes);
        QCOMPARE(Stack()->isClean(), clean);
    }

    void clearAnnouncesTheEmptyStack() {
        // Leaves one command to undo and one to redo, so clearing must turn both abilities off and
        // each signal has a real change to report.
        Run(QStringLiteral("tt tt undo"));
        QSignalSpy occurs(Hub(), &UndoModuleService::OccursChanged);
        QSignalSpy can_undo(Hub(), &UndoModuleService::CanUndoChanged);
        QSignalSpy can_redo(Hub(), &UndoModuleService::CanRedoChanged);
        ResetCounter counter;
        emit Hub()->ClearUndoStack();
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(occurs.count(), 1);
        QCOMPARE(occurs.at(0).at(0).toInt(), 0);
        QCOMPARE(can_undo.count(), 1);
        QCOMPARE(can_undo.at(0).at(0).toBool(), false);
        QCOMPARE(can_redo.count(), 1);
        QCOMPARE(can_redo.at(0).at(0).toBool(), false);
        // Clearing ends at index 0 with no command below it, so the (true, true) commands that
        // were on the stack stop nothing.
        QCOMPARE(counter.Pauses(), 0);
        QCOMPARE(counter.Interrupts(), 0);
    }

    void historyListsTheCommandTexts() {
        emit Hub()->PushCommand(new SetValueCommand(&value_, 5, true, true));
        auto* macro = new QUndoCommand(QStringLiteral("粘贴音符"));
        // The macro owns its children through the parent argument, so the pointers are not kept.
        // Both children remember 5 as their old value, which is why undoing the macro below gives
        // 5 and not 7.
        new SetValueCommand(&value_, 7, false, false, macro);
        new SetValueCommand(&value_, 8, false, false, macro);
        emit Hub()->PushCommand(macro);
        QCOMPARE(value_, 8);

        QAbstractItemModel* model = widget_->GetUndoView()->model();
        QCOMPARE(model->rowCount(), 3);  // Qt's row for the empty stack first
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("设为 5"));
        // The macro fills a single row under its own text; its two children are not listed, which
        // keeps the row count at 3.
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("粘贴音符"));
        QCOMPARE(widget_->GetUndoView()->currentIndex().row(), 2);

        emit Hub()->Undo();
        QCOMPARE(value_, 5);
        QCOMPARE(model->rowCount(), 3);  // an undone command stays listed for redo
        QCOMPARE(widget_->GetUndoView()->currentIndex().row(), 1);
        // Grabbing renders the widget into a pixmap, so the history view is also painted once with
        // an undone command in the list.
        QVERIFY(!widget_->grab().isNull());
    }
};

// The class is declared in this source file, so the generated moc code is included below for its
// signals and slots to link.
QTEST_MAIN(TestUndoPresenter)
#include "test_undo_presenter.moc"
