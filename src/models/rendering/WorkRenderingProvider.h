#pragma once
// Provider 0: the rendering subsystem on a thread of its own. Every rendering
// request (ModelProvider::SnReqRenderingByWorkRendering) arrives queued on
// that thread and is served by the handler of its type, one at a time. The
// provider owns what handlers, plugins, the scheduler and the tasks share
// (RenderingState), the plugin registry and the handlers; it has no logic of
// its own beyond creating, dispatching and tearing down.

#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

#include "models/events/WorkRenderingRequestEvent.h"
#include "models/provider/ModelProviderInterface.h"
#include "models/rendering/RenderingHandlerInterface.h"
#include "models/rendering/RenderingServices.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WorkRenderingScheduler;

class WorkRenderingProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    explicit WorkRenderingProvider(RenderingServices services = RenderingServices::ForProgram(),
                                   QObject* parent = nullptr);
    // How long the hub's release waits for the scheduler and the tasks.
    static constexpr int kReleaseWaitMs = 2000;

    // Release(), then waits for whatever still runs (without bound: tasks
    // borrow the state) and deletes the scheduler, the plugins and the
    // handlers.
    ~WorkRenderingProvider() override;

    // Ends all rendering for good: sets the interrupt and release flags,
    // cancels the calls in flight, empties the lists, wakes the scheduler and
    // waits at most `wait_ms` for it and its tasks. False (and a log line
    // naming them) when one still runs: it ends on its own, the destructor
    // waits for it. Any thread; runs when the hub releases its providers
    // (on the UI thread, on the program's way out), and again on destruction.
    bool Release(int wait_ms = kReleaseWaitMs);

    // Connects the hub's rendering requests (before the thread starts: a
    // request sent meanwhile waits until SlThreadInit has run).
    void InitSn(ModelProvider* hub) override;

    // Every plugin of the subsystem, once each, by key.
    static WRPluginRegistry CreatePlugins(const RenderingServices& services);

    // The handler of a request type, created on first use and kept; null
    // (and remembered as such) for a type without one. Rendering thread.
    RenderingHandlerInterface* GetHandler(int type);

    // For tests and the scheduler: the shared state and the registry.
    RenderingState& State() { return state_; }
    const WRPluginRegistry& Plugins() const { return plugins_; }

public slots:
    // Makes the synthesis channel and stubs and the plugins. Rendering thread,
    // once, before any request.
    void SlThreadInit() override;
    void SlReqRendering(vynoa::WorkRenderingRequestEvent event);

private:
    std::unique_ptr<RenderingHandlerInterface> CreateHandler(int type) const;
    void InitGrpcRequest();

    ModelProvider* hub_ = nullptr;
    QString endpoint_;  // the synthesis endpoint as configured when the hub made the provider
    RenderingServices services_;
    RenderingState state_;
    WRPluginRegistry plugins_;
    QMap<int, std::shared_ptr<RenderingHandlerInterface>> handlers_;
    std::unique_ptr<WorkRenderingScheduler> scheduler_;
    std::mutex release_mutex_;
};

}  // namespace vynoa
