/*
 * Presents a replaceable list of output devices to the JUCE device manager and builds a null audio
 * device when one is asked for by name. The names, the default index and the lookups all come from
 * what setDevices last stored, so an index is a position in that list. Queries about inputs get an
 * empty list or -1.
 */
#include "Brindle/audio/support/FakeDeviceType.h"

#include "audio/NullAudioDevice.h"

namespace vynoa::test {

FakeDeviceType::FakeDeviceType(std::vector<Device> devices, int defaultIndex)
    : juce::AudioIODeviceType(kName)
{
    setDevices(std::move(devices), defaultIndex);
}

FakeDeviceType* FakeDeviceType::install(juce::AudioDeviceManager& manager,
                                        std::vector<Device> devices, int defaultIndex)
{
    // The manager creates its own types only while its list is empty, so adding the fake first
    // would keep them out.
    manager.getAvailableDeviceTypes();  // the framework's own types first
    auto owned = std::make_unique<FakeDeviceType>(std::move(devices), defaultIndex);
    // Taken before the move, which leaves owned empty.
    FakeDeviceType* type = owned.get();
    manager.addAudioDeviceType(std::move(owned));
    // Closed first: switching types with a device open makes the framework
    // pause for a while.
    manager.closeAudioDevice();
    manager.setCurrentAudioDeviceType(kName, true);
    return type;
}

void FakeDeviceType::setDevices(std::vector<Device> devices, int defaultIndex)
{
    devices_ = std::move(devices);
    defaultIndex_ = defaultIndex;
}

juce::StringArray FakeDeviceType::getDeviceNames(bool wantInputNames) const
{
    juce::StringArray names;
    if (!wantInputNames) {
        for (const auto& d : devices_) {
            names.add(juce::String(d.name));
        }
    }
    return names;
}

int FakeDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return forInput ? -1 : defaultIndex_;
}

int FakeDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr || asInput) {
        return -1;
    }
    // An unlisted name gives -1; of duplicates, the first wins, as in createDevice.
    return getDeviceNames(false).indexOf(device->getName());
}

juce::AudioIODevice* FakeDeviceType::createDevice(const juce::String& outputDeviceName,
                                                  const juce::String&)
{
    for (const auto& d : devices_) {
        if (juce::String(d.name) == outputDeviceName) {
            // The caller takes ownership. The device offers just the one rate from its list entry.
            auto* device = new audio::NullAudioDevice(outputDeviceName, kName, {double(d.rate)});
            device->setHeld(holdNew_);
            ++created_;
            return device;
        }
    }
    // A name no longer listed yields null and leaves created_ unchanged.
    return nullptr;
}

}  // namespace vynoa::test
