#pragma once
// Runs the editing gestures of one view, one at a time, so that every
// gesture ends the same way:
//
//     press    Begin(make): a gesture still running (its release never
//              came) is aborted first; then, unless the editing gate is
//              closed, `make` makes the new gesture, which reads the press's
//              values from data the old one has put back
//     move     MoveTo(pos): passed to the running gesture
//     release  Finish(): one EditStep named by the gesture, its commands
//              added and committed; when the step is refused (the gate
//              closed meanwhile, a limit of the work) the gesture restores
//     abort    Abort(): the gesture restores; live data and undo stack are
//              as before the press. Escape (wherever the focus is, and
//              before a shortcut bound to it, such as the editor's
//              deselect) and a rendering pass about to start abort the
//              running gesture of any gated host; the view aborts on a lost
//              grab.
//
// A view makes one host, once, with its push; nothing else of the view
// pushes. An ungated host (the volume fader, the pan knob: values the
// engine applies at once, never read by a rendering pass) begins and
// commits whatever the gate, and a pass does not abort its gesture.
// UI thread only.

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

#include "view/undo/EditGesture.h"
#include "view/undo/EditStep.h"

namespace vynoa {

class GestureHost : public QObject {
    Q_OBJECT
public:
    enum class Gate { kGated, kUngated };

    // `push` takes the finished step; empty: the undo hub's.
    explicit GestureHost(EditStep::Push push = {}, Gate gate = Gate::kGated, QObject* parent = nullptr);
    // A running gesture is aborted.
    ~GestureHost() override;

    using Make = std::function<std::unique_ptr<EditGesture>()>;
    // False when the gate is closed or `make` gives null (nothing to edit
    // at this press). `owner`, when given, names the part of the view that
    // began it (an item, a lane, a control), so that its later events
    // reach only its own gesture.
    bool Begin(const Make& make, const void* owner = nullptr);
    // A press may begin a gesture now: false while the gate is closed (a
    // gated host), so that a view asks its host, not the gate, whether to
    // take a press at all.
    bool CanBegin() const;
    bool IsRunning() const { return gesture != nullptr; }
    // A gesture begun by `owner` runs.
    bool IsRunningFor(const void* owner) const { return gesture != nullptr && owner == running_owner; }
    // The running gesture (null when none), for the view that began it.
    EditGesture* Running() const { return gesture.get(); }
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // True when a step was pushed.
    bool Finish();
    // True when a gesture was running.
    bool Abort();

    // One press that makes more than one step (a vibrato baked into the
    // pitch curve, then the pressed note's default vibrato): while a Series
    // lives, what follows each commit (AfterCommit) waits, and runs in
    // order when the Series ends, so that the rendering pass the first step
    // asks for does not close the gate on the next.
    class Series {
    public:
        explicit Series(GestureHost* host);
        ~Series();
        Series(const Series&) = delete;
        Series& operator=(const Series&) = delete;

    private:
        GestureHost* host;
    };

    // Aborts the running gesture of every gated host (true when one ran);
    // with `ungated` those of ungated hosts too (Escape).
    static bool AbortRunning(bool ungated);

signals:
    // After the running gesture ended, whichever way.
    void Ended();

private:
    // Joins or leaves the hosts that Escape and a pass abort.
    void Listen(bool running);

    EditStep::Push push;
    Gate gate;
    std::unique_ptr<EditGesture> gesture;
    const void* running_owner = nullptr;
    // Open Series, and the committed gestures whose AfterCommit waits for
    // the last of them to end.
    int series = 0;
    std::vector<std::unique_ptr<EditGesture>> committed;
};

}  // namespace vynoa
