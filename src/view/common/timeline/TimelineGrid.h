#pragma once
// The one walk of the timeline grid: which vertical lines stand over a range
// of ticks, and of what kind. The scene's background grid and the ruler's
// marks both draw from it, so marks and lines coincide.
//
// Lines are thinned so that neighbours stay at least 20 pixels apart: the
// finest of a common grid of beats and grid units, coarser divisions of the
// beat, divisions of the bar, then whole numbers of bars. Each time
// signature is a segment of its own whose counting starts at its first tick,
// so the first line after a change is a bar line.

#include <vector>

namespace vynoa {

class ScaledXAxis;
class Work;

struct GridLine {
    enum Kind { kBar, kBeat, kUnit };
    int tick = 0;
    Kind kind = kBar;

    bool operator==(const GridLine& other) const { return tick == other.tick && kind == other.kind; }
};

// Neighbouring lines never come closer than this (pixels).
constexpr double kMinGridLineGap = 20.0;

// The lines for ticks `left` to `right` (exclusive) of `work` at the axis's
// zoom: one bar of margin to the left (never before tick 0), at least two
// bars when the range is shorter than one, nothing past the song's end.
// `beat_grid`: the grid unit is the beat (track view), else the work's snap
// division (piano roll). Empty when the song is shorter than a tick or a
// bar has no finite width above 0.
std::vector<GridLine> ListGridLines(const Work& work, const ScaledXAxis& axis, int left, int right, bool beat_grid);

}  // namespace vynoa
