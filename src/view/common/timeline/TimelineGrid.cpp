#include "view/common/timeline/TimelineGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "view/common/timeline/ScaledXAxis.h"
#include "works/bean/Beat.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

// Width in pixels of `ticks` ticks, as the axis computes it.
double Px(const ScaledXAxis& axis, std::int64_t ticks) {
    return (axis.unit_size() * static_cast<double>(ticks)) * axis.scale_factor();
}

bool Wide(const ScaledXAxis& axis, std::int64_t ticks) {
    return Px(axis, ticks) >= kMinGridLineGap;
}

// Thinning inside a length of `count` × `base` ticks: the step is `base`
// times the smallest divisor d ≥ 2 of `count` that makes it wide enough,
// or the whole length when none does. (That is what trying the multiples
// 2, 3, ... of `base` and keeping their greatest common divisor with the
// length arrives at; the divisors are found in √count steps.)
std::int64_t CoarserDivision(const ScaledXAxis& axis, std::int64_t base, std::int64_t count) {
    std::int64_t best = count;
    for (std::int64_t d = 2; d * d <= count; ++d) {
        if (count % d != 0) {
            continue;
        }
        if (Wide(axis, base * d)) {
            return base * d;  // the smallest divisor that fits
        }
        const std::int64_t pair = count / d;
        if (pair < best && Wide(axis, base * pair)) {
            best = pair;
        }
    }
    return base * best;
}

// Beyond this many bars per step no line but a segment's first is drawn.
constexpr double kMaxBars = 2147483648.0;
constexpr std::int64_t kHugeStep = std::int64_t{1} << 62;

// The line step in ticks of one time signature (at least 1).
std::int64_t LineStep(const ScaledXAxis& axis, std::int64_t beat_len, std::int64_t bar_len, std::int64_t unit) {
    const std::int64_t g = std::gcd(beat_len, unit);
    std::int64_t step = g;
    if (!Wide(axis, step)) {
        step = CoarserDivision(axis, g, beat_len / g);
    }
    if (!Wide(axis, step)) {
        step = CoarserDivision(axis, beat_len, bar_len / beat_len);
    }
    if (!Wide(axis, step)) {
        // Whole bars, two at the least: the count is computed, not searched.
        const double bars = std::max(2.0, std::ceil(kMinGridLineGap / Px(axis, bar_len)));
        if (!(bars < kMaxBars)) {
            return kHugeStep;  // a bar narrower than any screen can show: one line per segment
        }
        auto count = static_cast<std::int64_t>(bars);
        for (int i = 0; i < 4 && !Wide(axis, bar_len * count); ++i) {
            ++count;  // only where rounding fell just short
        }
        step = bar_len * count;
    }
    return step;
}

}  // namespace

std::vector<GridLine> ListGridLines(const Work& work, const ScaledXAxis& axis, int left, int right, bool beat_grid) {
    std::vector<GridLine> lines;
    const int duration = work.GetDuration();
    if (duration < 1 || !std::isfinite(Px(axis, 1)) || !(Px(axis, 1) > 0.0)) {
        return lines;
    }

    const int bar = std::max(0, work.TickToBar(left));
    const int bar_start = work.BarToTick(bar);
    const int first_bar_len = work.GetBarTicks(work.GetBeatAtTick(bar_start));
    const std::int64_t start = std::max<std::int64_t>(0, static_cast<std::int64_t>(bar_start) - first_bar_len);
    std::int64_t end = right;
    if (end - start < first_bar_len) {
        end = start + 2 * static_cast<std::int64_t>(first_bar_len);
    }

    // The segments: one per time signature from the one in force at `start`
    // to the one in force at `end` (a single 4/4 segment without any).
    const int beat_count = work.GetBeatCount();
    const int first = beat_count > 0 ? std::max(0, work.IndexOfBeat(work.GetBeatAtTick(static_cast<int>(start)))) : 0;
    const int clamped_end = static_cast<int>(std::min<std::int64_t>(end, duration));
    const int last = beat_count > 0 ? std::max(first, work.IndexOfBeat(work.GetBeatAtTick(clamped_end))) : 0;

    for (int index = first; index <= last; ++index) {
        const std::shared_ptr<Beat> beat = beat_count > 0 ? work.GetBeat(index) : nullptr;
        const std::int64_t seg_start = beat ? work.GetBeatTick(beat) : 0;
        std::int64_t seg_end = duration;
        if (index + 1 < beat_count) {
            seg_end = work.GetBeatTick(work.GetBeat(index + 1));
        }
        seg_end = std::min(seg_end, end);

        const std::int64_t beat_len = work.GetBeatTicks(beat);
        const std::int64_t bar_len = work.GetBarTicks(beat);
        const std::int64_t unit = beat_grid ? beat_len : work.GetAdsorbTicks(beat);
        if (!std::isfinite(Px(axis, bar_len)) || !(Px(axis, bar_len) > 0.0)) {
            continue;
        }
        const std::int64_t step = LineStep(axis, beat_len, bar_len, unit);

        // The first line at or after `start`, without walking up to it.
        std::int64_t t = seg_start;
        if (t < start) {
            t += (start - seg_start + step - 1) / step * step;
        }
        for (; t < seg_end; t += step) {
            // Offsets count from the segment's first tick: a change of
            // signature restarts them.
            const std::int64_t offset = t - seg_start;
            if (offset % bar_len == 0) {
                lines.push_back({static_cast<int>(t), GridLine::kBar});
            } else if (offset % beat_len == 0) {
                lines.push_back({static_cast<int>(t), GridLine::kBeat});
            } else if (offset % unit == 0) {
                lines.push_back({static_cast<int>(t), GridLine::kUnit});
            }
        }
    }
    return lines;
}

}  // namespace vynoa
