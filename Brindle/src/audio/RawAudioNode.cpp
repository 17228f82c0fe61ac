/*
 * Plays a track's audio clips by copying their samples into each block. Edits and queries reach a
 * clip through its handle, and the queries return an empty result for an unknown one. processBlock
 * takes over the edits, clears the buffer and, while playing, copies the part of each unmuted clip
 * that overlaps the block. The position advances once, after the last clip, so all clips are
 * placed against the same start.
 */
#include "audio/RawAudioNode.h"

#include <glog/logging.h>

namespace audio {

void RawAudioNode::prepareToPlay(double rate, int maxBlock)
{
    LOG(INFO) << "audio::RawAudioNode::prepareToPlay" << ", sample rate " << rate;
    ProcessorBase::prepareToPlay(rate, maxBlock);
}

int64_t RawAudioNode::addPattern(double realStart, double realEnd, double playStart,
                                 double playEnd, const std::string& path)
{
    return insertPattern(std::make_shared<RawAudioPattern>(
        realStart, realEnd, playStart, playEnd, path, getSampleRate()));
}

bool RawAudioNode::setPatternRange(int64_t handle, double realStart, double realEnd,
                                   double playStart, double playEnd, bool apply)
{
    return changePattern(handle, [&](RawAudioPattern& p) {
        p.setRange(realStart, realEnd, playStart, playEnd, apply);
    });
}

void RawAudioNode::setPatternPitch(int64_t handle, float semitones)
{
    auto pattern = findPattern(handle);
    if (!pattern) {
        LOG(INFO) << "Not found pattern!";
        return;
    }
    pattern->SetPitch(semitones);
}

std::list<std::vector<float>> RawAudioNode::getPatternWaveform(int64_t handle, double start,
                                                               double duration, int resolution)
{
    auto pattern = findPattern(handle);
    if (!pattern) {
        LOG(INFO) << "Pattern " << handle << " not found";
        return {};
    }
    return pattern->getWaveform(start, duration, resolution);
}

double RawAudioNode::getPatternRealDuration(int64_t handle)
{
    auto pattern = findPattern(handle);
    if (!pattern) {
        LOG(INFO) << "Pattern " << handle << " not found";
        return 0.0;
    }
    return pattern->getRealDuration();
}

void RawAudioNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Comes before the play check, so edits are taken over in stopped blocks too.
    const Snapshot& lists = takeOverEdits();
    clearBlock(buffer);
    if (!isPlaying()) {
        return;
    }
    const int n = buffer.getNumSamples();
    const int pos = getPosition();
    const int channels = std::min(buffer.getNumChannels(), 2);
    for (const auto& p : lists.patterns) {
        if (!meetsBlock(*p, pos, n) || lists.isMuted(p->handle())) {
            continue;
        }
        const RawAudioPattern::Buffer* clip = p->getBuffer();
        if (clip == nullptr || clip->hasBeenCleared()) {
            continue;
        }
        const int realStart = p->realStart();
        // The audible part runs from the latest start to the earliest end of block, play range and
        // clip. For a block of 512 at 1000, play start 1200, real start 900 and later ends, s is
        // 1200 and e is 1512: 312 samples go from clip offset 300 to buffer offset 200. The 64-bit
        // sums cannot overflow.
        const int64_t s = std::max({int64_t(pos), int64_t(p->playStart()), int64_t(realStart)});
        const int64_t e = std::min({int64_t(pos) + n, int64_t(p->playEnd()),
                                    int64_t(realStart) + clip->getNumSamples()});
        if (s >= e) {
            continue;
        }
        for (int c = 0; c < channels; ++c) {
            buffer.copyFrom(c, int(s - pos), *clip, c, int(s - realStart), int(e - s));
        }
    }
    advancePosition(n);
}

}  // namespace audio
