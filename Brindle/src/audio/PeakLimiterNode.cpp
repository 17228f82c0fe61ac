#include "audio/PeakLimiterNode.h"

#include <algorithm>
#include <cmath>

#include "audio/Callbacks.h"

namespace audio {
namespace {

// Below this much reduction the gain snaps back to exactly 1, so quiet
// material after a burst is passed bit-exact again (-0.0009 dB, inaudible).
constexpr float kUnitySnap = 1.0e-4f;

}  // namespace

void PeakLimiterNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    silenceNonFinite(buffer);
    meter_.measure(buffer);
    notifyLevel(getNodeId(), meter_.left(), meter_.right());
    if (isPlaying()) {
        advance(buffer.getNumSamples());
    }

    if (resetRequested_.exchange(false)) {
        gain_ = {1.0f, 1.0f};
    }
    const int rate = getSampleRate();
    if (rate != releaseRate_ && rate > 0) {
        releaseRate_ = rate;
        releaseCoeff_ = float(std::exp(-1.0 / (kReleaseSeconds * rate)));
    }
    const int n = buffer.getNumSamples();
    const int channels = std::min(buffer.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c) {
        // The meter already holds this block's peak of the first two channels.
        const float peak = c == 0 ? meter_.lastLeft() : meter_.lastRight();
        if (gain_[size_t(c)] == 1.0f && !(peak > kThreshold)) {
            continue;  // nothing to do: the block passes untouched
        }
        limit(buffer.getWritePointer(c), n, gain_[size_t(c)], peak);
    }
}

void PeakLimiterNode::silenceNonFinite(juce::AudioBuffer<float>& buffer)
{
    if (buffer.hasBeenCleared()) {
        return;
    }
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c) {
        const float* in = buffer.getReadPointer(c);
        if (std::all_of(in, in + n, [](float v) { return std::isfinite(v); })) {
            continue;
        }
        float* x = buffer.getWritePointer(c);
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(x[i])) {
                x[i] = 0.0f;
            }
        }
    }
}

void PeakLimiterNode::limit(float* x, int n, float& gain, float peak)
{
    float g = gain;
    const float c = releaseCoeff_;
    if (!(peak > kThreshold)) {
        // Release only: no sample of this block needs more reduction than
        // the current gain gives.
        for (int i = 0; i < n; ++i) {
            if (g != 1.0f) {
                g = 1.0f - (1.0f - g) * c;
                if (1.0f - g < kUnitySnap) {
                    g = 1.0f;
                }
                x[i] *= g;
            }
        }
        gain = g;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        if (g != 1.0f) {
            g = 1.0f - (1.0f - g) * c;
            if (1.0f - g < kUnitySnap) {
                g = 1.0f;
            }
        }
        if (a * g > kThreshold) {
            g = kThreshold / a;  // instant attack
        }
        float y = x[i] * g;
        if (std::fabs(y) > kThreshold) {
            y = std::copysign(kThreshold, y);  // rounding must not overshoot
        }
        x[i] = y;
    }
    gain = g;
}

void PeakLimiterNode::advance(int numSamples)
{
    notifyPosition(getPositionSeconds());
    advancePosition(numSamples);
    const int end = endSample_.load();
    if (end != 0 && getPosition() >= end) {
        notifyPlayEnd();
    }
}

double PeakLimiterNode::getPositionSeconds() const
{
    const int rate = getSampleRate();
    return rate > 0 ? double(getPosition()) / rate : 0.0;
}

}  // namespace audio
