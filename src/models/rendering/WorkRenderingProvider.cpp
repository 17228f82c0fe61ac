#include "models/rendering/WorkRenderingProvider.h"

#include <QDeadlineTimer>
#include <QStringList>

#include "models/provider/ModelProvider.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/DeferredSynthesisStub.h"
#include "models/rendering/WRChangeUrlHandler.h"
#include "models/rendering/WRParameterHandler.h"
#include "models/rendering/WRReleaseHandler.h"
#include "models/rendering/WRSeekPosHandler.h"
#include "models/rendering/WRShutdownHandler.h"
#include "models/rendering/WRSingingHandler.h"
#include "models/rendering/WorkRenderingScheduler.h"
#include "models/rendering/plugins/wr_cached_plugin.h"
#include "models/rendering/plugins/wr_cleaning_pattern_group_plugin.h"
#include "models/rendering/plugins/wr_delivery_task_plugin.h"
#include "models/rendering/plugins/wr_enqueue_task_plugin.h"
#include "models/rendering/plugins/wr_merge_fragment_plugin.h"
#include "models/rendering/plugins/wr_pattern_info_plugin.h"
#include "models/rendering/plugins/wr_quantified_plugin.h"
#include "models/rendering/plugins/wr_release_plugin.h"
#include "models/rendering/plugins/wr_request_addition_meta_data_plugin.h"
#include "models/rendering/plugins/wr_request_base_meta_data_plugin.h"
#include "models/rendering/plugins/wr_request_wave_data_plugin.h"
#include "models/rendering/plugins/wr_shutdown_plugin.h"
#include "models/rendering/plugins/wr_sort_fragment_plugin.h"
#include "models/rendering/plugins/wr_split_plugin.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"

namespace vynoa {
namespace {

template <class T, class... Args>
T* Register(WRPluginRegistry& registry, Args&&... args) {
    auto plugin = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = plugin.get();
    registry[T::kKey] = std::move(plugin);
    return raw;
}

}  // namespace

WorkRenderingProvider::WorkRenderingProvider(RenderingServices services, QObject* parent)
    : ModelProviderInterface(parent), services_(std::move(services)) {}

WorkRenderingProvider::~WorkRenderingProvider() {
    Release();
    // Tasks borrow this provider's state: none may outlive it. Release has
    // cancelled their calls and waited a bounded time; whatever still runs
    // is waited for here, on the thread that deletes the provider (in the
    // program the rendering thread as it ends, which nobody waits for).
    if (scheduler_) {
        scheduler_->WaitEnded();
        scheduler_->ReleasePool(-1);
    }
    scheduler_.reset();
    plugins_.clear();
    handlers_.clear();
}

bool WorkRenderingProvider::Release(int wait_ms) {
    std::lock_guard<std::mutex> once(release_mutex_);
    state_.interrupted.store(true);
    state_.released.store(true);
    // Calls in flight end at once instead of running out their deadlines.
    state_.active_calls.CancelAll();
    {
        std::lock_guard<std::mutex> lock(state_.mutex);
        state_.waiting_lists.clear();
        state_.running_sets.clear();
        state_.reply_cache.Clear();
    }
    state_.condition.notify_all();
    if (!scheduler_) {
        return true;
    }
    // Bounded: the hub's release runs this on the UI thread, on the
    // program's way out.
    const QDeadlineTimer deadline(wait_ms);
    const bool scheduler_ended = scheduler_->WaitEnded(deadline);
    const bool tasks_ended = scheduler_->ReleasePool(static_cast<int>(deadline.remainingTime()));
    if (!scheduler_ended || !tasks_ended) {
        QStringList stuck;
        if (!scheduler_ended) {
            stuck << QStringLiteral("the scheduler thread");
        }
        if (!tasks_ended) {
            stuck << QStringLiteral("%1 rendering task(s)").arg(scheduler_->ActiveTasks());
        }
        WR_WARN("vynoa::WorkRenderingProvider::Release",
                QStringLiteral("did not end within %1 ms: %2; left to end on their own")
                    .arg(wait_ms)
                    .arg(stuck.join(QStringLiteral(", "))));
        return false;
    }
    WR_LOG("vynoa::WorkRenderingProvider::Release", QStringLiteral("Release Scheduler释放完成"));
    return true;
}

void WorkRenderingProvider::InitSn(ModelProvider* hub) {
    hub_ = hub;
    // The hub's release ends rendering before the thread quits: no call runs
    // into process exit. Direct: the rendering thread may be busy or gone.
    connect(this, &ModelProviderInterface::SnRelease, this, [this] { Release(); }, Qt::DirectConnection);
    // Read on the hub's thread now: the thread start makes the channel
    // without touching the settings.
    endpoint_ = hub->GetSynthesisEndpoint();
    connect(hub, &ModelProvider::SnReqRenderingByWorkRendering, this, &WorkRenderingProvider::SlReqRendering);
}

WRPluginRegistry WorkRenderingProvider::CreatePlugins(const RenderingServices& services) {
    WRPluginRegistry registry;
    Register<WRQuantifiedPlugin>(registry);
    Register<WRSplitPlugin>(registry);
    Register<WRCleaningPatternGroupPlugin>(registry);
    Register<WRMergeFragmentPlugin>(registry, services);
    Register<WRPatternInfoPlugin>(registry);
    auto* delivery = Register<WRDeliveryTaskPlugin>(registry, services);
    Register<WRCachedPlugin>(registry, delivery);
    Register<WREnqueueTaskPlugin>(registry);
    Register<WRSortPlugin>(registry);
    Register<WRShutdownPlugin>(registry);
    Register<WRStatisticsPlugin>(registry, services);
    Register<WRReleasePlugin>(registry, services);
    Register<WRRequestBaseMetaDataPlugin>(registry);
    Register<WRRequestAdditionMetaDataPlugin>(registry);
    Register<WRRequestWaveDataPlugin>(registry);
    return registry;
}

void WorkRenderingProvider::SlThreadInit() {
    WR_LOG("vynoa::WorkRenderingProvider::SlThreadInit", QStringLiteral("1.0 Work合成主线程初始化"));
    InitGrpcRequest();
    plugins_ = CreatePlugins(services_);
    // Release may run on another thread at any moment: the scheduler is made
    // and started under its lock, so Release sees either none (and none will
    // be made after it) or one that is running.
    std::lock_guard<std::mutex> once(release_mutex_);
    if (!state_.released.load()) {
        scheduler_ = std::make_unique<WorkRenderingScheduler>(state_, plugins_, hub_ ? hub_ : ModelProvider::GetInstance());
        scheduler_->start(QThread::HighestPriority);
    }
}

void WorkRenderingProvider::InitGrpcRequest() {
    const QString endpoint = endpoint_.isEmpty() ? ModelProvider::GetInstance()->GetSynthesisEndpoint() : endpoint_;
    WR_LOG("vynoa::WorkRenderingProvider::InitGrpcRequest", QStringLiteral("1.1 GRPC初始化，默认Url：") + endpoint);
    // One channel and one stub serve every call until the endpoints change.
    // They are made by the first call: a remote endpoint's channel loads the
    // system's root certificates, which need not delay the first window.
    const auto stub = std::make_shared<DeferredSynthesisStub>(endpoint);
    for (const char* key : {kBaseMetaDataStubKey, kAdditionMetaDataStubKey, kWaveDataStubKey}) {
        state_.SetDeferredStub(key, stub);
    }
}

void WorkRenderingProvider::SlReqRendering(vynoa::WorkRenderingRequestEvent event) {
    WR_LOG("vynoa::WorkRenderingProvider::SlReqRendering",
           QStringLiteral("Request Work Rendering，任务类型：") + RenderingTaskTypeName(event));
    RenderingHandlerInterface* handler = GetHandler(event.GetType());
    if (!handler) {
        return;
    }
    handler->handle(plugins_, event.GetParams(), state_);
}

RenderingHandlerInterface* WorkRenderingProvider::GetHandler(int type) {
    auto found = handlers_.find(type);
    if (found == handlers_.end()) {
        found = handlers_.insert(type, std::shared_ptr<RenderingHandlerInterface>(CreateHandler(type)));
    }
    return found.value().get();
}

std::unique_ptr<RenderingHandlerInterface> WorkRenderingProvider::CreateHandler(int type) const {
    ModelProvider* hub = hub_ ? hub_ : ModelProvider::GetInstance();
    switch (type) {
    case WorkRenderingRequestEvent::kSinging:
        return std::make_unique<WRSingingHandler>(hub, services_);
    case WorkRenderingRequestEvent::kParameter:
        return std::make_unique<WRParameterHandler>(hub, services_);
    case WorkRenderingRequestEvent::kSeek:
        return std::make_unique<WRSeekPosHandler>();
    case WorkRenderingRequestEvent::kChangeUrl:
        return std::make_unique<WRChangeUrlHandler>();
    case WorkRenderingRequestEvent::kInterrupt:
        return std::make_unique<WRShutdownHandler>(hub, services_);
    case WorkRenderingRequestEvent::kRelease:
        return std::make_unique<WRReleaseHandler>(hub);
    default:
        return nullptr;
    }
}

}  // namespace vynoa
