/*
 * Copies the usable tempo marks into three parallel arrays and converts through them: a bisection
 * finds the mark in force, then the distance from it is scaled by that mark's rate. The bisections
 * need ticks and start times in ascending order, which the constructor takes from the list without
 * sorting.
 */
#include "works/bean/TempoMap.h"

#include "works/bean/Tempo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vynoa {
namespace {

// Casting a double outside the int range is undefined behaviour, so the value is pinned first; NaN
// cannot be pinned and becomes 0.
int ClampToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
    return static_cast<int>(std::clamp(value, kMin, kMax));
}

}  // namespace

TempoMap::TempoMap(const QList<std::shared_ptr<Tempo>>& tempos) {
    ticks_.reserve(tempos.size());
    start_times_.reserve(tempos.size());
    ticks_per_second_.reserve(tempos.size());
    for (const auto& tempo : tempos) {
        // Written as a negated test so that a NaN rate is dropped too.
        if (!tempo || !(tempo->GetTicksPerSecond() > 0.0)) {
            continue;
        }
        ticks_.push_back(tempo->GetTick());
        start_times_.push_back(tempo->GetStartTime());
        ticks_per_second_.push_back(tempo->GetTicksPerSecond());
    }
}

double TempoMap::FirstTicksPerSecond() const {
    return ticks_per_second_.empty() ? kDefaultTicksPerSecond : ticks_per_second_.front();
}

double TempoMap::TickToTime(int tick) const {
    if (tick < 0 || ticks_.empty()) {
        return static_cast<double>(tick) / FirstTicksPerSecond();
    }
    auto it = std::upper_bound(ticks_.begin(), ticks_.end(), tick);
    const size_t i = it == ticks_.begin() ? 0 : static_cast<size_t>(it - ticks_.begin()) - 1;
    const qint64 elapsed = static_cast<qint64>(tick) - ticks_[i];
    // With marks at tick 0 (960 a second) and tick 960 (1 s, 480 a second), tick 1200 gives 1 +
    // 240 / 480 = 1.5 s.
    return start_times_[i] + static_cast<double>(elapsed) / ticks_per_second_[i];
}

int TempoMap::TimeToTick(double seconds) const {
    if (std::isnan(seconds)) {
        return 0;
    }
    if (seconds < 0.0 || ticks_.empty()) {
        if (seconds < 0.0) {
            return ClampToInt(std::trunc(FirstTicksPerSecond() * seconds));
        }
        return ClampToInt(std::round(seconds * kDefaultTicksPerSecond));
    }
    auto it = std::upper_bound(start_times_.begin(), start_times_.end(), seconds);
    const size_t i = it == start_times_.begin() ? 0 : static_cast<size_t>(it - start_times_.begin()) - 1;
    const double ticks = std::round((seconds - start_times_[i]) * ticks_per_second_[i]);
    return ClampToInt(ticks + ticks_[i]);
}

}  // namespace vynoa
