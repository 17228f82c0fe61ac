/*
 * Closes the statistics as failed, stops and clears the shared rendering state under one lock,
 * then posts the confirmation.
 */
#include "models/rendering/WRReleaseHandler.h"

#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/plugins/wr_release_plugin.h"
#include "models/rendering/plugins/wr_shutdown_plugin.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"

namespace vynoa {

void WRReleaseHandler::handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) {
    Q_UNUSED(params);
    if (auto* statistics = FindPluginAs<WRStatisticsPlugin>(plugins)) {
        statistics->Report(false, QStringLiteral("工程被关闭"));
    }
    WR_LOG("vynoa::WRReleaseHandler::handle", QStringLiteral("10.0 释放 Work Rendering 资源..."));
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Stopping and dropping share one lock, so no task can deliver between them into groups
        // that are about to go. A missing plugin skips just its own step.
        if (auto* shutdown = FindPluginAs<WRShutdownPlugin>(plugins)) {
            shutdown->Shutdown(state.waiting_lists, state.running_sets, state.interrupted);
        }
        if (auto* release = FindPluginAs<WRReleasePlugin>(plugins)) {
            release->Release(state.pattern_groups, state.waiting_lists, state.running_sets, state.reply_cache);
        }
    }
    // Emitted after the lock is gone, so a directly connected receiver may take the mutex itself.
    if (hub_) {
        emit hub_->SnRepRenderingByWorkRendering(WorkRenderingResponseEvent(WorkRenderingResponseEvent::kReleased));
    }
}

}  // namespace vynoa
