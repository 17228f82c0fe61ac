#pragma once
// Base of every provider: an object that does slow or blocking work for the
// UI (network, works database, template archive, rendering), usually on a
// thread of its own that the provider hub starts for it.

#include <QObject>

namespace vynoa {

class ModelProvider;

class ModelProviderInterface : public QObject {
    Q_OBJECT
public:
    explicit ModelProviderInterface(QObject* parent = nullptr) : QObject(parent) {}

    // Connects the hub's requests this provider serves to its own slots (or
    // to handlers with the provider as context), automatic connection type.
    // The hub calls it on its own thread after moving the provider to its
    // thread and before starting that thread, so no request emitted after
    // ModelProvider::Init is lost: it waits in the provider's event queue
    // until SlThreadInit has run.
    virtual void InitSn(ModelProvider* hub) {}

signals:
    // The provider is told to shut down: quits its thread (or deletes an
    // unthreaded provider later).
    void SnRelease();

public slots:
    // Runs once on the provider's thread when that thread has started, before
    // any queued request.
    virtual void SlThreadInit() {}
};

}  // namespace vynoa
