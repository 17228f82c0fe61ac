#include "models/rendering/plugins/wr_merge_fragment_plugin.h"

#include <unordered_map>
#include <vector>

#include "models/rendering/FragmentHash.h"
#include "models/rendering/FragmentResults.h"
#include "models/rendering/RenderingLog.h"
#include "works/bean/Work.h"

namespace vynoa {

void WRMergeFragmentPlugin::MergeFragment(const PatternID& key, const PatternGroups& groups, FragmentList& fragments,
                                          Work* work, int sample_rate) {
    for (const FragmentPtr& fragment : fragments) {
        StampFragmentHashes(*fragment, sample_rate);
    }
    const auto group = groups.find(key);
    if (group == groups.cend()) {
        return;
    }
    // Old fragments look their hash id up: the first free place of each hash
    // id, and for every place the next one of the same id (-1 at the end).
    std::unordered_map<quint64, int> first_place;
    std::vector<int> next_place(static_cast<size_t>(fragments.size()), -1);
    first_place.reserve(static_cast<size_t>(fragments.size()));
    for (int i = fragments.size() - 1; i >= 0; --i) {
        auto [slot, inserted] = first_place.try_emplace(fragments[i]->GetHash(), i);
        if (!inserted) {
            next_place[static_cast<size_t>(i)] = slot->second;
            slot->second = i;
        }
    }
    for (const FragmentPtr& old : group.value()) {
        const quint64 hash = old->GetHash();
        const auto found = first_place.find(hash);
        if (found != first_place.end() && found->second >= 0) {
            // A place is taken once: an old fragment left without one (a
            // duplicate hash id) has its audio removed rather than orphaned.
            const int place = found->second;
            found->second = next_place[static_cast<size_t>(place)];
            fragments[place] = old;
            WR_LOG("vynoa::WRMergeFragmentPlugin::MergeFragment",
                   QStringLiteral("寻到相同片，将老片赋于新片，HashId：%1").arg(hash));
            continue;
        }
        WR_LOG("vynoa::WRMergeFragmentPlugin::MergeFragment",
               QStringLiteral("未找到老片，删除老片数据，HashId：%1").arg(hash));
        RemoveOldFragmentData(*old, work);
    }
}

void WRMergeFragmentPlugin::RemoveOldFragmentData(FragmentFeature& fragment, Work* work) {
    if (work) {
        RemoveResults(*work, fragment);
    }
    fragment.SetBaseDone(false);
    fragment.SetAdditionDone(false);
    if (fragment.IsWaveDone()) {
        const PatternID& key = fragment.GetPatternID();
        services_.RemoveFragment(key.audio_track_id, key.audio_pattern_id, fragment.GetAudioId());
        fragment.SetWaveDone(false);
    }
}

}  // namespace vynoa
