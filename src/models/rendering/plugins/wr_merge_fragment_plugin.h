#pragma once
// Keeps the results of the unchanged fragments of a re-split pattern and
// removes those of the fragments that no longer exist.

#include "models/rendering/RenderingServices.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class Work;

class WRMergeFragmentPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_merge_fragment_plugin";

    explicit WRMergeFragmentPlugin(RenderingServices services) : services_(std::move(services)) {}

    // `fragments` is the pattern's new list. Stamps every new fragment with
    // its cache id and hash id at `sample_rate` (each is hashed once), then
    // puts each old fragment of the pattern's group (with its replies, flags
    // and audio id) in the place of the first new fragment of equal hash id
    // not yet taken; an old fragment without such a place loses its results
    // (RemoveOldFragmentData). A pattern without a group keeps its new list.
    // Afterwards every fragment of the list carries its hashes at the rate.
    // Rendering mutex held.
    void MergeFragment(const PatternID& key, const PatternGroups& groups, FragmentList& fragments, Work* work,
                       int sample_rate);

    // Clears the fragment's results in the work (when given) and its audio
    // in the engine, and its delivered flags.
    void RemoveOldFragmentData(FragmentFeature& fragment, Work* work);

private:
    RenderingServices services_;
};

}  // namespace vynoa
