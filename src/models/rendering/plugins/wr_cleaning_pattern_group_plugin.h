#pragma once
// Drops the fragments of patterns that left the work.

#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRCleaningPatternGroupPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_cleaning_pattern_group_plugin";

    // Removes every group whose key is not among the new groups' keys (by
    // PatternID equality). Waiting lists, running sets and the audio engine
    // are not touched: a task of such a fragment finds its group gone and
    // delivers nothing. Rendering mutex held.
    void CleaningPatternGroup(PatternGroups& groups, const PatternGroups& new_groups);

    // Clears the delivered flags of the group's fragments and removes it;
    // nothing when there is no group under an equal key.
    void RemoveGroup(PatternGroups& groups, const PatternID& key);
};

}  // namespace vynoa
