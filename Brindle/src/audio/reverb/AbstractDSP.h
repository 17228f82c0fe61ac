#pragma once
// Interface of the track reverb's engines (hall, plate, room): a flat table of
// float parameters and stereo block processing. The reverb node copies a
// preset row into the parameters and calls run once per block; the engine
// applies what changed at the start of that run.
//
// Threads: everything but setSampleRate runs on the rendering thread (the
// node copies preset rows there itself); setSampleRate runs while the device
// re-opens, never during a block.

namespace audio {

class AbstractDSP {
public:
    // Stores `value` as parameter `index`'s target; an index outside the
    // table is ignored.
    virtual void setParameterValue(int index, float value) = 0;
    // Processes a stereo block; `input` and `output` may be the same channel
    // arrays. Any numSamples works.
    virtual void run(const float* const* input, float* const* output, int numSamples) = 0;
    // Clears every tail, line and filter.
    virtual void mute() = 0;
    virtual ~AbstractDSP() = default;

    // Re-sizes the engine for a new rate (allocates; off the audio thread).
    virtual void setSampleRate(double rate) = 0;
    // Copies preset row `row` into the targets; an unknown row is ignored.
    virtual void loadPreset(int row) = 0;
    virtual int parameterCount() const = 0;
    virtual float getParameterValue(int index) const = 0;
};

}  // namespace audio
