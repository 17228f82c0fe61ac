#include "view/track/ControlAreaHeight.h"

#include "models/provider/ModelProvider.h"

namespace vynoa {

int ControlAreaHeight(bool force) {
    const ModelProvider* settings = ModelProvider::GetInstance();
    if (!force && !settings->GetBoolValue("preferences", kControlAreaOpenKey, false)) {
        return 0;
    }
    int lanes = 0;
    for (const char* key : {kTempoLaneKey, kBeatLaneKey, kToneLaneKey}) {
        if (settings->GetBoolValue("preferences", key, true)) {
            ++lanes;
        }
    }
    return kLaneBandTopMargin + kLaneHeight * lanes;
}

}  // namespace vynoa
