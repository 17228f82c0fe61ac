#pragma once
// One decoded piece of synthesised voice: mono float at the engine rate,
// placed on its pattern's time axis (samples from the pattern's real start),
// with the ranges over which it fades in against the previous fragment and
// out against the next one.
//
// Immutable once built: any thread may read it. Built on the rendering
// subsystem's threads (decoding happens in the constructor).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

class Fragment {
public:
    // Length of the built-in linear fades at both ends of a fragment.
    static constexpr int kEdgeFade = 2048;

    // `data`/`size` is one complete encoded audio file; the six times are
    // seconds from the pattern's real start. A file that cannot be decoded
    // leaves a fragment without samples (logged), which never sounds.
    Fragment(const uint8_t* data, size_t size, double start, double end, double fadeInStart,
             double fadeInEnd, double fadeOutStart, double fadeOutEnd, int sampleRate);

    // A fragment from samples already decoded at the engine rate; positions in
    // samples. The built-in edge fades are applied as for decoded audio.
    static std::shared_ptr<Fragment> fromSamples(std::vector<float> samples, int32_t start,
                                                 int32_t fadeInStart, int32_t fadeInEnd,
                                                 int32_t fadeOutStart, int32_t fadeOutEnd);

    ~Fragment();
    Fragment(const Fragment&) = delete;
    Fragment& operator=(const Fragment&) = delete;

    // The fragment id handed to the application (unique for the process).
    int64_t id() const { return id_; }

    // Fade weights at pattern sample p: 1 when the fragment has no such fade.
    float fadeInWeight(int32_t p) const;
    float fadeOutWeight(int32_t p) const;
    bool hasFadeIn() const { return fadeInStart > 0 || fadeInEnd > 0; }
    bool hasFadeOut() const { return fadeOutStart > 0 || fadeOutEnd > 0; }

    float* samples = nullptr;  // owned (C allocator); null when decoding failed
    int64_t sampleCount = 0;
    int32_t start = 0;
    int32_t end = 0;           // start + sampleCount (0 without samples)
    int32_t fadeInStart = 0;   // <= 0 together with fadeInEnd: no fade-in
    int32_t fadeInEnd = 0;
    int32_t fadeOutStart = 0;  // <= 0 together with fadeOutEnd: no fade-out
    int32_t fadeOutEnd = 0;

private:
    Fragment();
    void applyEdgeFades();

    int64_t id_;
};

}  // namespace audio
