/*
 * Configures the shared WRPassHandler for parameter tasks; the constructor only forwards the hub,
 * the services and a fixed descriptor.
 */
#include "models/rendering/WRParameterHandler.h"

#include "models/rendering/RenderingState.h"

namespace vynoa {

WRParameterHandler::WRParameterHandler(ModelProvider* hub, RenderingServices services)
    : WRPassHandler(hub, std::move(services),
                    {kParameterTask, '4', "vynoa::WRParameterHandler::handle", "请求参数Handler开始执行", "脏", "不脏",
                     "参数类型任务全部完成..."}) {}

}  // namespace vynoa
