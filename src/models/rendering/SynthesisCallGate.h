#pragma once
// The process-wide limit on synthesis calls in flight: six permits, one held
// around each call. The scheduler keeps at most six fragments running, but a
// task whose fragment was dropped by an interrupt may still be inside its call
// while the next pass starts new tasks; the permits keep those in the count,
// so the service never sees more than six calls from this process.
//
//     SynthesisCallGate::Permit permit(SynthesisCallGate::Instance(), stopped);
//     if (!permit) return;  // stopped while waiting
//     ... one call ...

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace vynoa {

class SynthesisCallGate {
public:
    static constexpr int kPermits = 6;

    static SynthesisCallGate& Instance();

    explicit SynthesisCallGate(int permits = kPermits) : permits_(permits) {}
    SynthesisCallGate(const SynthesisCallGate&) = delete;
    SynthesisCallGate& operator=(const SynthesisCallGate&) = delete;

    // Waits for a permit; gives up (false) as soon as `stopped` says so,
    // looking at it at least every 50 ms while waiting.
    bool Acquire(const std::function<bool()>& stopped);
    void Release();

    int InFlight() const;
    // Most permits held at once since construction (or the last reset).
    int MaxInFlight() const;
    void ResetMaxInFlight();

    // One permit held for the life of the object.
    class Permit {
    public:
        Permit(SynthesisCallGate& gate, const std::function<bool()>& stopped)
            : gate_(gate), held_(gate.Acquire(stopped)) {}
        ~Permit() { Reset(); }
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        explicit operator bool() const { return held_; }
        // Gives the permit back early.
        void Reset() {
            if (held_) {
                held_ = false;
                gate_.Release();
            }
        }

    private:
        SynthesisCallGate& gate_;
        bool held_;
    };

private:
    const int permits_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    int in_flight_ = 0;
    int max_in_flight_ = 0;
};

}  // namespace vynoa
