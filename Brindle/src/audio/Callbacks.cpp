/*
 * Keeps one process-wide slot per engine event and routes each set and notify function to its own
 * slot. A setter publishes a heap-allocated target with one atomic exchange; the matching notify
 * loads that pointer and calls through it on the notifying thread. The slots share no state, so
 * replacing one target leaves the others untouched.
 */
#include "audio/Callbacks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {
namespace {

// One slot: an atomic pointer to the current target. A replaced target is
// parked for the rest of the process, because a rendering thread may be in
// the middle of calling it.
template <typename Fn>
class Slot {
public:
    void set(Fn fn)
    {
        // The target is complete before the exchange publishes it, so a concurrent fire sees
        // either the old one or the new one whole. An empty function is stored too: that clears
        // the slot, because fire tests the function as well as the pointer.
        auto* next = new Fn(std::move(fn));
        Fn* old = current_.exchange(next);
        if (old != nullptr) {
            // Guards setters against each other only; fire never takes this lock.
            std::lock_guard<std::mutex> lock(parkedMutex_);
            parked_.emplace_back(old);
        }
    }

    template <typename... Args>
    void fire(Args... args) const
    {
        // Loaded once, so the target that was tested is the one called even if set swaps the slot
        // in between.
        const Fn* fn = current_.load(std::memory_order_acquire);
        if (fn != nullptr && *fn) {
            (*fn)(args...);
        }
    }

private:
    std::atomic<Fn*> current_{nullptr};
    std::mutex parkedMutex_;
    std::vector<std::unique_ptr<Fn>> parked_;
};

Slot<DeviceListChangedCallback> deviceListChanged;
Slot<LevelCallback> level;
Slot<ExportEndCallback> exportEnd;
Slot<ExportProgressCallback> exportProgress;
Slot<ExportFailedCallback> exportFailed;
Slot<PlayEndCallback> playEnd;
Slot<SampleRateChangedCallback> sampleRateChanged;
Slot<PositionCallback> position;

}  // namespace

void setDeviceListChangedCallback(DeviceListChangedCallback cb) { deviceListChanged.set(std::move(cb)); }
void setLevelCallback(LevelCallback cb) { level.set(std::move(cb)); }
void setExportEndCallback(ExportEndCallback cb) { exportEnd.set(std::move(cb)); }
void setExportProgressCallback(ExportProgressCallback cb) { exportProgress.set(std::move(cb)); }
void setExportFailedCallback(ExportFailedCallback cb) { exportFailed.set(std::move(cb)); }
void setPlayEndCallback(PlayEndCallback cb) { playEnd.set(std::move(cb)); }
void setSampleRateChangedCallback(SampleRateChangedCallback cb) { sampleRateChanged.set(std::move(cb)); }
void setPositionCallback(PositionCallback cb) { position.set(std::move(cb)); }

void notifyDeviceListChanged() { deviceListChanged.fire(); }
void notifyLevel(int trackId, float left, float right) { level.fire(trackId, left, right); }
void notifyExportProgress(double fraction) { exportProgress.fire(fraction); }
void notifyPlayEnd() { playEnd.fire(); }
void notifySampleRateChanged() { sampleRateChanged.fire(); }
void notifyPosition(double seconds) { position.fire(seconds); }
void notifyExportEndSlot() { exportEnd.fire(); }
void notifyExportFailed() { exportFailed.fire(); }

}  // namespace audio
