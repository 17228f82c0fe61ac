/*
 * Forwards both cutting stages to the split utilities. SplitFeatures needs the score together with
 * a list of the kind SplitScore returns, so the score is cut first.
 */
#include "models/rendering/plugins/wr_split_plugin.h"

#include "ai/engine/split_util.h"

namespace vynoa {

QList<std::shared_ptr<QuantifiedFragment>> WRSplitPlugin::SplitScore(const std::shared_ptr<QuantifiedScore>& score) {
    return SplitQuantifiedScore(score);
}

QList<std::shared_ptr<FragmentFeature>> WRSplitPlugin::SplitFeatures(
    const std::shared_ptr<QuantifiedScore>& score, const QList<std::shared_ptr<QuantifiedFragment>>& fragments) {
    return SplitToFragmentFeatures(score, fragments);
}

}  // namespace vynoa
