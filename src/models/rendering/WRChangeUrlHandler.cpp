/*
 * Moves rendering to new synthesis endpoints in a fixed order: report the interruption, stop and
 * drop the existing work, log the masked parameters, then install the new stubs. The old work goes
 * first, so results from the previous endpoints are cleared before a new stub is in place. A
 * plugin that is not found is skipped and the rest still runs.
 */
#include "models/rendering/WRChangeUrlHandler.h"

#include <QDebug>

#include "models/kavu/SecretMask.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/DeferredSynthesisStub.h"
#include "models/rendering/plugins/wr_release_plugin.h"
#include "models/rendering/plugins/wr_shutdown_plugin.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"

namespace vynoa {

void WRChangeUrlHandler::handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) {
    if (auto* statistics = FindPluginAs<WRStatisticsPlugin>(plugins)) {
        statistics->Report(false, QStringLiteral("切换合成Url，打断合成"));
    }
    {
        // One lock spans both steps, so no other holder of the mutex sees work that is shut down
        // but not yet released.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (auto* shutdown = FindPluginAs<WRShutdownPlugin>(plugins)) {
            shutdown->Shutdown(state.waiting_lists, state.running_sets, state.interrupted);
        }
        if (auto* release = FindPluginAs<WRReleasePlugin>(plugins)) {
            release->Release(state.pattern_groups, state.waiting_lists, state.running_sets, state.reply_cache);
        }
    }
    WR_LOG("vynoa::WRChangeUrlHandler::handle", QStringLiteral("更换合成地址，参数：") +
                                                   Kavu::SecretMask::apply(QDebug::toString(params)));
    static const std::pair<const char*, const char*> kTargets[] = {
        {"base_meta_url", kBaseMetaDataStubKey},
        {"addition_meta_url", kAdditionMetaDataStubKey},
        {"wave_url", kWaveDataStubKey},
    };
    for (const auto& [param, stub_key] : kTargets) {
        const QString key = QString::fromLatin1(param);
        // Tests presence, not content: a key with an empty value still replaces the stub, with an
        // empty target.
        if (params.contains(key)) {
            // Made by its first call, on a rendering thread.
            state.SetDeferredStub(stub_key, std::make_shared<DeferredSynthesisStub>(params.value(key).toString()));
        }
    }
}

}  // namespace vynoa
