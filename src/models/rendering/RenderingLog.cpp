/*
 * Defines the logging category that switches the rendering subsystem's log lines.
 */
#include "models/rendering/RenderingLog.h"

namespace vynoa {

Q_LOGGING_CATEGORY(lcRendering, "vynoa.rendering")

}  // namespace vynoa
