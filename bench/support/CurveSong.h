#pragma once
// The song of the curve editors' benchmarks: one singing track with one
// pattern of `ticks` ticks from tick 0, at 120 BPM in 4/4, its rendering
// results reset, plus what fills it: frames of a rendered fragment over the
// whole pattern and a user curve edited on every tick.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "works/bean/FragmentSpan.h"

namespace vynoa {
class SingPattern;
class SingTrack;
class Work;
}

namespace vynoa::bench {

struct CurveSong {
    static constexpr double kTicksPerSecond = 960.0;  // 120 BPM
    static constexpr int kFramesPerSecond = 200;      // of rendered pitch and power

    explicit CurveSong(int ticks);

    // A fragment over the whole pattern, its written part (all but the
    // fragment's tail) reaching the pattern's end.
    FragmentSpan WholeSpan() const;
    // One frame per 1/200 s over WholeSpan: value(seconds).
    std::vector<float> Frames(const std::function<double(double seconds)>& value) const;
    // The user curve `type` (a CurveType) edited on every tick:
    // value(tick).
    void EditEveryTick(int type, const std::function<double(int tick)>& value);

    int ticks;
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
};

}  // namespace vynoa::bench
