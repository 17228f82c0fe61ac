#include "models/rendering/plugins/wr_merge_fragment_plugin.h"

#include <QHash>

#include "models/rendering/FragmentHash.h"
#include "models/rendering/FragmentResults.h"
#include "models/rendering/RenderingLog.h"
#include "works/bean/Work.h"

namespace vynoa {

void WRMergeFragmentPlugin::MergeFragment(const PatternID& key, const PatternGroups& groups, FragmentList& fragments,
                                          Work* work, int sample_rate) {
    const auto group = groups.find(key);
    if (group == groups.cend()) {
        return;
    }
    // Each new fragment is hashed once; old fragments look their hash id up.
    QHash<quint64, QList<int>> places;
    places.reserve(fragments.size());
    for (int i = 0; i < fragments.size(); ++i) {
        StampFragmentHashes(*fragments[i], sample_rate);
        places[fragments[i]->GetHash()].append(i);
    }
    for (const FragmentPtr& old : group.value()) {
        const quint64 hash = old->GetHash();
        const auto found = places.find(hash);
        if (found != places.end() && !found.value().isEmpty()) {
            // A place is taken once: an old fragment left without one (a
            // duplicate hash id) has its audio removed rather than orphaned.
            fragments[found.value().takeFirst()] = old;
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
