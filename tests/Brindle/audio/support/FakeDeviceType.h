#pragma once
// A device type of named, paced output devices for engine tests: the test
// sets the list (each device with its own single rate) and the default, and
// announces a change as a plugged or unplugged device would. The devices are
// the engine's paced null devices under other names; holding them stops the
// blocks (and so the transport) while the test looks at positions.
//
// Register it on the engine's device manager after the framework's own
// types with install(). Engine (message) thread only.

#include <juce_audio_devices/juce_audio_devices.h>

#include <string>
#include <vector>

namespace vynoa::test {

class FakeDeviceType : public juce::AudioIODeviceType {
public:
    static constexpr const char* kName = "Fake";

    struct Device {
        std::string name;
        int rate = 48000;
    };

    FakeDeviceType(std::vector<Device> devices, int defaultIndex);

    // Adds a FakeDeviceType to `manager`, makes it the current type and opens
    // its default device. Returns the type (owned by the manager).
    static FakeDeviceType* install(juce::AudioDeviceManager& manager, std::vector<Device> devices,
                                   int defaultIndex);

    // Replaces the list; nothing is announced until announce().
    void setDevices(std::vector<Device> devices, int defaultIndex);
    // Tells the device manager that the list changed.
    void announce() { callDeviceChangeListeners(); }
    // Devices opened from now on start held (or not); see
    // audio::NullAudioDevice::setHeld. The open device is not touched.
    void holdNewDevices(bool held) { holdNew_ = held; }
    // Devices created so far (opened, or probed by the framework).
    int devicesCreated() const { return created_; }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

private:
    std::vector<Device> devices_;
    int defaultIndex_ = -1;
    bool holdNew_ = false;
    int created_ = 0;
};

}  // namespace vynoa::test
