#pragma once
// Clicks on every beat of the song while the transport plays and the
// metronome is on: one block of sine, 800 Hz on the first beat of a bar and
// 400 Hz on the others, following tempo changes and time signatures.
//
// Threads: enable/disable and setSampleRate from the control side (atomics);
// setTempos/setBeats publish new lists that the rendering thread takes over
// without waiting; processBlock on the rendering thread.

#include <vector>

#include "audio/ClickOscillator.h"
#include "audio/Handover.h"
#include "audio/ProcessorBase.h"
#include "audio/TempoMark.h"

namespace audio {

class MetronomeNode : public ProcessorBase {
public:
    explicit MetronomeNode(int sampleRate = 44100);

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void enable() { enabled.store(true); }
    void disable() { enabled.store(false); }
    bool isEnabled() const { return enabled.load(); }

    void setTempos(std::vector<TempoMark>&& tempos);
    void setBeats(std::vector<BeatMark>&& beats);

    void seek(double seconds) override;
    void setSampleRate(int rate) override;

    const ClickOscillator& oscillator() const { return oscillator_; }

private:
    struct Lists {
        std::vector<TempoMark> tempos;
        std::vector<BeatMark> beats;
    };
    struct Click {
        bool on = false;
        bool accent = false;
    };
    Click findClick(const Lists& lists, int pos, int n) const;

    ClickOscillator oscillator_;
    std::atomic<bool> enabled{false};
    std::mutex listsMutex;
    Lists pendingLists;  // guarded by listsMutex
    Handover<Lists> lists_;
};

}  // namespace audio
