#pragma once
// The metronome's click tone. Written by the control side (rate) and the
// rendering thread (on, frequency); the rendering thread alone runs the phase.

#include <atomic>
#include <cmath>
#include <cstdint>

namespace audio {

struct ClickOscillator {
    std::atomic<bool> on{false};
    double phase = 0.0;  // radians
    std::atomic<float> amplitude{0.6f};
    std::atomic<double> increment{600.0 * 2.0 * M_PI / 44100.0};  // radians per sample
    double frequency = 600.0;                                      // Hz
    std::atomic<int32_t> sampleRate{44100};

    void retune() { increment.store(frequency * 2.0 * M_PI / sampleRate.load()); }
};

}  // namespace audio
