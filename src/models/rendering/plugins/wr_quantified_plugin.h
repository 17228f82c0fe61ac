#pragma once
// Quantifies a singing pattern of the open work (the first step of a pass).

#include <memory>

#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

struct QuantifiedScore;
class SingPattern;
class Work;

class WRQuantifiedPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_quantified_plugin";

    // QuantifySingPattern. Rendering thread, without the rendering mutex.
    virtual std::shared_ptr<QuantifiedScore> Quantify(const std::shared_ptr<Work>& work,
                                                      const std::shared_ptr<SingPattern>& pattern);
};

}  // namespace vynoa
