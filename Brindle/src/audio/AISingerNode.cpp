/*
 * Renders one singing track and passes edits on to its patterns. Control calls look a pattern up
 * by its handle and then work on the shared pointer they got, while processBlock first takes over
 * the pending edits and reads that one snapshot for the whole block. Each pattern supplies a mono
 * signal, which is scaled by the source volume and written to at most two channels. The position
 * moves on only while playing, so a stopped node puts out silence and stays where it is.
 */
#include "audio/AISingerNode.h"

#include <glog/logging.h>

namespace audio {

int64_t AISingerNode::addPattern(double realStart, double realEnd, double playStart,
                                 double playEnd)
{
    return insertPattern(std::make_shared<AISingerPattern>(
        realStart, realEnd, playStart, playEnd, getSampleRate()));
}

bool AISingerNode::setPatternRange(int64_t handle, double realStart, double realEnd,
                                   double playStart, double playEnd)
{
    return changePattern(handle, [&](AISingerPattern& p) {
        p.setRange(realStart, realEnd, playStart, playEnd);
    });
}

int64_t AISingerNode::addFragment(int64_t handle, std::shared_ptr<Fragment> fragment)
{
    auto pattern = findPattern(handle);
    if (!pattern) {
        LOG(ERROR) << "Pattern not found " << handle;
        return -1;
    }
    return pattern->addFragment(std::move(fragment));
}

bool AISingerNode::removeFragment(int64_t handle, int64_t fragmentId)
{
    auto pattern = findPattern(handle);
    if (!pattern) {
        LOG(ERROR) << "Pattern not found " << handle;
        return false;
    }
    pattern->removeFragment(fragmentId);
    return true;
}

void AISingerNode::removeAllFragments(int64_t handle)
{
    // The patterns are gathered under patternsMutex but cleared after it is released, so the two
    // kinds of lock are not nested here. The shared pointers keep a pattern alive even if it is
    // removed from the node in between.
    std::vector<PatternPtr> targets;
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        if (handle < 0) {
            targets = pendingPatterns;
        } else if (auto p = findLocked(handle)) {
            targets.push_back(p);
        }
    }
    for (auto& p : targets) {
        p->removeAllFragments();
    }
}

bool AISingerNode::SetVolumeCurve(int64_t handle, int index, const std::vector<float>& curve)
{
    auto pattern = findPattern(handle);
    if (!pattern) {
        LOG(INFO) << "Pattern not found " << handle;
        return false;
    }
    return pattern->SetVolumeCurve(index, curve);
}

std::vector<float> AISingerNode::GetVolumeCurve(int64_t handle)
{
    std::vector<float> curve;
    if (auto pattern = findPattern(handle)) {
        curve.reserve(size_t(pattern->volumeCurveSize()));
        for (int i = 0; i < pattern->volumeCurveSize(); ++i) {
            curve.push_back(pattern->volumeAt(i));
        }
    }
    return curve;
}

void AISingerNode::setSourceVolume(float volume)
{
    LOG(INFO) << "audio::AISingerNode::setSourceVolume" << ", volume " << volume;
    // A request of 2.5 is stored as 2.0 and one of -1 as 0. Relaxed order is enough, as no other
    // data is published through this value.
    sourceVolume.store(std::clamp(volume, 0.0f, 2.0f), std::memory_order_relaxed);
}

void AISingerNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Comes before the play test, so edits made while the node is stopped are taken over too.
    const Snapshot& lists = takeOverEdits();
    const int n = buffer.getNumSamples();
    if (!isPlaying()) {
        clearBlock(buffer);
        return;
    }
    const int pos = getPosition();
    const int channels = std::min(buffer.getNumChannels(), 2);
    const float volume = getSourceVolume();
    // The first pattern heard in a slice is copied in (with the volume), the
    // others added: the block is cleared only when nothing sounds.
    bool anyInBlock = false;
    // With a kMaxBlock of 512, say, a block of 1200 samples is rendered as slices of 512, 512 and
    // 176.
    for (int offset = 0; offset < n; offset += AISingerPattern::kMaxBlock) {
        const int m = std::min(AISingerPattern::kMaxBlock, n - offset);
        bool written = false;
        for (const auto& p : lists.patterns) {
            if (p->playStart() > pos + offset + m) {
                break;  // in play-start order: no later pattern meets the slice
            }
            if (!meetsBlock(*p, pos + offset, m) || lists.isMuted(p->handle())) {
                continue;
            }
            const float* mono = p->renderMono(pos + offset, m);
            // Without a signal `written` stays as it was, so the next pattern that sounds still
            // overwrites the old buffer content instead of adding to it.
            if (mono == nullptr) {
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                float* dst = buffer.getWritePointer(c, offset);
                if (written) {
                    juce::FloatVectorOperations::addWithMultiply(dst, mono, volume, m);
                } else {
                    juce::FloatVectorOperations::copyWithMultiply(dst, mono, volume, m);
                }
            }
            written = true;
        }
        if (!written) {
            for (int c = 0; c < buffer.getNumChannels(); ++c) {
                juce::FloatVectorOperations::clear(buffer.getWritePointer(c, offset), m);
            }
        }
        anyInBlock = anyInBlock || written;
    }
    // Channels past the second get no signal. If no slice sounded, the loop above has cleared them
    // already.
    for (int c = channels; anyInBlock && c < buffer.getNumChannels(); ++c) {
        buffer.clear(c, 0, n);
    }
    advancePosition(n);
}

}  // namespace audio
