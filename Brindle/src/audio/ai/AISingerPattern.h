#pragma once
// One singing pattern of an AI-singer track: its place on the song timeline
// (real range = full extent, play range = audible window, in samples), its
// rendered fragments and its volume curve (one linear gain per 10 ms of the
// real range, as long as the real range: a range change grows or shortens
// it, new entries at unity). getBlock renders the audible part of a block: every fragment
// that meets it, weighted by its fade-in and fade-out, cut to the play range
// and shaped by the volume curve, on two equal channels.
//
// Threads:
// - getBlock: the one thread that renders (device or export thread); it never
//   waits, allocates or frees (fragment lists arrive through a Handover).
// - addFragment/removeFragment/removeAllFragments: any thread (they lock).
// - range operations, setSampleRate, SetVolumeCurve: the control side, which
//   serialises them; positions and curve values are atomics that the
//   rendering thread reads without a lock. A curve of another length is a
//   new curve handed over like the fragment lists (the old one is freed on
//   the control side).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "audio/Handover.h"
#include "audio/PatternPositions.h"
#include "audio/ai/Fragment.h"

namespace audio {

class AISingerPattern {
public:
    // Largest block getBlock renders at once; callers split longer blocks.
    static constexpr int kMaxBlock = 4096;

    AISingerPattern(double realStart, double realEnd, double playStart, double playEnd,
                    int sampleRate);
    AISingerPattern(const AISingerPattern&) = delete;
    AISingerPattern& operator=(const AISingerPattern&) = delete;

    // The pattern handle given to the application (unique for the process).
    int64_t handle() const { return handle_; }

    // Output for the block starting at song sample `position`; numSamples is
    // limited to kMaxBlock. Valid until the next call.
    const juce::AudioBuffer<float>& getBlock(int position, int numSamples);
    // The same block as one channel (both of getBlock's channels are equal),
    // or null when nothing sounds in it. Valid until the next call (it may
    // point into a fragment, which the live list keeps alive).
    const float* renderMono(int position, int numSamples);

    int64_t addFragment(std::shared_ptr<Fragment> fragment);
    bool removeFragment(int64_t fragmentId);
    void removeAllFragments();
    size_t fragmentCount();

    // Overwrites entries from `index` on with `curve`, as many as fit. False
    // (and nothing changes) when `index` lies outside the curve.
    bool SetVolumeCurve(int index, const std::vector<float>& curve);
    int volumeCurveSize() const { return curve_->size; }
    float volumeAt(int index) const;

    void setRange(double realStart, double realEnd, double playStart, double playEnd);
    void setRealRange(double start, double end);
    void setPlayRange(double start, double end);
    void move(double playStart);
    void setSampleRate(int newRate);

    int32_t playStart() const { return positions_.playStart(); }
    int32_t playEnd() const { return positions_.playEnd(); }
    int32_t realStart() const { return positions_.realStart(); }
    int32_t realEnd() const { return positions_.realEnd(); }
    int32_t sampleRate() const { return positions_.sampleRate(); }

private:
    using FragmentList = std::vector<std::shared_ptr<Fragment>>;

    // One gain per 10 ms; its length never changes, its values do.
    struct VolumeCurve {
        explicit VolumeCurve(int entries);
        const int size;
        const std::unique_ptr<std::atomic<float>[]> values;
    };
    // Entries for a real range of these seconds (0 for an empty or absurd one).
    static int curveEntries(double realStart, double realEnd);
    // Makes the curve `entries` long, keeping the values it has.
    void resizeCurve(int entries);

    void publishFragments();  // caller holds fragmentsMutex_
    // Sums the fragments over `count` samples from pattern position `pos`
    // into `out`; false (and `out` untouched) when none meets the range.
    bool mixFragments(const FragmentList& list, int32_t pos, int count, float* out);
    // Volume curve over `count` samples starting at song sample `position`.
    void applyVolumeCurve(float* out, int position, int count) const;
    // The samples of the one plain fragment (no fade in the range) that
    // covers [pos, pos + count) alone, or null.
    const float* soleFragmentSamples(const FragmentList& list, int32_t pos, int count) const;
    // Whether the volume curve is 1 over `count` samples from `position`.
    bool curveIsUnity(int position, int count) const;
    // The 10 ms curve segment a song sample falls in (may be out of range).
    int curveSegment(int32_t sample) const;

    const int64_t handle_;
    PatternPositions positions_;

    juce::AudioBuffer<float> outputBuffer_;
    std::vector<float> fragmentBuffer_;

    std::mutex fragmentsMutex_;
    FragmentList pendingFragments_;  // guarded by fragmentsMutex_, ordered by start
    Handover<FragmentList> fragments_;

    std::shared_ptr<const VolumeCurve> curve_;  // the newest; control side
    Handover<VolumeCurve> liveCurve_;             // what the rendering thread plays
};

}  // namespace audio
