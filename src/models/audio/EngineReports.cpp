/*
 * Passes the play position, levels and export progress from the engine's threads to the UI thread
 * through atomics. A position is packed into one 64-bit word together with its epoch, so
 * TakePosition can tell from that word whether BeginEpoch has since made it stale. Levels go into
 * an open-addressed table: StoreLevel finds or claims a slot by id and merges maxima, TakeLevels
 * empties the slots and frees idle ones. Export progress is a single value, compared with the last
 * one taken.
 */
#include "models/audio/EngineReports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vynoa {
namespace {

constexpr uint64_t kWaiting = uint64_t(1) << 63;
constexpr int kEpochShift = 48;
constexpr uint32_t kEpochMask = 0x7fff;
constexpr uint64_t kFirstOfEpoch = uint64_t(1) << 47;
constexpr uint64_t kNanosMask = kFirstOfEpoch - 1;  // 47 bits: about 39 hours
constexpr double kNanosPerSecond = 1e9;

uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t PackLevels(float left, float right) {
    return (uint64_t(FloatBits(left)) << 32) | FloatBits(right);
}

float LeftOf(uint64_t word) { return BitsFloat(uint32_t(word >> 32)); }
float RightOf(uint64_t word) { return BitsFloat(uint32_t(word)); }

// A level as stored: NaN and negative values are silence.
float Sanitize(float level) {
    // The comparison is false for NaN, so NaN becomes 0 as well. It also keeps a stored pair from
    // ever equalling kNoLevels, whose two halves are NaN bit patterns.
    return level > 0.0f ? level : 0.0f;
}

// The top nine bits of the 32-bit product pick the slot: id 1 gives 316, id 2 gives 120, id 3
// gives 437. Another table size needs another shift.
uint32_t SlotIndex(int id) {
    // Fibonacci hashing: consecutive node ids spread over the table.
    return (static_cast<uint32_t>(id) * 2654435761u) >> 23;  // 9 bits: 512 slots
}
static_assert(EngineReports::kLevelSlots == 512, "SlotIndex yields 9 bits");

}  // namespace

EngineReports::EngineReports() : export_progress_(-1.0), taken_progress_(-1.0) {}

// ---- Position ----

void EngineReports::StorePosition(double seconds) {
    if (std::isnan(seconds)) {
        return;
    }
    // The upper limit keeps the count within bits 0..46, clear of the flag and the epoch above it.
    // 1.5 seconds is stored as 1,500,000,000.
    const double clamped = std::clamp(seconds, 0.0, double(kNanosMask) / kNanosPerSecond);
    const uint64_t nanos = static_cast<uint64_t>(std::llround(clamped * kNanosPerSecond)) & kNanosMask;
    // Acquire pairs with BeginEpoch: a report stamped with the new epoch was
    // made after the seek had been written (the first one excepted).
    const uint32_t epoch = epoch_.load(std::memory_order_acquire) & kEpochMask;
    // The exchange returns the epoch of the previous report, so a report is marked first when the
    // two differ. Both counters start at 0, so reports made before any seek are not marked.
    const bool first = last_stored_epoch_.exchange(epoch, std::memory_order_relaxed) != epoch;
    uint64_t word = kWaiting | (uint64_t(epoch) << kEpochShift) | nanos;
    if (first) {
        word |= kFirstOfEpoch;
    }
    // Replaces a report not yet taken: the reader wants the newest position, not a queue of them.
    position_.store(word, std::memory_order_release);
}

void EngineReports::BeginEpoch() {
    epoch_.fetch_add(1, std::memory_order_release);
}

std::optional<double> EngineReports::TakePosition() {
    // Swapping in 0 clears the waiting bit, so a report is taken at most once, even when it is
    // dropped below.
    const uint64_t word = position_.exchange(0, std::memory_order_acquire);
    if (!(word & kWaiting)) {
        return std::nullopt;
    }
    const uint32_t epoch = uint32_t(word >> kEpochShift) & kEpochMask;
    // Both sides are cut to 15 bits because the word holds no more: epoch 32768 compares as 0.
    if (epoch != (epoch_.load(std::memory_order_relaxed) & kEpochMask) || (word & kFirstOfEpoch)) {
        return std::nullopt;
    }
    return double(word & kNanosMask) / kNanosPerSecond;
}

// ---- Levels ----

EngineReports::LevelSlot* EngineReports::FindOrClaimSlot(int id) {
    // Linear probing from the hashed index, wrapping at the table's end by the mask, which works
    // because the slot count is a power of two.
    const uint32_t start = SlotIndex(id);
    // A claim can lose a race against another id; a few tries are plenty.
    for (int attempt = 0; attempt < 4; ++attempt) {
        LevelSlot* reusable = nullptr;
        LevelSlot* never_used = nullptr;
        for (int i = 0; i < kLevelSlots; ++i) {
            LevelSlot& slot = levels_[(start + uint32_t(i)) & (kLevelSlots - 1)];
            const int current = slot.id.load(std::memory_order_acquire);
            if (current == id) {
                return &slot;
            }
            if (current == kNeverUsed) {
                never_used = &slot;
                break;  // the id is nowhere further along
            }
            // The first freed slot is only remembered: the id may still sit further along, and
            // claiming here at once would give it two slots.
            if (current == kFreed && !reusable) {
                reusable = &slot;
            }
        }
        LevelSlot* claim = reusable ? reusable : never_used;
        if (!claim) {
            return nullptr;
        }
        int expected = reusable ? kFreed : kNeverUsed;
        // Claims the slot only if it still holds the marker seen while probing. On failure
        // `expected` receives the id that got there first.
        if (claim->id.compare_exchange_strong(expected, id, std::memory_order_acq_rel)) {
            return claim;
        }
        // Another thread claimed the slot for the same id, so both share it. For a different id
        // the probe starts over.
        if (expected == id) {
            return claim;
        }
    }
    return nullptr;
}

void EngineReports::StoreLevel(int id, float left, float right) {
    if (id == kNeverUsed || id == kFreed) {
        return;
    }
    LevelSlot* slot = FindOrClaimSlot(id);
    if (!slot) {
        dropped_levels_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    left = Sanitize(left);
    right = Sanitize(right);
    uint64_t current = slot->levels.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t next = current == kNoLevels
                                  ? PackLevels(left, right)
                                  : PackLevels(std::max(left, LeftOf(current)), std::max(right, RightOf(current)));
        // Nothing louder than the stored pair needs no write. A failed exchange reloads `current`,
        // so the maxima are worked out again against what another thread or a take left there.
        if (next == current ||
            slot->levels.compare_exchange_weak(current, next, std::memory_order_release, std::memory_order_relaxed)) {
            return;
        }
    }
}

int EngineReports::TakeLevels(const std::function<void(int id, float left, float right)>& sink) {
    int reported = 0;
    for (LevelSlot& slot : levels_) {
        const int id = slot.id.load(std::memory_order_acquire);
        if (id == kNeverUsed || id == kFreed) {
            continue;
        }
        const uint64_t levels = slot.levels.exchange(kNoLevels, std::memory_order_acq_rel);
        if (levels == kNoLevels) {
            // Nothing new. An id that stays silent this long belongs to a
            // removed track: its slot goes back to the table.
            if (++slot.idle_takes >= kIdleTakes) {
                slot.idle_takes = 0;
                // Marked kFreed, not kNeverUsed: a never-used marker in the middle of a probe path
                // would hide ids stored behind it.
                int expected = id;
                slot.id.compare_exchange_strong(expected, kFreed, std::memory_order_acq_rel);
            }
            continue;
        }
        slot.idle_takes = 0;
        ++reported;
        if (sink) {
            sink(id, LeftOf(levels), RightOf(levels));
        }
    }
    return reported;
}

int EngineReports::LevelSlotsInUse() const {
    int used = 0;
    for (const LevelSlot& slot : levels_) {
        const int id = slot.id.load(std::memory_order_relaxed);
        used += (id != kNeverUsed && id != kFreed) ? 1 : 0;
    }
    return used;
}

// ---- Export progress ----

void EngineReports::StoreExportProgress(double fraction) {
    if (!std::isnan(fraction)) {
        // Raised to at least 0, since a negative value means that no progress is stored.
        export_progress_.store(std::max(fraction, 0.0), std::memory_order_relaxed);
    }
}

std::optional<double> EngineReports::TakeExportProgress() {
    const double progress = export_progress_.load(std::memory_order_relaxed);
    if (progress < 0.0 || progress == taken_progress_) {
        return std::nullopt;
    }
    taken_progress_ = progress;
    return progress;
}

void EngineReports::ResetExportProgress() {
    // Clearing the taken value too lets a new export report a fraction equal to the last one of
    // the old export.
    export_progress_.store(-1.0, std::memory_order_relaxed);
    taken_progress_ = -1.0;
}

}  // namespace vynoa
