/*
 * Sets up the shared WRPassHandler for singing tasks through constructor arguments alone; the pass
 * itself runs in that base class.
 */
#include "models/rendering/WRSingingHandler.h"

#include "models/rendering/RenderingState.h"

namespace vynoa {

WRSingingHandler::WRSingingHandler(ModelProvider* hub, RenderingServices services)
    : WRPassHandler(hub, std::move(services),
                    {kSingingTask, '5', "vynoa::WRSingingHandler::handle", "请求合成Handler开始执行", "是", "否",
                     "合成类型任务全部完成..."}) {}

}  // namespace vynoa
