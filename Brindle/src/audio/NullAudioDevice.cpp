/*
 * Runs a thread that wakes once per buffer period and calls the installed callback with a scratch
 * buffer whose content is then discarded. open() starts that thread, start() and stop() install
 * and remove the callback, and close() ends both. callbackMutex_ orders these against the thread,
 * so a callback cannot be removed in the middle of a block.
 */
#include "audio/NullAudioDevice.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace audio {
namespace {
std::atomic<bool> requestedBySetting{false};
}

bool nullDeviceRequested()
{
    // The setting can only switch the null device on: with false stored, the environment variable
    // still decides.
    if (requestedBySetting.load()) {
        return true;
    }
    const char* env = std::getenv("VYNOA_AUDIO_DEVICE");
    return env != nullptr && std::string(env) == "null";
}

void setNullDeviceRequested(bool requested)
{
    requestedBySetting.store(requested);
}

NullAudioDevice::NullAudioDevice() : NullAudioDevice(kName, kName, {44100.0, 48000.0}) {}

NullAudioDevice::NullAudioDevice(const juce::String& name, const juce::String& typeName,
                                 juce::Array<double> sampleRates)
    : juce::AudioIODevice(name, typeName), sampleRates_(std::move(sampleRates))
{
    // open() falls back to the first rate, so the list must not be empty.
    if (sampleRates_.isEmpty()) {
        sampleRates_.add(44100.0);
    }
}

void NullAudioDevice::setHeld(bool held)
{
    held_.store(held);
    // The device thread checks the flag under this lock: once we hold it,
    // no block is in progress and none starts while held.
    std::lock_guard<std::mutex> lock(callbackMutex_);
}

NullAudioDevice::~NullAudioDevice()
{
    close();
}

juce::String NullAudioDevice::open(const juce::BigInteger&, const juce::BigInteger& outputChannels,
                                   double sampleRate, int bufferSizeSamples)
{
    close();
    sampleRate_ = sampleRates_.contains(sampleRate) ? sampleRate : sampleRates_.getFirst();
    bufferSize_ = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
    outputs_.clear();
    // The highest bit is -1 for an empty set, giving 0, which the next line turns into stereo;
    // bits 0 and 1 give 2.
    const int wanted = juce::jlimit(0, 2, outputChannels.getHighestBit() + 1);
    outputs_.setRange(0, wanted > 0 ? wanted : 2, true);
    scratch_.setSize(2, bufferSize_);
    open_ = true;
    running_.store(true);
    thread_ = std::thread([this] { run(); });
    return {};
}

void NullAudioDevice::close()
{
    stop();
    // The exchange makes a repeated close harmless; the thread sees the flag only after its
    // current wait, so the join can last about a period.
    if (running_.exchange(false) && thread_.joinable()) {
        thread_.join();
    }
    open_ = false;
}

void NullAudioDevice::start(juce::AudioIODeviceCallback* callback)
{
    if (callback == nullptr || !open_) {
        return;
    }
    // Preparation comes before the callback is installed, so the device thread cannot render
    // through it too early.
    callback->audioDeviceAboutToStart(this);
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callback_ = callback;
}

void NullAudioDevice::stop()
{
    juce::AudioIODeviceCallback* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        old = callback_;
        callback_ = nullptr;
    }
    // Called after unlocking; taking the lock has already waited for a block in progress.
    if (old != nullptr) {
        old->audioDeviceStopped();
    }
}

void NullAudioDevice::run()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(bufferSize_ / sampleRate_));
    auto next = Clock::now();
    const juce::AudioIODeviceCallbackContext context;
    while (running_.load()) {
        // Each deadline follows from the previous one, not from the current time, so lateness does
        // not add up; 512 samples at 44100 Hz give 11.6 ms.
        next += period;
        std::this_thread::sleep_until(next);
        std::lock_guard<std::mutex> lock(callbackMutex_);
        if (callback_ != nullptr && !held_.load()) {
            scratch_.clear();
            callback_->audioDeviceIOCallbackWithContext(nullptr, 0, scratch_.getArrayOfWritePointers(),
                                                        2, bufferSize_, context);
        }
        blocks_.fetch_add(1);
    }
}

juce::StringArray NullAudioDeviceType::getDeviceNames(bool wantInputNames) const
{
    if (wantInputNames) {
        return {};
    }
    return {NullAudioDevice::kName};
}

int NullAudioDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr && !asInput && device->getName() == NullAudioDevice::kName ? 0 : -1;
}

juce::AudioIODevice* NullAudioDeviceType::createDevice(const juce::String& outputDeviceName,
                                                       const juce::String&)
{
    // An empty name selects the one device; the caller owns the returned object.
    if (outputDeviceName.isNotEmpty() && outputDeviceName != NullAudioDevice::kName) {
        return nullptr;
    }
    return new NullAudioDevice();
}

}  // namespace audio
