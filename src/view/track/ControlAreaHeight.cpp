#include "view/track/ControlAreaHeight.h"

#include "models/provider/ModelProvider.h"

namespace vynoa {

int ControlAreaHeight(bool force) {
    if (!force && !LaneBandOpen()) {
        return 0;
    }
    int lanes = 0;
    for (const char* key : {kTempoLaneKey, kBeatLaneKey, kToneLaneKey}) {
        if (LaneShown(key)) {
            ++lanes;
        }
    }
    return kLaneBandTopMargin + kLaneHeight * lanes;
}

bool LaneShown(const char* key) {
    return ModelProvider::GetInstance()->GetBoolValue("preferences", key, true);
}

bool LaneBandOpen() {
    return ModelProvider::GetInstance()->GetBoolValue("preferences", kControlAreaOpenKey, false);
}

}  // namespace vynoa
