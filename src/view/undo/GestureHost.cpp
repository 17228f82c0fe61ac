#include "view/undo/GestureHost.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>

#include <utility>

#include "models/audio/AudioControl.h"

namespace vynoa {

namespace {

// The hosts with a running gesture (at most one per view).
QList<GestureHost*>& RunningHosts() {
    static QList<GestureHost*> hosts;
    return hosts;
}

// Watches the keyboard while a gesture runs: Escape aborts it, wherever the
// focus is. A rendering pass about to read the model aborts the gated ones.
// Made once, on the first gesture; lives with the transport it listens to
// and is made again if that goes.
class AbortWatch : public QObject {
public:
    explicit AbortWatch(AudioControl* control) : QObject(control) {
        connect(control, &AudioControl::PassAboutToStart, this, [] { GestureHost::AbortRunning(false); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && !RunningHosts().isEmpty() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // A key bound as a shortcut (the editor's deselect is Escape)
            // is asked for first and never comes as a key press when the
            // shortcut takes it: the gesture claims it here, and the press
            // that follows ends the gesture.
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (GestureHost::AbortRunning(true)) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Installed on the application when made and kept: the filter looks at the
// event's type first, while installing and removing it around every gesture
// cost each press and release a few microseconds.
void EnsureWatch() {
    static QPointer<AbortWatch> watch;
    if (!watch && qApp) {
        watch = new AbortWatch(AudioControl::GetInstance());
        qApp->installEventFilter(watch);
    }
}

}  // namespace

GestureHost::GestureHost(EditStep::Push push, Gate gate, QObject* parent)
    : QObject(parent), push(std::move(push)), gate(gate) {}

GestureHost::~GestureHost() {
    Abort();
}

void GestureHost::Listen(bool running) {
    QList<GestureHost*>& hosts = RunningHosts();
    if (running == hosts.contains(this)) {
        return;
    }
    if (running) {
        EnsureWatch();
        hosts.append(this);
    } else {
        hosts.removeAll(this);
    }
}

bool GestureHost::CanBegin() const {
    return gate == Gate::kUngated || EditStep::GateOpen();
}

bool GestureHost::Begin(const Make& make, const void* owner) {
    Abort();
    if (!CanBegin()) {
        return false;
    }
    gesture = make();
    if (!gesture) {
        return false;
    }
    running_owner = owner;
    Listen(true);
    return true;
}

void GestureHost::MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers) {
    if (gesture) {
        gesture->MoveTo(pos, modifiers);
    }
}

bool GestureHost::Finish() {
    if (!gesture) {
        return false;
    }
    // The gesture leaves the host before it runs anything: what it runs may
    // begin another gesture or end this view.
    std::unique_ptr<EditGesture> ended = std::move(gesture);
    Listen(false);
    EditStep step(ended->StepName(), push);
    const bool open = gate == Gate::kGated ? step.Open() : step.OpenUngated();
    bool pushed = false;
    if (open) {
        ended->AddCommands(step.Parent());
        pushed = step.Commit();
    }
    // Not pushed: refused by the gate, by a limit of the work (the step took
    // its commands back already), or nothing changed; the gesture puts back
    // the press's values either way.
    if (!pushed) {
        ended->Restore();
    } else if (series > 0) {
        committed.push_back(std::move(ended));
    } else {
        ended->AfterCommit();
    }
    emit Ended();
    return pushed;
}

GestureHost::Series::Series(GestureHost* host) : host(host) {
    ++host->series;
}

GestureHost::Series::~Series() {
    if (--host->series > 0) {
        return;
    }
    std::vector<std::unique_ptr<EditGesture>> ended = std::move(host->committed);
    host->committed.clear();
    for (const std::unique_ptr<EditGesture>& gesture : ended) {
        gesture->AfterCommit();
    }
}

bool GestureHost::Abort() {
    if (!gesture) {
        return false;
    }
    std::unique_ptr<EditGesture> ended = std::move(gesture);
    Listen(false);
    ended->Restore();
    emit Ended();
    return true;
}

bool GestureHost::AbortRunning(bool ungated) {
    bool any = false;
    const QList<GestureHost*> hosts = RunningHosts();
    for (GestureHost* host : hosts) {
        if (RunningHosts().contains(host) && (ungated || host->gate == Gate::kGated)) {
            any = host->Abort() || any;
        }
    }
    return any;
}

}  // namespace vynoa
