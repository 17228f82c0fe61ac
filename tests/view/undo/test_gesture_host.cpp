// The host every editing gesture ends through: refused while the editing
// gate is closed, one step on release (none when nothing changed, the
// press's values back when the step is refused), the live value back and
// the stack untouched on Escape, on a rendering pass about to start (gated
// hosts only), on a second press and on Abort; an ungated host works
// whatever the gate.
#include <QKeyEvent>
#include <QUndoStack>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/undo/EditStep.h"
#include "view/undo/GestureHost.h"

using namespace vynoa;

namespace {

// Sets one int on redo, puts the old one back on undo.
struct SetValue : QUndoCommand {
    SetValue(int* value, int from, int to, QUndoCommand* parent)
        : QUndoCommand(parent), value(value), from(from), to(to) {}
    void redo() override { *value = to; }
    void undo() override { *value = from; }
    int* value;
    int from;
    int to;
};

// Writes the pointer's x into the live value as it moves.
class ValueGesture : public EditGesture {
public:
    ValueGesture(int* live, int* after_commits) : live(live), pressed(*live), after_commits(after_commits) {}
    QString StepName() const override { return QStringLiteral("改变数值"); }
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers) override { *live = static_cast<int>(pos.x()); }
    void AddCommands(QUndoCommand* parent) override {
        if (*live != pressed) {
            new SetValue(live, pressed, *live, parent);
        }
    }
    void Restore() override { *live = pressed; }
    void AfterCommit() override { ++*after_commits; }

private:
    int* live;
    const int pressed;
    int* after_commits;
};

}  // namespace

class TestGestureHost : public test::ViewTestCase {
    Q_OBJECT

private:
    int live = 0;
    int after_commits = 0;
    QUndoStack stack;

    std::unique_ptr<GestureHost> MakeHost(GestureHost::Gate gate) {
        return std::make_unique<GestureHost>([this](QUndoCommand* command) { stack.push(command); }, gate);
    }
    GestureHost::Make Gesture() {
        return [this] { return std::make_unique<ValueGesture>(&live, &after_commits); };
    }

private slots:
    void init() {
        live = 10;
        after_commits = 0;
        stack.clear();
    }

    void endings_data() {
        QTest::addColumn<bool>("ungated");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("steps");
        for (const bool ungated : {false, true}) {
            const char* kind = ungated ? "ungated" : "gated";
            QTest::addRow("%s release", kind) << ungated << "release" << 42 << 1;
            QTest::addRow("%s unmoved release", kind) << ungated << "unmoved" << 10 << 0;
            QTest::addRow("%s escape", kind) << ungated << "escape" << 10 << 0;
            QTest::addRow("%s abort", kind) << ungated << "abort" << 10 << 0;
            QTest::addRow("%s second press", kind) << ungated << "second press" << 10 << 0;
            QTest::addRow("%s host goes", kind) << ungated << "host goes" << 10 << 0;
        }
        // A pass about to start aborts a gated gesture; an ungated one goes
        // on and commits, whatever the gate.
        QTest::addRow("gated pass") << false << "pass" << 10 << 0;
        QTest::addRow("ungated pass") << true << "pass" << 42 << 1;
    }
    void endings() {
        QFETCH(bool, ungated);
        QFETCH(QString, ending);
        QFETCH(int, value);
        QFETCH(int, steps);
        std::unique_ptr<GestureHost> host = MakeHost(ungated ? GestureHost::Gate::kUngated : GestureHost::Gate::kGated);
        QSignalSpy ended(host.get(), &GestureHost::Ended);
        QVERIFY(host->Begin(Gesture()));
        if (ending != "unmoved") {
            host->MoveTo({42, 0});
            QCOMPARE(live, 42);
        }
        if (ending == "release" || ending == "unmoved") {
            QCOMPARE(host->Finish(), steps == 1);
        } else if (ending == "escape") {
            QWidget focus;
            focus.show();
            QTest::keyClick(&focus, Qt::Key_Escape);
        } else if (ending == "abort") {
            QVERIFY(host->Abort());
        } else if (ending == "second press") {
            QVERIFY(host->Begin(Gesture()));
            QCOMPARE(live, 10);
            QVERIFY(!host->Finish());
        } else if (ending == "host goes") {
            host.reset();
        } else if (ending == "pass") {
            test::StartRenderingPass();
            if (host) {
                host->Finish();
            }
        }
        QCOMPARE(live, value);
        QCOMPARE(stack.count(), steps);
        QCOMPARE(after_commits, steps);
        QVERIFY(!host || !host->IsRunning());
        QVERIFY(!host || ended.count() >= 1);
        if (steps == 1) {
            QCOMPARE(stack.text(0), QStringLiteral("改变数值"));
            stack.undo();
            QCOMPARE(live, 10);
        }
        // Nothing of the ended gesture is left: Escape reaches the focus again.
        QVERIFY(!GestureHost::AbortRunning(true));
    }

    void refusedWhileTheGateIsClosed() {
        std::unique_ptr<GestureHost> host = MakeHost(GestureHost::Gate::kGated);
        test::StartRenderingPass();
        QVERIFY(!host->Begin(Gesture()));
        QVERIFY(!host->IsRunning());
        host->MoveTo({42, 0});
        QVERIFY(!host->Finish());
        QCOMPARE(live, 10);
        QCOMPARE(stack.count(), 0);
    }
};

QTEST_MAIN(TestGestureHost)
#include "test_gesture_host.moc"
