/*
 * Keeps the parameter targets and decides when the engine hears of them. Setters and preset loads
 * only write targets_; run compares these with applied_, hands the changes to applyParameter and
 * then cuts the block into chunks for processChunk. Both hooks come from the derived engine.
 */
#include "audio/reverb/PresetDSP.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace audio {

PresetDSP::PresetDSP(const std::vector<ReverbPreset>& presets, const std::vector<ParameterRange>& ranges)
    : presets_(presets), ranges_(ranges), targets_(ranges.size(), 0.0f), applied_(ranges.size(), -1.0f)
{
    // During construction this virtual call reaches PresetDSP's own version, whatever a derived
    // class overrides.
    loadPreset(0);
}

void PresetDSP::setParameterValue(int index, float value)
{
    // A NaN target would fail the comparison in applyChanged and never be applied.
    if (index < 0 || index >= parameterCount() || !std::isfinite(value)) {
        return;
    }
    targets_[size_t(index)] = value;
}

float PresetDSP::getParameterValue(int index) const
{
    return index >= 0 && index < parameterCount() ? targets_[size_t(index)] : 0.0f;
}

float PresetDSP::getAppliedValue(int index) const
{
    return index >= 0 && index < parameterCount() ? applied_[size_t(index)] : 0.0f;
}

float PresetDSP::clampedTarget(int index) const
{
    const ParameterRange& r = ranges_[size_t(index)];
    return std::clamp(targets_[size_t(index)], r.min, r.max);
}

void PresetDSP::loadPreset(int row)
{
    if (row < 0 || size_t(row) >= presets_.size()) {
        return;
    }
    const std::vector<float>& values = presets_[size_t(row)].values;
    std::copy_n(values.begin(), std::min(values.size(), targets_.size()), targets_.begin());
}

void PresetDSP::applyChanged()
{
    for (int i = 0; i < parameterCount(); ++i) {
        // kEpsilon is the spacing of floats just above 1, so from 1 upwards any change passes.
        if (std::fabs(applied_[size_t(i)] - targets_[size_t(i)]) >= kEpsilon) {
            applied_[size_t(i)] = targets_[size_t(i)];
            applyParameter(i, clampedTarget(i));
        }
    }
}

void PresetDSP::run(const float* const* input, float* const* output, int numSamples)
{
    if (!input || !output || !input[0] || !input[1] || !output[0] || !output[1]) {
        return;
    }
    // Belt and braces: the stages flush their own subnormals, this keeps any
    // arithmetic in between from slowing down on them.
    const juce::ScopedNoDenormals noDenormals;
    applyChanged();
    // 10000 frames run as 4096, 4096 and 1808, all with the parameters applied above.
    for (int offset = 0; offset < numSamples; offset += kMaxChunk) {
        const int n = std::min(kMaxChunk, numSamples - offset);
        processChunk(input[0] + offset, input[1] + offset, output[0] + offset, output[1] + offset, n);
    }
}

}  // namespace audio
