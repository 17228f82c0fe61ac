#include "view/track/ControlAreaHeight.h"

#include "models/provider/ModelProvider.h"

namespace vynoa {

int ControlAreaHeight(bool force) {
    if (!force) {
        return 0;
    }
    const ModelProvider* settings = ModelProvider::GetInstance();
    int lanes = 0;
    for (const char* key : {"preferences_tempo_track", "preferences_beat_track", "preferences_tone_track"}) {
        if (settings->GetBoolValue("preferences", key, true)) {
            ++lanes;
        }
    }
    return 2 + 32 * lanes;
}

}  // namespace vynoa
