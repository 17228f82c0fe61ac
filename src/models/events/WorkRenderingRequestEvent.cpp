#include "models/events/WorkRenderingRequestEvent.h"

#include <array>

namespace vynoa {

// Uses the request's type as an index into the names, so their order has to follow the Type enum:
// kSeek, 2, gives the third entry.
QString RenderingTaskTypeName(const WorkRenderingRequestEvent& event) {
    static const std::array<const char*, 6> kNames = {"歌声合成", "获取参数", "跳转进度",
                                                      "更换Url",  "打断任务", "释放资源"};
    const int type = event.GetType();
    if (type < 0 || type >= static_cast<int>(kNames.size())) {
        return QStringLiteral("无");
    }
    return QString::fromUtf8(kNames[static_cast<size_t>(type)]);
}

}  // namespace vynoa
