/*
 * Places one clip of an audio file on the song's time axis and picks the buffer it plays. The
 * file's audio arrives through ClipAudio as the unshifted buffer, from which SetPitch and
 * setSampleRate compute a shifted copy when the pitch is not zero. Each buffer change happens
 * under pitchMutex_ and ends in publishPlaying(), which hands the chosen buffer to the rendering
 * thread. Range changes only move positions and leave the buffers as they are.
 */
#include "audio/audio/RawAudioPattern.h"

#include <SoundTouch.h>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/EngineIds.h"

namespace audio {
namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
constexpr int kScratchFloats = 6720;

}  // namespace

bool RawAudioPattern::isZeroPitch(float p)
{
    return std::fabs(p) < kEpsilon;
}

RawAudioPattern::RawAudioPattern(double realStart, double realEnd, double playStart,
                                 double playEnd, std::string path, int sampleRate)
    : handle_(nextEngineId()), positions_(sampleRate), path_(std::move(path))
{
    const double rate = this->sampleRate();
    if (playStart < 0 || playEnd < 0) {
        LOG(ERROR) << "negative parameters";
        // Leaves the clip without a buffer; SetPitch and getWaveform both check for that.
        return;
    }
    // Starts round up to the next whole sample: 0.00001 s at 44100 Hz is 0.441, which gives 1.
    const int32_t rs = static_cast<int32_t>(std::ceil(rate * realStart));
    const int32_t ps = static_cast<int32_t>(std::ceil(rate * playStart));

    const std::shared_ptr<const ClipAudio> audio = ClipAudio::load(path_, this->sampleRate());
    if (!audio) {
        LOG(ERROR) << "Decode failed, path " << path_;
    }
    // Without audio the clip counts as mono, and bufferOf supplies silence.
    channels_.store(audio ? audio->channels() : 1);
    const int64_t frames = audio ? audio->frames() : 0;

    int64_t bufferFrames = 0;
    if (realStart - realEnd <= 1.0 / 8388608.0) {
        // Half the int32 range for the length leaves the other half for the start, so rs + capped
        // cannot overflow while rs stays within it. A capped length differs from the file's, which
        // makes bufferOf copy.
        const int64_t capped = std::min<int64_t>(frames, std::numeric_limits<int32_t>::max() / 2);
        positions_.setReal(rs, static_cast<int32_t>(rs + capped));
        positions_.setPlay(ps, static_cast<int32_t>(ps + capped));
        bufferFrames = capped;
    } else {
        const int32_t re = positions_.toSamples(realEnd);
        positions_.setReal(rs, re);
        positions_.setPlay(ps, positions_.toSamples(playEnd));
        bufferFrames = int64_t(re) - std::min(rs, re);
    }
    std::lock_guard<std::mutex> lock(pitchMutex_);
    decoded_ = bufferOf(audio, bufferFrames);
    publishPlaying();
}

std::shared_ptr<const RawAudioPattern::Buffer> RawAudioPattern::bufferOf(
    const std::shared_ptr<const ClipAudio>& audio, int64_t frames)
{
    frames = std::max<int64_t>(frames, 0);
    if (audio && audio->frames() == frames) {
        // The buffer lives as long as the file's audio: this pointer holds it.
        return std::shared_ptr<const Buffer>(audio, &audio->buffer());
    }
    // Cleared before the copy, so frames past the file's end, and the extra last one, stay silent.
    auto buffer = std::make_shared<Buffer>(2, static_cast<int>(frames + 1));
    buffer->clear();
    const int n = audio ? static_cast<int>(std::min(frames, audio->frames())) : 0;
    for (int c = 0; c < 2 && n > 0; ++c) {
        buffer->copyFrom(c, 0, audio->buffer(), c, 0, n);
    }
    return buffer;
}

void RawAudioPattern::publishPlaying()
{
    // Falls back to the unshifted buffer when no shifted copy exists. It reads pitch_, so callers
    // store a new pitch before calling.
    const auto& next = isZeroPitch(pitch_.load()) || !shifted_ ? decoded_ : shifted_;
    playing_.publish(next);
}

bool RawAudioPattern::setRange(double realStart, double realEnd, double playStart, double playEnd,
                               bool apply)
{
    if (!apply) {
        return true;
    }
    // Taken before the positions change, because it limits the new end.
    const int32_t len = this->realEnd() - this->realStart();
    LOG(INFO) << "audio::RawAudioPattern::setRange" << "realStart " << realStart << ", realEnd "
              << realEnd << ", playStart " << playStart << ", playEnd " << playEnd
              << ", realLength " << len;
    const int32_t rs = positions_.toSamples(realStart);
    const int32_t re = positions_.toSamples(realEnd);
    const int32_t ps = positions_.toSamples(playStart);
    const int32_t pe = positions_.toSamples(playEnd);
    // The clip cannot grow past the decoded audio, nor play past its end.
    const int32_t newRealEnd = std::min(rs + len, re);
    positions_.setReal(rs, newRealEnd);
    positions_.setPlay(ps, std::min(pe, newRealEnd));
    return true;
}

double RawAudioPattern::getRealDuration() const
{
    return double(realEnd() - realStart()) / sampleRate();
}

void RawAudioPattern::SetPitch(float semitones)
{
    LOG(INFO) << "audio::RawAudioPattern::SetPitch" << ": " << semitones;
    std::lock_guard<std::mutex> lock(pitchMutex_);
    // A single sample is just the silent frame that follows the audio, so there is nothing to
    // shift.
    if (!decoded_ || decoded_->getNumSamples() <= 1) {
        return;
    }
    if (std::fabs(pitch_.load() - semitones) < kEpsilon) {
        return;
    }
    // Shifts start from the unshifted buffer, so successive pitch changes do not pile up. The
    // mutex stays held during this work: getWaveform waits for it, while getBuffer does not take
    // it.
    shifted_ = isZeroPitch(semitones) ? nullptr : shift(*decoded_, semitones, sampleRate());
    pitch_.store(semitones);
    publishPlaying();
}

std::shared_ptr<RawAudioPattern::Buffer> RawAudioPattern::shift(const Buffer& input,
                                                                float semitones, int rate) const
{
    const int channels = std::clamp(channels_.load(), 1, 2);
    const int length = input.getNumSamples();
    // The output keeps the input's length, so positions hold for both buffers. Surplus output is
    // dropped, and any shortfall stays silent from the clear.
    auto out = std::make_shared<Buffer>(2, length);
    out->clear();

    soundtouch::SoundTouch st;
    st.setSampleRate(static_cast<unsigned>(rate));
    st.setChannels(static_cast<unsigned>(channels));
    st.setTempoChange(0);
    st.setPitchSemiTones(double(semitones));
    st.setRateChange(0);

    float scratch[kScratchFloats];
    // Counted in frames and filling half of the scratch: 1680 stereo frames or 3360 mono frames,
    // 3360 floats either way.
    const int chunk = kScratchFloats / channels / 2;
    int written = 0;
    // Keeps receiving once `out` is full, so that the processor's queue is emptied; the extra
    // frames are discarded.
    auto drain = [&]() {
        for (;;) {
            const int got = static_cast<int>(st.receiveSamples(scratch, static_cast<unsigned>(chunk)));
            if (got <= 0) {
                break;
            }
            for (int i = 0; i < got && written < length; ++i, ++written) {
                for (int c = 0; c < channels; ++c) {
                    out->setSample(c, written, scratch[i * channels + c]);
                }
            }
        }
    };
    for (int pos = 0; pos < length; pos += chunk) {
        const int frames = std::min(chunk, length - pos);
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                scratch[i * channels + c] = input.getSample(c, pos + i);
            }
        }
        // putSamples copies its input into SoundTouch's own queue, which lets drain() reuse the
        // same scratch for output.
        st.putSamples(scratch, static_cast<unsigned>(frames));
        drain();
    }
    // SoundTouch holds back samples until it has enough to process; without the flush the clip's
    // tail would be lost.
    st.flush();
    drain();
    // Only channel 0 was written for mono, while players of the buffer get two channels.
    if (channels == 1) {
        out->copyFrom(1, 0, *out, 0, 0, length);
    }
    return out;
}

std::list<std::vector<float>> RawAudioPattern::getWaveform(double start, double duration,
                                                           int pointPerSec)
{
    std::shared_ptr<const Buffer> buffer;
    {
        std::lock_guard<std::mutex> lock(pitchMutex_);
        // The points come from the buffer that plays, shifted or not. Holding a pointer to it lets
        // the drawing below run without the mutex, even if a pitch change replaces the buffer
        // meanwhile.
        buffer = isZeroPitch(pitch_.load()) || !shifted_ ? decoded_ : shifted_;
    }
    if (!buffer) {
        return {};
    }
    return ClipAudio::waveformOf(*buffer, channels() >= 2, sampleRate(), getRealDuration(), start,
                                 duration, pointPerSec);
}

void RawAudioPattern::setSampleRate(int newRate)
{
    // The same rate keeps the clip as decoded (no second decode of the file).
    if (newRate == sampleRate() || !positions_.setSampleRate(newRate)) {
        return;
    }

    // Loaded before taking the mutex, so a slow decode does not block pitch changes or waveform
    // reads.
    const std::shared_ptr<const ClipAudio> audio = ClipAudio::load(path_, newRate);
    std::lock_guard<std::mutex> lock(pitchMutex_);
    if (!audio) {
        LOG(ERROR) << "Decode failed, path " << path_;
        return;
    }
    channels_.store(audio->channels());
    // Uses the clip's current real length, so a clip shorter than its file gets a copy of just
    // those frames.
    decoded_ = bufferOf(audio, int64_t(realEnd()) - realStart());
    // The shifted copy is recomputed for the new rate.
    if (!isZeroPitch(pitch_.load())) {
        // Must follow the new decoded_, which is its input.
        shifted_ = shift(*decoded_, pitch_.load(), newRate);
    }
    publishPlaying();
}

}  // namespace audio
