/*
 * Reorders each waiting list by a rank taken from the stored play position. A fragment's times are
 * relative to its pattern, so real_start_time is added to place them on the song timeline. RankOf
 * holds the ordering rule, and both Less and Sort go through it.
 */
#include "models/rendering/plugins/wr_sort_fragment_plugin.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

#include "models/rendering/RenderingLog.h"

namespace vynoa {
namespace {

void LogList(const FragmentList& list) {
    for (const FragmentPtr& fragment : list) {
        WR_LOG("vynoa::WRSortPlugin::Sort", QStringLiteral("%1，开始：%2，结束：%3")
                                                .arg(fragment->GetHash())
                                                .arg(fragment->GetStartTime())
                                                .arg(fragment->GetEndTime()));
    }
}

}  // namespace

// The end is exclusive, so at the boundary between two adjoining fragments only the later one
// contains the play position.
bool WRSortPlugin::Contains(const FragmentFeature& fragment) const {
    return play_pos_ >= fragment.GetStartTime() + fragment.real_start_time &&
           play_pos_ < fragment.GetEndTime() + fragment.real_start_time;
}

// At play position 10 with real_start_time 8, a fragment from 1 to 3 covers 9 to 11 and ranks {0,
// 1}; one starting at 4 ranks {1, 12}; one from 0 to 1 ranks {2, 8}.
WRSortPlugin::Rank WRSortPlugin::RankOf(const FragmentFeature& fragment) const {
    if (Contains(fragment)) {
        return {0, fragment.GetStartTime()};
    }
    const double start = fragment.GetStartTime() + fragment.real_start_time;
    return {play_pos_ < start ? 1 : 2, start};
}

bool WRSortPlugin::Less(const FragmentFeature& a, const FragmentFeature& b) const {
    return Before(RankOf(a), RankOf(b));
}

void WRSortPlugin::Sort(WaitingLists& waiting) const {
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        FragmentList& list = it.value();
        LogList(list);
        // Ranks are computed once per fragment and kept beside it, so the comparisons need no
        // recalculation.
        std::vector<std::pair<Rank, FragmentPtr>> ranked;
        ranked.reserve(static_cast<size_t>(list.size()));
        for (const FragmentPtr& fragment : std::as_const(list)) {
            ranked.emplace_back(RankOf(*fragment), fragment);
        }
        // Stability keeps fragments of equal rank in the order they were queued.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return Before(a.first, b.first); });
        for (int i = 0; i < list.size(); ++i) {
            list[i] = std::move(ranked[static_cast<size_t>(i)].second);
        }
        WR_LOG("vynoa::WRSortPlugin::Sort", QStringLiteral("队列重排序后，当前播放位置：%1").arg(play_pos_));
        LogList(list);
    }
}

}  // namespace vynoa
