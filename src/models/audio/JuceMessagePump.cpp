#include "models/audio/JuceMessagePump.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace juce {
// The framework's own single-step dispatcher (defined in juce_events for this
// platform): handles one pending message and returns true, or returns false
// at once when none is waiting. Its public wrapper, runDispatchLoopUntil,
// sleeps a millisecond whenever the queue is empty, which would stall the UI.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace vynoa {
namespace {
// Upper bound per tick, so a flood of messages cannot starve Qt's events.
constexpr int kMaxMessagesPerTick = 256;
}  // namespace

JuceMessagePump* JuceMessagePump::GetInstance()
{
    static JuceMessagePump* instance = nullptr;
    static std::mutex mutex;
    if (instance == nullptr) {
        std::lock_guard<std::mutex> lock(mutex);
        if (instance == nullptr) {
            instance = new JuceMessagePump();
        }
    }
    return instance;
}

JuceMessagePump::JuceMessagePump(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &JuceMessagePump::SlPump);
}

void JuceMessagePump::Start(int interval_ms)
{
    auto* mm = juce::MessageManager::getInstance();
    if (!mm->isThisTheMessageThread()) {
        mm->setCurrentThreadAsMessageThread();
    }
    timer_.start(interval_ms);
}

void JuceMessagePump::Stop()
{
    timer_.stop();
}

int JuceMessagePump::DispatchPending()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || !mm->isThisTheMessageThread()) {
        return 0;
    }
    int handled = 0;
    while (handled < kMaxMessagesPerTick && juce::dispatchNextMessageOnSystemQueue(true)) {
        ++handled;
    }
    return handled;
}

void JuceMessagePump::SlPump()
{
    DispatchPending();
}

}  // namespace vynoa
