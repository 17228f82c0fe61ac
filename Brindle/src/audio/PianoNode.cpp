/*
 * Decodes key samples into mono buffers of fixed length and plays one at a time, copied to each
 * output channel. LoadPitch and resample change pendingSlots under slotsMutex and publish a copy
 * of the array, which processBlock picks up at its start. PlayPitch only leaves a request in
 * atomics; processBlock serves it after writing the current block, so `offset` and `currentIndex`
 * are touched by the rendering thread alone.
 */
#include "audio/PianoNode.h"

#include <glog/logging.h>

#include <cstdlib>

#include "media/codec/FFmpegAudioDecoder.h"

namespace audio {

PianoNode::PianoNode(int rate) : slots_(std::make_shared<const Slots>())
{
    setSampleRate(rate);
}

std::shared_ptr<const PianoNode::Sample> PianoNode::decode(const Bytes& bytes, int rate,
                                                           bool* decoded)
{
    // Zero-filled at full length, so a short recording ends in silence and a failed decode returns
    // pure silence. At 44100 Hz this is 48510 samples.
    auto sample = std::make_shared<Sample>(static_cast<size_t>(rate * kSampleSeconds), 0.0f);
    *decoded = false;
    media::FFmpegAudioDecoder decoder;
    const AudioFormat format{1, rate, kSampleFloat};
    if (!bytes.empty() && decoder.openMemory(bytes.data(), bytes.size(), &format)) {
        float* out = nullptr;
        const int64_t count = decoder.readAll(&out, kSampleSeconds);
        if (out != nullptr && count > 0) {
            // Never copies past the fixed length, even if the decoder returns more than was asked
            // for.
            const int64_t n = std::min<int64_t>(count, int64_t(sample->size()));
            std::copy(out, out + n, sample->begin());
            *decoded = true;
        }
        std::free(out);
    }
    decoder.close();
    return sample;
}

// Indexes here count from 1 but PlayPitch counts from 0: the sample loaded as 1 is played as 0.
bool PianoNode::LoadPitch(const uint8_t* begin, const uint8_t* end, int index)
{
    if (index < 1 || index > kKeys) {
        LOG(INFO) << "audio::PianoNode::LoadPitch" << ", index " << index;
        return false;
    }
    // The bytes are copied because resample() may need them long after the caller's buffer is
    // gone. A null or reversed range becomes an empty vector and ends as silence.
    auto bytes = std::make_shared<const Bytes>(begin != nullptr && end > begin ? Bytes(begin, end)
                                                                                : Bytes());
    const auto slot = static_cast<size_t>(index - 1);
    // Decoded outside the lock, so a loader thread never holds up resample()
    // or another slot's load; a rate that changed meanwhile means decoding
    // again at the new one.
    int rate = getSampleRate();
    // resample() changes the rate under the same lock, so a rate that still matches here stays
    // valid until the publish. If a decode at 44100 finds the node at 48000, its 48510 samples are
    // dropped and the next pass makes 52800. Each `continue` releases the lock before decoding.
    for (;;) {
        bool decoded = false;
        auto sample = decode(*bytes, rate, &decoded);
        std::lock_guard<std::mutex> lock(slotsMutex);
        if (rate != getSampleRate()) {
            rate = getSampleRate();
            continue;
        }
        pendingSlots[slot] = std::move(sample);
        // Null bytes beside a filled slot mark it as silence, which resample() rebuilds without
        // decoding.
        encoded_[slot] = decoded ? std::move(bytes) : nullptr;
        slots_.publish(std::make_shared<const Slots>(pendingSlots));
        return decoded;
    }
}

void PianoNode::resample(int newRate)
{
    std::lock_guard<std::mutex> lock(slotsMutex);
    if (newRate <= 0 || newRate == getSampleRate()) {
        return;
    }
    ProcessorBase::resample(newRate);
    // A slot that was never loaded has neither bytes nor sample and stays null.
    for (size_t k = 0; k < pendingSlots.size(); ++k) {
        if (encoded_[k]) {
            bool decoded = false;
            pendingSlots[k] = decode(*encoded_[k], newRate, &decoded);
        } else if (pendingSlots[k]) {
            // Silence stays silence, at the new length.
            pendingSlots[k] = std::make_shared<const Sample>(
                static_cast<size_t>(newRate * kSampleSeconds), 0.0f);
        }
    }
    slots_.publish(std::make_shared<const Slots>(pendingSlots));
}

// The slot counts from 0. A slot never loaded gives 0, while one whose decode failed gives the
// full length of its silence.
int64_t PianoNode::sampleLength(int slot)
{
    std::lock_guard<std::mutex> lock(slotsMutex);
    if (slot < 0 || slot >= kKeys || !pendingSlots[size_t(slot)]) {
        return 0;
    }
    return int64_t(pendingSlots[size_t(slot)]->size());
}

// The index is stored before the trigger, so a block that sees the trigger reads this index or a
// newer one. Of several calls between two blocks only the last is heard.
void PianoNode::PlayPitch(int index)
{
    played.exchange(0);
    pendingIndex.exchange(index);
    trigger.exchange(true);
}

void PianoNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const Slots& slots = *slots_.acquire();
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    buffer.clear();

    if (currentIndex >= 0 && currentIndex < kKeys) {
        const Sample* sample = slots[size_t(currentIndex)].get();
        const int64_t length = sample != nullptr ? int64_t(sample->size()) : 0;
        const int64_t from = std::max<int32_t>(offset, 0);
        // The note ends in this block. With 48510 samples and blocks of 512, the 95th block starts
        // at 48128 and copies the last 382; the rest stays cleared. If a rate change shortened the
        // sample below `from`, `remaining` is negative and nothing is copied.
        if (length < from + n) {
            const int64_t remaining = length - from;
            for (int c = 0; c < channels && remaining > 0; ++c) {
                buffer.copyFrom(c, 0, sample->data() + from, int(remaining));
            }
            played.store(0);
            offset = 0;
            // pendingIndex is left alone: a note asked for during this block
            // must still start.
            currentIndex = -1;
        } else {
            for (int c = 0; c < channels; ++c) {
                buffer.copyFrom(c, 0, sample->data() + from, n);
            }
            played.fetch_add(n);
            offset = static_cast<int32_t>(from + n);
        }
    }

    if (trigger.exchange(false)) {
        // Fade out what is sounding over this block; the new note starts next block.
        for (int c = 0; c < channels; ++c) {
            float* data = buffer.getWritePointer(c);
            // For n = 4 the factors are 1, 0.75, 0.5 and 0.25.
            for (int j = 0; j < n; ++j) {
                data[j] *= float(n - j) / float(n);
            }
        }
        // The new note starts at its first sample: `played` is reset by
        // PlayPitch, but this block's advance above may have raced with it.
        played.store(0);
        offset = 0;
        // An index outside the slots is accepted here and fails the range test in the next block,
        // so it just stops the sounding note.
        currentIndex = pendingIndex.load();
    }
}

}  // namespace audio
