#pragma once
// Cuts a quantified score into fragments and fragment features.

#include <QList>

#include <memory>

#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class FragmentFeature;
struct QuantifiedFragment;
struct QuantifiedScore;

class WRSplitPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_split_plugin";

    // SplitQuantifiedScore and SplitToFragmentFeatures. Rendering thread,
    // without the rendering mutex.
    QList<std::shared_ptr<QuantifiedFragment>> SplitScore(const std::shared_ptr<QuantifiedScore>& score);
    QList<std::shared_ptr<FragmentFeature>> SplitFeatures(const std::shared_ptr<QuantifiedScore>& score,
                                                          const QList<std::shared_ptr<QuantifiedFragment>>& fragments);
};

}  // namespace vynoa
