#pragma once
// What the engine's callbacks hand over to the UI thread: the latest play
// position, per engine id the loudest left and right level since the last
// read, and the export progress.
//
// The callbacks run on the engine's threads (the audio device thread, the
// export thread) and only store here. Every store is a few atomic operations
// on fixed storage: no lock, no allocation, no Qt. The UI thread takes the
// values on a timer of its own and turns them into signals.
//
// Seeks and stale positions. A position stored before the UI thread moved
// the play position must not move it back, so the UI thread opens a new
// epoch right after each seek and positions of an older epoch are never
// taken. The engine reads its position just before it reports it, so the
// first report of a new epoch may still carry a position read before the
// seek; it is dropped too (the next block reports again).

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>

namespace vynoa {

class EngineReports {
public:
    // Distinct ids the level table holds at once (tracks, the master); ids
    // silent for kIdleTakes takes give their slot back.
    static constexpr int kLevelSlots = 512;
    static constexpr int kIdleTakes = 300;

    EngineReports();
    EngineReports(const EngineReports&) = delete;
    EngineReports& operator=(const EngineReports&) = delete;

    // ---- Any thread (the engine's callbacks) ----
    // Seconds from the song start; negative values count as 0, NaN is
    // ignored.
    void StorePosition(double seconds);
    // Keeps the largest left and right value of `id` since the last take.
    // Dropped (and counted) when the table has no slot left.
    void StoreLevel(int id, float left, float right);
    void StoreExportProgress(double fraction);

    // ---- UI thread ----
    // Starts a new epoch; call it right after the engine's position moved.
    void BeginEpoch();
    // The position stored since the last take, unless it belongs to an
    // older epoch or is the first report of the current one.
    std::optional<double> TakePosition();
    // Calls sink(id, left, right) once per id that reported since the last
    // take, with its largest values, and clears them. Returns the number of
    // ids reported.
    int TakeLevels(const std::function<void(int id, float left, float right)>& sink);
    // The export progress when it changed since the last take.
    std::optional<double> TakeExportProgress();
    // Forgets the export progress (a new export starts from nothing).
    void ResetExportProgress();

    // Level reports lost to a full table, and slots held now (diagnostics).
    int64_t DroppedLevels() const { return dropped_levels_.load(std::memory_order_relaxed); }
    int LevelSlotsInUse() const;

private:
    // Slot ids: never used since start (ends a probe), given back (reusable).
    static constexpr int kNeverUsed = INT_MIN;
    static constexpr int kFreed = INT_MIN + 1;

    // Left and right level of one id in one word (the float bits of left
    // above those of right), so a store and a take never see half a report.
    static constexpr uint64_t kNoLevels = ~uint64_t(0);

    struct LevelSlot {
        std::atomic<int> id{kNeverUsed};
        std::atomic<uint64_t> levels{kNoLevels};  // kNoLevels: nothing since the last take
        int idle_takes = 0;                       // UI thread only
    };

    LevelSlot* FindOrClaimSlot(int id);

    // Position word: bit 63 set when a report is waiting; bits 48..62 the
    // epoch; bit 47 the first report of its epoch; bits 0..46 nanoseconds.
    std::atomic<uint64_t> position_{0};
    std::atomic<uint32_t> epoch_{0};
    std::atomic<uint32_t> last_stored_epoch_{0};

    LevelSlot levels_[kLevelSlots];
    std::atomic<int64_t> dropped_levels_{0};

    std::atomic<double> export_progress_;
    double taken_progress_;  // UI thread only

    static_assert(std::atomic<double>::is_always_lock_free, "the export progress store must not lock");
    static_assert(std::atomic<uint64_t>::is_always_lock_free, "the position store must not lock");
};

}  // namespace vynoa
