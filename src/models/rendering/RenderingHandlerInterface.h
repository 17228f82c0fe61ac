#pragma once
// Base of the rendering request handlers: one object per request type,
// created by the provider on the first request of its type and reused.

#include <QVariantMap>

#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

struct RenderingState;

class RenderingHandlerInterface {
public:
    virtual ~RenderingHandlerInterface() = default;

    // Serves one request on the rendering thread, to completion, before the
    // next one is taken. Takes the rendering mutex itself where it touches
    // the guarded state.
    virtual void handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) = 0;
};

}  // namespace vynoa
