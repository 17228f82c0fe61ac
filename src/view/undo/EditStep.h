#pragma once
// One change of the work as one undo step. Every edit of the editor takes
// this road:
//
//     EditStep step(QStringLiteral("删除音符"), push_command);
//     if (!step.Open()) return;          // a rendering pass reads the model
//     new NoteChangedCmd(state, note, step.Parent());
//     step.Commit();                     // one command, or nothing when empty
//
// Open answers false, and makes nothing, while a rendering pass reads the
// model: GateOpen is the one editing gate of the program. Commit pushes the
// step's command once when it holds children and deletes it unpushed when
// it holds none; a step that goes without Commit deletes what it holds. The
// step's command runs its children inside one NoteUpkeep scope, so the
// derived note state of the patterns they touch is refreshed once, after
// the last child, on redo and on undo alike. UI thread only.
//
// A step is also where the work is held to what a project file may hold
// (WorkLimits): a step whose redo carries the open work, within the limits
// when the step was opened, past one is taken back at once with a toast
// naming the limit, and the stack drops it (it marks itself obsolete), so
// no edit, paste or import leaves the editor with a work that it could save
// but not open again.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QUndoCommand;

namespace vynoa {

class Pattern;

class EditStep {
public:
    using Push = std::function<void(QUndoCommand*)>;

    // `push` takes the finished command; empty: the undo hub's PushCommand.
    explicit EditStep(QString name = QString(), Push push = {});
    ~EditStep();
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

    // The editing gate: no rendering pass reads the model.
    static bool GateOpen();
    // The push that reaches the undo hub.
    static Push HubPush();
    // Runs `step` now while the gate is open; otherwise once, when the
    // rendering pass has finished, if the work open now is still open and
    // `context` still lives (an action chosen, an import decoded, during a
    // pass: it is for this work only).
    static void WhenOpen(QObject* context, std::function<void()> step);
    // `pattern` waits for the running rendering pass (it was marked for
    // rendering while the gate is closed): its curves are neither shown nor
    // edited until the pass has taken it.
    static bool WaitsForPass(const Pattern& pattern);

    // Makes the step's command; false (and nothing made) while the gate is
    // closed. True at once when already open.
    bool Open();
    // Opens whatever the gate: only for values a rendering pass never reads
    // (a track's volume and pan, which the engine applies at once).
    bool OpenUngated();
    bool IsOpen() const { return command != nullptr; }
    // Takes `parent`, made by a caller, as the step's command instead of
    // opening one (the caller checked the gate); ignored when the step is
    // open already (then `parent` stays the caller's).
    void Adopt(QUndoCommand* parent);
    // The parent of the step's children; null until Open.
    QUndoCommand* Parent() const { return command; }
    int ChildCount() const;
    // Names the step (the history's text); also before Open.
    void SetName(const QString& name);
    // Pushes the command when it has children (true), deletes it otherwise.
    // False as well when the push ran the step and the step was refused for
    // passing a limit (the work is as before). The step is closed afterwards
    // either way.
    bool Commit();

private:
    QString name;
    Push push;
    QUndoCommand* command = nullptr;
};

}  // namespace vynoa
