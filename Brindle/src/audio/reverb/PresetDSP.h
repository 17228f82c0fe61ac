#pragma once
// The parameter machinery every reverb engine shares: targets and applied
// values, preset rows, lazy application and chunked processing.
//
// A parameter is applied at the start of run, in index order, and only when
// its target differs from the value last applied by at least kEpsilon (so an
// unchanged preset row costs nothing and does not disturb the stages). The
// applied values start at -1: a fresh engine applies everything at its first
// run. Before it is applied a value is clamped into its range.

#include <string>
#include <vector>

#include "audio/reverb/AbstractDSP.h"

namespace audio {

struct ReverbPreset {
    std::string name;
    std::vector<float> values;  // one per parameter
};

struct ParameterRange {
    float min;
    float max;
};

class PresetDSP : public AbstractDSP {
public:
    static constexpr int kMaxChunk = 4096;
    static constexpr float kEpsilon = 1.1920929e-7f;

    void setParameterValue(int index, float value) override;
    float getParameterValue(int index) const override;
    int parameterCount() const override { return int(targets_.size()); }
    void loadPreset(int row) override;
    void run(const float* const* input, float* const* output, int numSamples) override;

    // The value last applied to parameter `index` (-1 before the first run).
    float getAppliedValue(int index) const;
    const std::vector<ReverbPreset>& presets() const { return presets_; }
    // {0, 0} outside the table.
    ParameterRange range(int index) const
    {
        return index >= 0 && index < parameterCount() ? ranges_[size_t(index)] : ParameterRange{0.0f, 0.0f};
    }

protected:
    // `presets` and `ranges` outlive the engine (static tables); every row
    // has one value per range. The targets start as row 0.
    PresetDSP(const std::vector<ReverbPreset>& presets, const std::vector<ParameterRange>& ranges);

    // Applies parameter `index` with `value` already clamped to its range.
    virtual void applyParameter(int index, float value) = 0;
    // Processes n <= kMaxChunk frames; out may alias in.
    virtual void processChunk(const float* inL, const float* inR, float* outL, float* outR, int n) = 0;

    // The current target of parameter `index`, clamped to its range.
    float clampedTarget(int index) const;

private:
    void applyChanged();

    const std::vector<ReverbPreset>& presets_;
    const std::vector<ParameterRange>& ranges_;
    std::vector<float> targets_;
    std::vector<float> applied_;
};

}  // namespace audio
