/*
 * Builds a mono voice fragment, either by decoding an encoded file held in memory or by copying
 * ready samples, and computes its crossfade weights. Both ways set the positions first, then
 * attach the samples and set `end`, and last bake a short linear ramp into each edge. The
 * crossfade is not baked in: the weight methods derive it from the fade ranges for one position at
 * a time and leave the samples alone.
 */
#include "audio/ai/Fragment.h"

#include <glog/logging.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/EngineIds.h"
#include "media/codec/FFmpegAudioDecoder.h"

namespace audio {
namespace {

// Truncates toward zero: 0.99999 s at 44100 Hz is 44099.559, which gives 44099.
int32_t toSamples(int rate, double seconds)
{
    return static_cast<int32_t>(std::trunc(double(rate) * seconds));
}

}  // namespace

Fragment::Fragment() : id_(nextEngineId()) {}

Fragment::Fragment(const uint8_t* data, size_t size, double startSec, double endSec,
                   double fadeInStartSec, double fadeInEndSec, double fadeOutStartSec,
                   double fadeOutEndSec, int sampleRate)
    : Fragment()
{
    // Set before the input is checked, so a fragment that fails to decode still carries its
    // positions, with `end` at 0.
    start = toSamples(sampleRate, startSec);
    fadeInStart = toSamples(sampleRate, fadeInStartSec);
    fadeInEnd = toSamples(sampleRate, fadeInEndSec);
    fadeOutStart = toSamples(sampleRate, fadeOutStartSec);
    fadeOutEnd = toSamples(sampleRate, fadeOutEndSec);
    end = 0;

    if (data == nullptr || size == 0 || sampleRate <= 0 || !(endSec > startSec)) {
        LOG(ERROR) << "Open failed";
        return;
    }
    media::FFmpegAudioDecoder decoder;
    const AudioFormat format{1, sampleRate, kSampleFloat};
    if (!decoder.openMemory(data, size, &format)) {
        LOG(ERROR) << "Open failed";
        decoder.close();
        return;
    }
    float* out = nullptr;
    const int64_t count = decoder.readAll(&out, endSec - startSec);
    decoder.close();
    if (out == nullptr || count <= 0) {
        std::free(out);
        return;
    }
    samples = out;
    sampleCount = count;
    end = static_cast<int32_t>(start + sampleCount);
    applyEdgeFades();
}

std::shared_ptr<Fragment> Fragment::fromSamples(std::vector<float> pcm, int32_t start,
                                                int32_t fadeInStart, int32_t fadeInEnd,
                                                int32_t fadeOutStart, int32_t fadeOutEnd)
{
    // The default constructor is private, out of reach for make_shared.
    std::shared_ptr<Fragment> f(new Fragment());
    f->start = start;
    f->fadeInStart = fadeInStart;
    f->fadeInEnd = fadeInEnd;
    f->fadeOutStart = fadeOutStart;
    f->fadeOutEnd = fadeOutEnd;
    if (!pcm.empty()) {
        f->samples = static_cast<float*>(std::malloc(pcm.size() * sizeof(float)));
        if (f->samples != nullptr) {
            std::memcpy(f->samples, pcm.data(), pcm.size() * sizeof(float));
            f->sampleCount = static_cast<int64_t>(pcm.size());
            f->end = static_cast<int32_t>(start + f->sampleCount);
            f->applyEdgeFades();
        }
    }
    return f;
}

Fragment::~Fragment()
{
    std::free(samples);
}

void Fragment::applyEdgeFades()
{
    // With fewer than 2048 samples the loops would leave the buffer. From 2049 to 4095 samples the
    // two ramps overlap, and the middle is scaled by both.
    if (sampleCount <= kEdgeFade) {
        return;
    }
    for (int64_t i = 0; i < kEdgeFade; ++i) {
        samples[i] *= static_cast<float>(i) / float(kEdgeFade);
    }
    // The first sample becomes 0, but the last one keeps 1/2048 of its level.
    for (int64_t i = sampleCount - kEdgeFade; i < sampleCount; ++i) {
        samples[i] *= static_cast<float>(sampleCount - i) / float(kEdgeFade);
    }
}

float Fragment::fadeInWeight(int32_t p) const
{
    // Testing the end first makes an empty range return 1 and keeps the divisor below positive.
    if (!hasFadeIn() || p >= fadeInEnd) {
        return 1.0f;
    }
    if (p <= fadeInStart) {
        return 0.0f;
    }
    // The fourth root rises fast: a sixteenth of the way in the weight is already 0.5, halfway
    // about 0.84.
    const float ratio = float(p - fadeInStart) / float(fadeInEnd - fadeInStart);
    return std::sqrt(std::sqrt(ratio));
}

float Fragment::fadeOutWeight(int32_t p) const
{
    if (!hasFadeOut() || p <= fadeOutStart) {
        return 1.0f;
    }
    if (p >= fadeOutEnd) {
        return 0.0f;
    }
    // The fourth power of what remains falls fast: halfway through the fade the weight is 0.0625.
    const double ratio = float(fadeOutEnd - p) / float(fadeOutEnd - fadeOutStart);
    return static_cast<float>(ratio * ratio * ratio * ratio);
}

}  // namespace audio
