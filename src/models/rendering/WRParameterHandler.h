#pragma once
// The parameter pass (request type 1): brings the predicted pitch and power
// of the work up to date without playing. Reads the dirty flags without
// clearing them (the next singing pass splits those patterns again) and
// enqueues parameter tasks.

#include "models/rendering/WRPassHandler.h"

namespace vynoa {

class WRParameterHandler : public WRPassHandler {
public:
    explicit WRParameterHandler(ModelProvider* hub, RenderingServices services = RenderingServices::ForProgram());
};

}  // namespace vynoa
