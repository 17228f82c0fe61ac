// The one road of an edit: EditStep behind the editing gate (nothing made,
// nothing pushed, the work untouched while a rendering pass reads the
// model), one command with the step's name for any number of children,
// nothing for none, nothing kept by a step dropped unpushed, a step that
// would carry the work past what a project file holds taken back with a
// toast and kept out of the history; and the notes' derived state kept once
// per step by NoteUpkeep.
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

#include "models/audio/AudioControl.h"
#include "view/piano/PianoState.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/PianoTestBase.h"
#include "view/common/VnToast.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/undo/EditStep.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "view/undo/command/NoteGeometryCmd.h"
#include "works/bean/Beat.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/NoteUpkeep.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

// Tells when it goes.
struct Watched : QUndoCommand {
    Watched(bool* deleted, QUndoCommand* parent) : QUndoCommand(parent), deleted(deleted) {}
    ~Watched() override { *deleted = true; }
    bool* deleted;
};

// Sets a value of the work on redo and puts the old one back on undo,
// counting both.
struct SetValue : QUndoCommand {
    SetValue(std::function<void(int)> set, int from, int to, int* undone, QUndoCommand* parent)
        : QUndoCommand(parent), set(std::move(set)), from(from), to(to), undone(undone) {}
    void redo() override { set(to); }
    void undo() override {
        set(from);
        ++*undone;
    }
    std::function<void(int)> set;
    int from;
    int to;
    int* undone;
};

// "start key status" of every note, in list order.
QStringList Notes(const SingPattern& pattern) {
    QStringList notes;
    for (const std::shared_ptr<Note>& note : pattern.GetNotes()) {
        notes << QStringLiteral("%1 %2 %3").arg(note->GetStart()).arg(note->GetKey()).arg(note->GetStatus());
    }
    return notes;
}

}  // namespace

class TestEditStep : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;

protected:
    void tidyUp() override {
        ClosePianoRig();
        pattern.reset();
    }

private slots:
    void init() {
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 3840}});
        auto fresh = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        for (int i = 0; i < 4; ++i) {
            fresh->AddNote(test::MakeLaNote(i * 480, 480, 60 + i, QStringLiteral("啦")));
        }
        OpenPianoRig(blank, {900, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        state->SwitchPattern(track, pattern);
        work->CheckPatternNotes(pattern);
    }

    // Removes the first `children` notes as one step "删除音符".
    void stepPushesOneCommandOrNothing_data() {
        QTest::addColumn<bool>("gate_open");
        QTest::addColumn<int>("children");
        QTest::newRow("gate closed") << false << 2;
        QTest::newRow("no children") << true << 0;
        QTest::newRow("one child") << true << 1;
        QTest::newRow("three children") << true << 3;
    }
    void stepPushesOneCommandOrNothing() {
        QFETCH(bool, gate_open);
        QFETCH(int, children);
        const QByteArray before = Bytes();
        if (!gate_open) {
            test::StartRenderingPass();
            QVERIFY(!EditStep::GateOpen());
        }
        {
            EditStep step(QStringLiteral("删除音符"), state->seams.push_command);
            QCOMPARE(step.Open(), gate_open);
            QCOMPARE(step.IsOpen(), gate_open);
            if (step.Open()) {
                for (int i = 0; i < children; ++i) {
                    auto* removal = new NoteChangedCmd(state, pattern->GetNote(i), step.Parent());
                    removal->SetRemove(true);
                }
            } else {
                QVERIFY(!step.Parent());
            }
            QCOMPARE(step.ChildCount(), gate_open ? children : 0);
            QCOMPARE(step.Commit(), gate_open && children > 0);
            QVERIFY(!step.IsOpen());
        }
        if (!gate_open || children == 0) {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            QCOMPARE(pattern->GetNoteCount(), 4);
            return;
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("删除音符"));
        QCOMPARE(stack->command(0)->childCount(), children);
        QCOMPARE(pattern->GetNoteCount(), 4 - children);
        const QByteArray after = Bytes();
        QVERIFY(after != before);
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    // A step whose redo carries the open work past a limit is taken back at
    // once and told; the stack drops it (nothing in the history, the redo
    // history aside). At the limit, and when the work was past one already
    // (a step must not lock the user out), it is pushed.
    void stepPastALimitIsRefused_data() {
        QTest::addColumn<QString>("value");  // what the step changes
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("past_before");
        QTest::addColumn<QString>("toast");  // empty: pushed
        QTest::newRow("numerator 32") << "numerator" << WorkLimits::kMaxBeatNumerator << false << "";
        QTest::newRow("numerator 33") << "numerator" << WorkLimits::kMaxBeatNumerator + 1 << false
                                      << "无法完成此操作：拍号分子范围为1~32，分母只支持1、2、4、8、16";
        QTest::newRow("a pattern ending at the last tick")
            << "pattern position" << WorkLimits::kMaxTick - 3840 << false << "";
        QTest::newRow("a pattern starting past the last tick")
            << "pattern position" << WorkLimits::kMaxTick + 1 << false << "无法完成此操作：超出工程可容纳的时长";
        QTest::newRow("a work past a limit already") << "pattern position" << WorkLimits::kMaxTick + 1 << true << "";
    }
    void stepPastALimitIsRefused() {
        QFETCH(QString, value);
        QFETCH(int, to);
        QFETCH(bool, past_before);
        QFETCH(QString, toast);
        VnToast::GetInstance()->SetShowTime(60000);
        if (past_before) {
            work->GetBeat(0)->SetNumerator(WorkLimits::kMaxBeatNumerator + 1);
        }
        std::function<void(int)> set;
        int from = 0;
        if (value == QLatin1String("numerator")) {
            from = work->GetBeat(0)->GetNumerator();
            set = [this](int n) { work->GetBeat(0)->SetNumerator(n); };
        } else {
            from = pattern->GetRealPos();
            set = [this](int tick) { pattern->SetRealPos(tick); };
        }
        // A redo history, which any push ends.
        {
            EditStep earlier(QStringLiteral("删除音符"), state->seams.push_command);
            QVERIFY(earlier.Open());
            auto* removal = new NoteChangedCmd(state, pattern->GetNote(0), earlier.Parent());
            removal->SetRemove(true);
            QVERIFY(earlier.Commit());
            stack->undo();
        }
        const QByteArray before = Bytes();
        int undone = 0;
        EditStep step(QStringLiteral("改变"), state->seams.push_command);
        QVERIFY(step.Open());
        new SetValue(set, from, to, &undone, step.Parent());
        const bool pushed = step.Commit();
        QCOMPARE(test::ShownToast(), toast);
        if (toast.isEmpty()) {
            QVERIFY(pushed);
            QCOMPARE(stack->count(), 1);
            QCOMPARE(stack->text(0), QStringLiteral("改变"));
            stack->undo();
            QCOMPARE(Bytes(), before);
            return;
        }
        QVERIFY(!pushed);
        QCOMPARE(undone, 1);
        QCOMPARE(Bytes(), before);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(stack->index(), 0);
        QVERIFY(!stack->canUndo());
    }

    // A step that goes without Commit deletes what it holds, unpushed.
    void droppedStepDeletesItsChildren() {
        bool deleted = false;
        {
            EditStep step(QStringLiteral("删除音符"), state->seams.push_command);
            QVERIFY(step.Open());
            new Watched(&deleted, step.Parent());
            QCOMPARE(step.ChildCount(), 1);
        }
        QVERIFY(deleted);
        QCOMPARE(stack->count(), 0);
    }

    // The name may come after the children (the commit ladders name the
    // step by the last kind of change).
    void nameSetLateNamesTheStep() {
        EditStep step(QString(), state->seams.push_command);
        QVERIFY(step.Open());
        new NoteChangedCmd(state, test::MakeLaNote(2400, 480, 65, QStringLiteral("啦")), step.Parent());
        step.SetName(QStringLiteral("添加音符"));
        QVERIFY(step.Commit());
        QCOMPARE(stack->text(0), QStringLiteral("添加音符"));
    }

    // Two notes moved past each other in one step: the order and the
    // statuses are fresh after redo and after undo, although the pattern
    // was kept only at the end of the step.
    void derivedStateIsKeptOncePerStep() {
        const QStringList before = Notes(*pattern);
        EditStep step(QStringLiteral("音符位置、长度改变"), state->seams.push_command);
        QVERIFY(step.Open());
        const std::shared_ptr<Note> first = pattern->GetNote(0);
        const std::shared_ptr<Note> second = pattern->GetNote(1);
        auto* later = new NoteGeometryCmd(state, first, step.Parent());
        later->SetOldGeometry(0, 480, 60);
        later->SetNewGeometry(1700, 480, 60);  // overlaps the last note
        auto* earlier = new NoteGeometryCmd(state, second, step.Parent());
        earlier->SetOldGeometry(480, 480, 61);
        earlier->SetNewGeometry(0, 480, 61);
        QVERIFY(step.Commit());
        QCOMPARE(Notes(*pattern), QStringList({QStringLiteral("0 61 5"), QStringLiteral("960 62 5"),
                                               QStringLiteral("1440 63 2"), QStringLiteral("1700 60 2")}));
        stack->undo();
        QCOMPARE(Notes(*pattern), before);
        stack->redo();
        QCOMPARE(pattern->GetNote(0), second);
        QCOMPARE(pattern->GetNote(3), first);
    }

    // Inside a scope a request waits (the list stays as the edit left it);
    // the outermost scope's end keeps the pattern once.
    void upkeepWaitsForTheOutermostScope() {
        const std::shared_ptr<Note> first = pattern->GetNote(0);
        {
            const NoteUpkeep::Scope outer;
            {
                const NoteUpkeep::Scope inner;
                first->SetStart(3000);
                NoteUpkeep::Request(pattern, work, NoteUpkeep::kSortAndCheck);
                NoteUpkeep::Request(pattern, work, NoteUpkeep::kCheck);
            }
            QCOMPARE(NoteUpkeep::OpenScopes(), 1);
            QCOMPARE(pattern->GetNote(0), first);
        }
        QCOMPARE(NoteUpkeep::OpenScopes(), 0);
        QCOMPARE(pattern->GetNote(3), first);
        QCOMPARE(first->GetStatus(), int(Note::kOk));
        // Without a scope the upkeep runs at once.
        first->SetStart(100);
        NoteUpkeep::Request(pattern, work, NoteUpkeep::kSortAndCheck);
        QCOMPARE(pattern->GetNote(0), first);
        QCOMPARE(first->GetStatus(), int(Note::kOverlap));
    }
};

QTEST_MAIN(TestEditStep)
#include "test_edit_step.moc"
