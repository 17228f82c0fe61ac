#include "audio/PanoramaNode.h"

#include <glog/logging.h>

#include <algorithm>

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
    const float g = getGain();
    if (buffer.getNumChannels() >= 1) {
        buffer.applyGain(0, 0, n, getLeftGain() * g);
    }
    if (buffer.getNumChannels() >= 2) {
        buffer.applyGain(1, 0, n, getRightGain() * g);
    }

    meter_.measure(buffer);
    notifyLevel(getTrackId(), meter_.left(), meter_.right());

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
    if (wasWriting && !encoder->failed()) {
        const float* none[2] = {nullptr, nullptr};
        encoder->write(none, 0, true);
    }
    const bool done = encoder->close();
    encoder.reset();
    return done;
}

}  // namespace audio
