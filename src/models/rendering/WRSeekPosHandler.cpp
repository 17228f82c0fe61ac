/*
 * Hands a new play position to the shared sort plugin and re-sorts the waiting lists under the
 * rendering mutex; without that plugin it does nothing.
 */
#include "models/rendering/WRSeekPosHandler.h"

#include <QDebug>

#include "models/rendering/RenderingLog.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/plugins/wr_sort_fragment_plugin.h"

namespace vynoa {

void WRSeekPosHandler::handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) {
    WR_LOG("vynoa::WRSeekPosHandler::handle", QStringLiteral("6.0 进度跳转，重新排序等待队列，携带参数：") +
                                                   QDebug::toString(params));
    auto* sort = FindPluginAs<WRSortPlugin>(plugins);
    if (!sort) {
        return;
    }
    // If the key is absent, the lists are sorted by the position the plugin already had.
    if (params.contains(QStringLiteral("play_pos"))) {
        sort->set_play_pos(params.value(QStringLiteral("play_pos")).toDouble());
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    sort->Sort(state.waiting_lists);
}

}  // namespace vynoa
