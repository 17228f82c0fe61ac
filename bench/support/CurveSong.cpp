/*
 * Builds a song with one empty pattern and derives the curve data to fill it with. WholeSpan sets
 * the time range that Frames samples, while EditEveryTick writes straight into the pattern, tick
 * by tick.
 */
#include "CurveSong.h"

#include <QList>

#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa::bench {

namespace {
// A rendering fragment's last 0.3 s are its tail, not written.
constexpr double kTailSeconds = 0.3;
// 2 s at 960 ticks a second, so the work outlasts the 0.3 s tail of WholeSpan.
constexpr int kTailTicks = 1920;
}  // namespace

CurveSong::CurveSong(int ticks) : ticks(ticks), work(std::make_shared<Work>()) {
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->SetDuration(ticks + kTailTicks);
    track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
    pattern = std::make_shared<SingPattern>(0, ticks);
    track->AddPattern(pattern);
    work->AddTrack(track);
    work->ResetParams();
}

FragmentSpan CurveSong::WholeSpan() const {
    FragmentSpan span;
    span.pattern_id = pattern->GetPatternId();
    span.pattern_start_tick = 0;
    span.pattern_length = ticks;
    span.start_time = 0.0;
    span.end_time = ticks / kTicksPerSecond + kTailSeconds;
    return span;
}

std::vector<float> CurveSong::Frames(const std::function<double(double seconds)>& value) const {
    std::vector<float> frames;
    // The extra frame reaches past the span's end: 960 ticks give 1.3 s, so last is 261 and 262
    // frames cover 0 to 1.305 s.
    const int last = static_cast<int>(WholeSpan().end_time * kFramesPerSecond) + 1;
    for (int f = 0; f <= last; ++f) {
        frames.push_back(static_cast<float>(value(double(f) / kFramesPerSecond)));
    }
    return frames;
}

void CurveSong::EditEveryTick(int type, const std::function<double(int tick)>& value) {
    QList<float> edited;
    // Both ends count, so the curve gets ticks + 1 values.
    for (int tick = 0; tick <= ticks; ++tick) {
        edited.append(static_cast<float>(value(tick)));
    }
    pattern->SetCurveValues(type, 0, edited);
}

}  // namespace vynoa::bench
