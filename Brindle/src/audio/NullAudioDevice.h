#pragma once
// A paced output device for machines without sound hardware (tests, CI,
// headless machines): its thread calls the audio callback once per block
// period, at real time, and discards the output.
//
// NullAudioDeviceType is the device type "Null" with one device "Null" (44.1
// or 48 kHz). The engine registers it only when told to (see AudioContext),
// and then as its only type. Other device types (a test's
// devices) may build paced devices of their own names and rates from it.

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace audio {

// Whether the engine plays on the null device instead of the system's output
// devices (which it then neither lists nor probes): set by
// setNullDeviceRequested(true) or by the environment variable
// VYNOA_AUDIO_DEVICE=null. Any thread.
bool nullDeviceRequested();
void setNullDeviceRequested(bool requested);

class NullAudioDevice : public juce::AudioIODevice {
public:
    static constexpr const char* kName = "Null";

    // The device "Null" of type "Null".
    NullAudioDevice();
    // A paced device of another type, offering only `sampleRates`.
    NullAudioDevice(const juce::String& name, const juce::String& typeName,
                    juce::Array<double> sampleRates);
    ~NullAudioDevice() override;

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return sampleRates_; }
    juce::Array<int> getAvailableBufferSizes() override { return {256, 512, 1024, 2048}; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return open_; }
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback_ != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize_; }
    double getCurrentSampleRate() override { return sampleRate_; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs_; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Blocks delivered since the device was opened (any thread).
    int64_t blocksDelivered() const { return blocks_.load(); }
    // While held, the device keeps its pace but delivers no blocks, so the
    // transport stays where it is; the setting survives re-opening. Holding
    // returns once a block in progress has finished. Any thread.
    void setHeld(bool held);
    bool isHeld() const { return held_.load(); }

private:
    void run();

    juce::Array<double> sampleRates_;
    bool open_ = false;
    double sampleRate_ = 44100.0;
    int bufferSize_ = 512;
    juce::BigInteger outputs_;
    juce::AudioBuffer<float> scratch_;
    std::mutex callbackMutex_;  // held by the device thread around each callback
    juce::AudioIODeviceCallback* callback_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> held_{false};
    std::atomic<int64_t> blocks_{0};
    std::thread thread_;
};

class NullAudioDeviceType : public juce::AudioIODeviceType {
public:
    NullAudioDeviceType() : juce::AudioIODeviceType(NullAudioDevice::kName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;
};

}  // namespace audio
