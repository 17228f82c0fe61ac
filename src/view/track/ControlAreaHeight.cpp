/*
 * Turns the band's stored settings into a pixel height. Nothing is kept between calls: each one
 * asks the settings provider again.
 */
#include "view/track/ControlAreaHeight.h"

#include "models/provider/ModelProvider.h"

namespace vynoa {

int ControlAreaHeight(bool force) {
    if (!force && !LaneBandOpen()) {
        return 0;
    }
    int lanes = 0;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        if (LaneShown(static_cast<SongLane>(lane))) {
            ++lanes;
        }
    }
    // Two lanes shown give 2 + 32 * 2 = 66; an open band with no lane shown still keeps its 2
    // pixel margin.
    return kLaneBandTopMargin + kLaneHeight * lanes;
}

const char* LaneKey(SongLane lane) {
    switch (lane) {
        case kTempoLane:
            return kTempoLaneKey;
        case kBeatLane:
            return kBeatLaneKey;
        case kToneLane:
            return kToneLaneKey;
    }
    return kTempoLaneKey;
}

bool LaneShown(SongLane lane) {
    return ModelProvider::GetInstance()->GetBoolValue("preferences", LaneKey(lane), true);
}

bool LaneBandOpen() {
    return ModelProvider::GetInstance()->GetBoolValue("preferences", kControlAreaOpenKey, false);
}

}  // namespace vynoa
