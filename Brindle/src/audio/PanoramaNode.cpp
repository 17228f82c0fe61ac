/*
 * Scales each block in place by the node's gain times the side gain, meters the scaled signal,
 * clears it when muted and hands the result to the encoder of an open file. openFile sets
 * `writing` last and closeFile clears it first, so a block writes only between the two. The
 * encoder pointer is a plain shared_ptr: replacing it while a block renders would be a data race.
 */
#include "audio/PanoramaNode.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/Callbacks.h"
#include "audio/FileSampleFormat.h"
#include "media/codec/FFmpegAudioEncoder.h"

namespace audio {

PanoramaNode::PanoramaNode() = default;

PanoramaNode::~PanoramaNode()
{
    closeFile();
}

void PanoramaNode::setPan(float pan)
{
    pan = std::clamp(pan, -10.0f, 10.0f);
    // Only the side away from the pan is lowered: pan 5 gives left 0.5 and right 1, pan -4 gives
    // left 1 and right 0.6.
    if (pan >= 0.0f) {
        rightGain.store(1.0f, std::memory_order_relaxed);
        leftGain.store(1.0f - pan / 10.0f, std::memory_order_relaxed);
    } else {
        leftGain.store(1.0f, std::memory_order_relaxed);
        rightGain.store(1.0f + pan / 10.0f, std::memory_order_relaxed);
    }
}

void PanoramaNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const float g = getGain();
    // Gain and meter in one pass over each channel.
    const float left = channels >= 1 ? scaleAndPeak(buffer, 0, getLeftGain() * g) : 0.0f;
    // A mono block shows its single peak on both sides of the meter.
    const float right = channels >= 2 ? scaleAndPeak(buffer, 1, getRightGain() * g) : left;
    if (channels >= 1) {
        meter_.push(left, right);
    }
    notifyLevel(getTrackId(), meter_.left(), meter_.right());

    // Muting comes after the meter and before the file: a muted track still shows its level, and
    // its file receives silence of the same length.
    if (isMuted()) {
        buffer.clear();
    }
    if (writing.load() && encoder && buffer.getNumChannels() >= 2) {
        if (encoder->write(buffer.getArrayOfReadPointers(), n, false) < 0) {
            writing.store(false);
            writeFailed_.store(true);
        }
    }
}

float PanoramaNode::scaleAndPeak(juce::AudioBuffer<float>& buffer, int channel, float gain)
{
    const int n = buffer.getNumSamples();
    if (n <= 0) {
        return 0.0f;
    }
    // Unity gain leaves the samples bit-identical and skips the write pointer, which would drop
    // JUCE's cleared mark from the buffer.
    if (gain == 1.0f) {
        return buffer.getMagnitude(channel, 0, n);  // read only
    }
    float* x = buffer.getWritePointer(channel);
    int i = 0;
    float peak = 0.0f;
#if defined(__SSE2__)
    const __m128 g4 = _mm_set1_ps(gain);
    // Clearing the sign bit gives the absolute value of four floats at once.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 p4 = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        const __m128 y = _mm_mul_ps(_mm_loadu_ps(x + i), g4);
        _mm_storeu_ps(x + i, y);
        p4 = _mm_max_ps(p4, _mm_and_ps(y, absMask));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, p4);
    peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    // Finishes what the groups of four left: with n = 10 they cover 0 to 7 and this loop 8 and 9.
    // Without SSE2 it does the whole block.
    for (; i < n; ++i) {
        x[i] *= gain;
        peak = std::max(peak, std::fabs(x[i]));
    }
    return peak;
}

bool PanoramaNode::openFile(const std::string& path, int channels, int rate, int bits,
                            int inputRate)
{
    closeFile();
    encoder = std::make_shared<media::FFmpegAudioEncoder>();
    const AudioFormat input{2, inputRate > 0 ? inputRate : getSampleRate(), kSampleFloatPlanar};
    const AudioFormat output{channels, rate, fileSampleFormat(path, bits)};
    const std::string ext = fileExtension(path);
    if ((ext == "mp3" || ext == "m4a") && bits > 0) {
        encoder->setBitRate(bits);
    }
    writeFailed_.store(false);
    if (!encoder->open(path, input, output)) {
        LOG(ERROR) << "Open " << path << " failed";
        encoder.reset();
        return false;
    }
    writing.store(true);
    return true;
}

void PanoramaNode::detachFile()
{
    writing.store(false);
    encoder.reset();
}

bool PanoramaNode::closeFile()
{
    if (!encoder) {
        return false;
    }
    const bool wasWriting = writing.exchange(false);
    // After a failed write the final empty write is skipped, but the encoder is still closed and
    // its result returned.
    if (wasWriting && !encoder->failed()) {
        const float* none[2] = {nullptr, nullptr};
        encoder->write(none, 0, true);
    }
    const bool done = encoder->close();
    encoder.reset();
    return done;
}

}  // namespace audio
