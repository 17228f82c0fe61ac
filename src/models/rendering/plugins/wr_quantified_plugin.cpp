/*
 * Forwards to QuantifySingPattern and returns its result as it is; the method is virtual, so a
 * subclass can supply another quantification.
 */
#include "models/rendering/plugins/wr_quantified_plugin.h"

#include "ai/engine/score_util.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

std::shared_ptr<QuantifiedScore> WRQuantifiedPlugin::Quantify(const std::shared_ptr<Work>& work,
                                                              const std::shared_ptr<SingPattern>& pattern) {
    return QuantifySingPattern(work, pattern);
}

}  // namespace vynoa
