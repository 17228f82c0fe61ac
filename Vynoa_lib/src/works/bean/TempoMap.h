#pragma once
// An immutable copy of a work's tempo list for tick <-> second conversion.
//
// The work rebuilds its map whenever the tempo list changes and publishes it
// atomically, so any thread may hold and use a map while the UI thread edits
// the list. Conversions search the map by bisection.

#include <QList>

#include <memory>
#include <vector>

namespace vynoa {

class Tempo;

class TempoMap {
public:
    // Ticks per second used when a list is empty: 120 BPM.
    static constexpr double kDefaultTicksPerSecond = 960.0;

    // From tempo marks sorted by tick, with their start times already set.
    // Marks whose ticks per second are not positive are skipped.
    explicit TempoMap(const QList<std::shared_ptr<Tempo>>& tempos);
    TempoMap() = default;

    // Seconds of a tick. A negative tick is converted at the first tempo
    // without its start time; a tick before the first mark uses the first mark.
    double TickToTime(int tick) const;
    // Tick of a time. A negative time is converted at the first tempo and
    // truncated toward zero; otherwise the elapsed time since the last mark
    // at or before it is rounded half away from zero.
    int TimeToTick(double seconds) const;

    int Size() const { return static_cast<int>(ticks_.size()); }

private:
    double FirstTicksPerSecond() const;

    std::vector<int> ticks_;
    std::vector<double> start_times_;
    std::vector<double> ticks_per_second_;
};

}  // namespace vynoa
