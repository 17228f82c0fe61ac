#include "audio/PresetReverbNode.h"

#include <glog/logging.h>

#include <cmath>

namespace audio {

void PresetReverbNode::setPreset(int presetType, float db)
{
    preset_.store(presetType);
    ratio_.store(static_cast<float>(std::pow(10.0, double(db) / 20.0)));
    changed_.exchange(true);
    LOG(INFO) << "Ratio " << ratio_.load();
}

}  // namespace audio
