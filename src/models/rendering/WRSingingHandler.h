#pragma once
// The singing pass (request type 0): sent when the user plays or exports.
// Takes the dirty flags of the patterns it splits, enqueues singing tasks,
// marks complete fragments on their patterns, times the rendering run and,
// with "export_audio", stays silent but for failures and the last reply.

#include "models/rendering/WRPassHandler.h"

namespace vynoa {

class WRSingingHandler : public WRPassHandler {
public:
    explicit WRSingingHandler(ModelProvider* hub, RenderingServices services = RenderingServices::ForProgram());
};

}  // namespace vynoa
