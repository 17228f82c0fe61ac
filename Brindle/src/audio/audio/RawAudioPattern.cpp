#include "audio/audio/RawAudioPattern.h"

#include <SoundTouch.h>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/EngineIds.h"
#include "media/codec/FileDataSource.h"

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
        return;
    }
    const int32_t rs = static_cast<int32_t>(std::ceil(rate * realStart));
    const int32_t ps = static_cast<int32_t>(std::ceil(rate * playStart));

    std::unique_ptr<DataSource> source(FileDataSource::create(path_, this->sampleRate()));
    int channels = source ? source->getFormat().channels : 1;
    if (!source || source->getSampleCount() <= 0 || channels <= 0) {
        LOG(ERROR) << "Decode failed, path " << path_;
        source.reset();
        channels = std::max(channels, 1);
    }
    channels_.store(channels);
    const int64_t frames = source ? source->getSampleCount() / channels : 0;

    int64_t bufferFrames = 0;
    if (realStart - realEnd <= 1.0 / 8388608.0) {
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
    decoded_ = makeBuffer(source.get(), bufferFrames);
    publishPlaying();
}

std::shared_ptr<RawAudioPattern::Buffer> RawAudioPattern::makeBuffer(DataSource* source,
                                                                     int64_t frames)
{
    frames = std::max<int64_t>(frames, 0);
    auto buffer = std::make_shared<Buffer>(2, static_cast<int>(frames + 1));
    buffer->clear();
    if (source == nullptr) {
        return buffer;
    }
    const int channels = source->getFormat().channels;
    const float* data = source->getData();
    const int64_t available = source->getSampleCount() / channels;
    const int64_t n = std::min(frames, available);
    float* left = buffer->getWritePointer(0);
    float* right = buffer->getWritePointer(1);
    if (channels == 1) {
        std::copy(data, data + n, left);
        std::copy(data, data + n, right);
    } else {
        // Stereo is de-interleaved; more channels fold even channels into the
        // left side and odd ones into the right.
        const int perSide = (channels + 1) / 2;
        const float scale = channels == 2 ? 1.0f : 1.0f / float(perSide);
        for (int64_t i = 0; i < n; ++i) {
            const float* frame = data + i * channels;
            float l = 0.0f;
            float r = 0.0f;
            for (int c = 0; c < channels; ++c) {
                (c % 2 == 0 ? l : r) += frame[c];
            }
            left[i] = l * scale;
            right[i] = r * scale;
        }
    }
    return buffer;
}

void RawAudioPattern::publishPlaying()
{
    const auto& next = isZeroPitch(pitch_.load()) || !shifted_ ? decoded_ : shifted_;
    playing_.publish(next);
}

bool RawAudioPattern::setRange(double realStart, double realEnd, double playStart, double playEnd,
                               bool apply)
{
    if (!apply) {
        return true;
    }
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
    if (!decoded_ || decoded_->getNumSamples() <= 1) {
        return;
    }
    if (std::fabs(pitch_.load() - semitones) < kEpsilon) {
        return;
    }
    shifted_ = isZeroPitch(semitones) ? nullptr : shift(*decoded_, semitones, sampleRate());
    pitch_.store(semitones);
    publishPlaying();
}

std::shared_ptr<RawAudioPattern::Buffer> RawAudioPattern::shift(const Buffer& input,
                                                                float semitones, int rate) const
{
    const int channels = std::clamp(channels_.load(), 1, 2);
    const int length = input.getNumSamples();
    auto out = std::make_shared<Buffer>(2, length);
    out->clear();

    soundtouch::SoundTouch st;
    st.setSampleRate(static_cast<unsigned>(rate));
    st.setChannels(static_cast<unsigned>(channels));
    st.setTempoChange(0);
    st.setPitchSemiTones(double(semitones));
    st.setRateChange(0);

    float scratch[kScratchFloats];
    const int chunk = kScratchFloats / channels / 2;
    int written = 0;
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
        st.putSamples(scratch, static_cast<unsigned>(frames));
        drain();
    }
    st.flush();
    drain();
    if (channels == 1) {
        out->copyFrom(1, 0, *out, 0, 0, length);
    }
    return out;
}

std::list<std::vector<float>> RawAudioPattern::getWaveform(double start, double duration,
                                                           int pointPerSec)
{
    std::list<std::vector<float>> result;
    const double real = getRealDuration();
    if (start > real || pointPerSec <= 0 || start < 0) {
        return result;
    }
    if (start + duration > real) {
        duration = real - start;
    }
    if (duration <= 0) {
        return result;
    }
    std::shared_ptr<const Buffer> buffer;
    {
        std::lock_guard<std::mutex> lock(pitchMutex_);
        buffer = isZeroPitch(pitch_.load()) || !shifted_ ? decoded_ : shifted_;
    }
    if (!buffer) {
        return result;
    }
    const auto count = static_cast<uint64_t>(std::trunc(double(pointPerSec) * duration));
    const float step = float(sampleRate()) / float(pointPerSec);
    const bool stereo = channels() >= 2;
    std::vector<float> left(count), right(stereo ? count : 0);
    const int last = buffer->getNumSamples() - 1;
    for (uint64_t i = 0; i < count; ++i) {
        const auto frame = static_cast<int64_t>((double(pointPerSec) * start + double(i)) * step);
        const int f = static_cast<int>(std::clamp<int64_t>(frame, 0, last));
        left[i] = buffer->getSample(0, f);
        if (stereo) {
            right[i] = buffer->getSample(1, f);
        }
    }
    result.push_back(std::move(left));
    if (stereo) {
        result.push_back(std::move(right));
    }
    return result;
}

void RawAudioPattern::setSampleRate(int newRate)
{
    // The same rate keeps the clip as decoded (no second decode of the file).
    if (newRate == sampleRate() || !positions_.setSampleRate(newRate)) {
        return;
    }

    std::unique_ptr<DataSource> source(FileDataSource::create(path_, newRate));
    std::lock_guard<std::mutex> lock(pitchMutex_);
    if (!source || source->getSampleCount() <= 0) {
        LOG(ERROR) << "Decode failed, path " << path_;
        return;
    }
    channels_.store(source->getFormat().channels);
    decoded_ = makeBuffer(source.get(), int64_t(realEnd()) - realStart());
    // The shifted copy is recomputed for the new rate.
    if (!isZeroPitch(pitch_.load())) {
        shifted_ = shift(*decoded_, pitch_.load(), newRate);
    }
    publishPlaying();
}

}  // namespace audio
