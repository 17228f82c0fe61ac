#include "models/rendering/WorkRenderingProvider.h"

#include "models/provider/ModelProvider.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/SynthesisChannel.h"
#include "models/rendering/WRParameterHandler.h"
#include "models/rendering/WRSingingHandler.h"
#include "models/rendering/plugins/wr_cached_plugin.h"
#include "models/rendering/plugins/wr_cleaning_pattern_group_plugin.h"
#include "models/rendering/plugins/wr_delivery_task_plugin.h"
#include "models/rendering/plugins/wr_enqueue_task_plugin.h"
#include "models/rendering/plugins/wr_merge_fragment_plugin.h"
#include "models/rendering/plugins/wr_pattern_info_plugin.h"
#include "models/rendering/plugins/wr_quantified_plugin.h"
#include "models/rendering/plugins/wr_release_plugin.h"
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
    state_.interrupted.store(true);
    state_.released.store(true);
    {
        std::lock_guard<std::mutex> lock(state_.mutex);
        state_.waiting_lists.clear();
        state_.running_sets.clear();
        state_.reply_cache.Clear();
    }
    state_.condition.notify_all();
    plugins_.clear();
    handlers_.clear();
}

void WorkRenderingProvider::InitSn(ModelProvider* hub) {
    hub_ = hub;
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
    return registry;
}

void WorkRenderingProvider::SlThreadInit() {
    WR_LOG("vynoa::WorkRenderingProvider::SlThreadInit", QStringLiteral("1.0 Work合成主线程初始化"));
    InitGrpcRequest();
    plugins_ = CreatePlugins(services_);
}

void WorkRenderingProvider::InitGrpcRequest() {
    const QString endpoint = endpoint_.isEmpty() ? ModelProvider::GetInstance()->GetSynthesisEndpoint() : endpoint_;
    WR_LOG("vynoa::WorkRenderingProvider::InitGrpcRequest", QStringLiteral("1.1 GRPC初始化，默认Url：") + endpoint);
    // One channel and one stub serve every call until the endpoints change.
    const auto stub = MakeSynthesisStub(endpoint);
    for (const char* key : {kBaseMetaDataStubKey, kAdditionMetaDataStubKey, kWaveDataStubKey}) {
        state_.SetStub(key, stub);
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
    default:
        // Seek, endpoint change, interrupt and release join here with the
        // scheduler and the tasks.
        return nullptr;
    }
}

}  // namespace vynoa
