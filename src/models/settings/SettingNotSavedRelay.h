#pragma once
// Carries the settings store's failed writes from its writer's thread to the
// hub: the writer emits NotSaved, and the store connects it (queued) to the
// hub's SnSettingNotSaved, which the hub then emits on its own thread. A Qt
// connection, so that Qt keeps track of the hub: once the hub has gone the
// connection has gone with it, and a write failing later tells nobody.
//
// The relay belongs to the store's shared state, which every writer's job
// holds: it outlives each of its emissions, whenever the store ends. It
// belongs to no thread (emitted from the writer's, deleted by whichever
// thread lets go of the state last) and receives no events.

#include <QObject>
#include <QString>

namespace vynoa {

class SettingNotSavedRelay : public QObject {
    Q_OBJECT
public:
    SettingNotSavedRelay();

signals:
    // A write failed; `reason` is the text for the user, empty when no
    // cause is known.
    void NotSaved(QString reason);
};

}  // namespace vynoa
