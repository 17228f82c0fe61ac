#include "models/rendering/plugins/wr_cleaning_pattern_group_plugin.h"

#include "models/rendering/RenderingLog.h"

namespace vynoa {

void WRCleaningPatternGroupPlugin::CleaningPatternGroup(PatternGroups& groups, const PatternGroups& new_groups) {
    QList<PatternID> gone;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // The maps are ordered by identity alone, so find() lands on the one
        // candidate; equality also compares the track and the engine pattern.
        const auto found = new_groups.find(it.key());
        if (found == new_groups.cend() || !(found.key() == it.key())) {
            gone.append(it.key());
        }
    }
    for (const PatternID& key : gone) {
        RemoveGroup(groups, key);
    }
}

void WRCleaningPatternGroupPlugin::RemoveGroup(PatternGroups& groups, const PatternID& key) {
    const auto found = groups.find(key);
    if (found == groups.end() || !(found.key() == key)) {
        return;
    }
    for (const FragmentPtr& fragment : found.value()) {
        fragment->SetBaseDone(false);
        fragment->SetAdditionDone(false);
        fragment->SetWaveDone(false);
    }
    WR_LOG("vynoa::WRCleaningPatternGroupPlugin::CleaningPatternGroup",
           QStringLiteral("Pattern %1 已不存在，开始抹除所有Fragment").arg(key.pattern_ptr_id));
    groups.erase(found);
}

}  // namespace vynoa
