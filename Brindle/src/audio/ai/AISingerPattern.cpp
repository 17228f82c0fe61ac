#include "audio/ai/AISingerPattern.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/EngineIds.h"

namespace audio {
namespace {

int32_t rescale(int32_t value, int newRate, int oldRate)
{
    return static_cast<int32_t>(int64_t(value) * newRate / oldRate);
}

}  // namespace

AISingerPattern::AISingerPattern(double realStart, double realEnd, double playStart,
                                 double playEnd, int sampleRate)
    : handle_(nextEngineId()),
      outputBuffer_(2, kMaxBlock),
      fragmentBuffer_(kMaxBlock, 0.0f),
      fragments_(std::make_shared<const FragmentList>())
{
    sampleRate_.store(sampleRate > 0 ? sampleRate : 44100);
    const int32_t re = toSamples(realEnd);
    const int32_t pe = toSamples(playEnd);
    realEnd_.store(re);
    realStart_.store(std::min(toSamples(realStart), re));
    playEnd_.store(pe);
    playStart_.store(std::min(toSamples(playStart), pe));
    outputBuffer_.clear();

    const double entries = std::round((realEnd - realStart) * 100.0);
    curveSize_ = entries > 0 && entries < 1e8 ? static_cast<int>(entries) : 0;
    curve_.reset(new std::atomic<float>[static_cast<size_t>(std::max(curveSize_, 1))]);
    for (int i = 0; i < curveSize_; ++i) {
        curve_[static_cast<size_t>(i)].store(1.0f, std::memory_order_relaxed);
    }
}

int32_t AISingerPattern::toSamples(double seconds) const
{
    return static_cast<int32_t>(std::trunc(double(sampleRate()) * seconds));
}

int64_t AISingerPattern::addFragment(std::shared_ptr<Fragment> fragment)
{
    if (!fragment) {
        return -1;
    }
    const int64_t id = fragment->id();
    std::lock_guard<std::mutex> lock(fragmentsMutex_);
    auto at = std::upper_bound(pendingFragments_.begin(), pendingFragments_.end(), fragment->start,
                               [](int32_t s, const std::shared_ptr<Fragment>& f) { return s < f->start; });
    pendingFragments_.insert(at, std::move(fragment));
    publishFragments();
    return id;
}

bool AISingerPattern::removeFragment(int64_t fragmentId)
{
    FragmentList removed;  // released after the lock
    std::lock_guard<std::mutex> lock(fragmentsMutex_);
    auto it = std::stable_partition(pendingFragments_.begin(), pendingFragments_.end(),
                                    [&](const std::shared_ptr<Fragment>& f) { return f->id() != fragmentId; });
    for (auto r = it; r != pendingFragments_.end(); ++r) {
        LOG(INFO) << "Remove fragment " << fragmentId << ": (" << (*r)->start << ", " << (*r)->end << ")";
        removed.push_back(std::move(*r));
    }
    pendingFragments_.erase(it, pendingFragments_.end());
    if (removed.empty()) {
        LOG(INFO) << "Remove fragment " << fragmentId << " error";
        return false;
    }
    publishFragments();
    return true;
}

void AISingerPattern::removeAllFragments()
{
    FragmentList removed;
    std::lock_guard<std::mutex> lock(fragmentsMutex_);
    removed.swap(pendingFragments_);
    publishFragments();
}

size_t AISingerPattern::fragmentCount()
{
    std::lock_guard<std::mutex> lock(fragmentsMutex_);
    return pendingFragments_.size();
}

void AISingerPattern::publishFragments()
{
    fragments_.publish(std::make_shared<const FragmentList>(pendingFragments_));
}

const juce::AudioBuffer<float>& AISingerPattern::getBlock(int position, int numSamples)
{
    const FragmentList* list = fragments_.acquire();
    numSamples = std::clamp(numSamples, 0, kMaxBlock);
    if (!outputBuffer_.hasBeenCleared()) {
        outputBuffer_.clear();
    }
    const int blockEnd = position + numSamples;
    const int from = std::max(position, int(playStart()));
    const int to = std::min(blockEnd, int(playEnd()));
    if (from < to && list != nullptr) {
        const int count = to - from;
        mixFragments(*list, from - realStart(), count);
        float* out = outputBuffer_.getWritePointer(0);  // marks the buffer not clear
        std::memcpy(out + (from - position), fragmentBuffer_.data(), sizeof(float) * size_t(count));
        applyVolumeCurve(out, position, numSamples);
        outputBuffer_.copyFrom(1, 0, outputBuffer_, 0, 0, numSamples);
    }
    return outputBuffer_;
}

void AISingerPattern::mixFragments(const FragmentList& list, int32_t pos, int count)
{
    float* out = fragmentBuffer_.data();
    std::fill(out, out + count, 0.0f);
    const int32_t rangeEnd = pos + count;
    for (const auto& f : list) {
        if (f->samples == nullptr) {
            continue;
        }
        const int32_t from = std::max(pos, f->start);
        const int32_t to = std::min(rangeEnd, f->end);
        if (from >= to) {
            continue;
        }
        const float* src = f->samples + (from - f->start);
        float* dst = out + (from - pos);
        const bool inFadeIn = f->hasFadeIn() && from < f->fadeInEnd;
        const bool inFadeOut = f->hasFadeOut() && to > f->fadeOutStart;
        if (!inFadeIn && !inFadeOut) {
            juce::FloatVectorOperations::add(dst, src, to - from);
            continue;
        }
        // Every fragment is added once with the product of its two weights,
        // so a crossfade is fade-out x fade-in and any number of overlapping
        // fragments sounds together.
        for (int32_t p = from; p < to; ++p) {
            const float w = f->fadeInWeight(p) * f->fadeOutWeight(p);
            dst[p - from] += src[p - from] * w;
        }
    }
}

void AISingerPattern::applyVolumeCurve(float* out, int position, int count) const
{
    const int n = curveSize_;
    if (n <= 0) {
        return;
    }
    const int32_t rs = realStart();
    const int32_t re = realEnd();
    const double rate = sampleRate();
    for (int i = 0; i < count; ++i) {
        if (position + i >= re) {
            break;
        }
        const double t = double(position + i - rs) / rate;
        const double g = t * 100.0;
        const int lo = std::clamp(static_cast<int>(std::floor(g)), 0, n - 1);
        const int hi = std::clamp(static_cast<int>(std::ceil(g)), 0, n - 1);
        const float clo = curve_[static_cast<size_t>(lo)].load(std::memory_order_relaxed);
        const float chi = curve_[static_cast<size_t>(hi)].load(std::memory_order_relaxed);
        const float diff = chi - clo;
        const float gain = static_cast<float>((t - lo / 100.0) * 100.0 * diff + clo);
        out[i] *= gain;
    }
}

void AISingerPattern::SetVolumeCurve(int index, const std::vector<float>& curve)
{
    const int n = curveSize_;
    LOG(INFO) << "audio::AISingerPattern::SetVolumeCurve" << ", index " << index
              << ", volume curve size " << n;
    if (n <= 0 || index < 0 || index >= n) {
        LOG(WARNING) << "audio::AISingerPattern::SetVolumeCurve" << " error: index " << index
                     << ", size " << n;
        return;
    }
    const size_t fit = std::min(curve.size(), size_t(n - index));
    for (size_t i = 0; i < fit; ++i) {
        curve_[size_t(index) + i].store(curve[i], std::memory_order_relaxed);
    }
}

float AISingerPattern::volumeAt(int index) const
{
    return index >= 0 && index < curveSize_ ? curve_[size_t(index)].load() : 0.0f;
}

void AISingerPattern::setRealRange(double start, double end)
{
    const int32_t e = toSamples(end);
    realEnd_.store(e);
    realStart_.store(std::min(toSamples(start), e));
}

void AISingerPattern::setPlayRange(double start, double end)
{
    const int32_t e = toSamples(end);
    playEnd_.store(e);
    playStart_.store(std::min(toSamples(start), e));
}

void AISingerPattern::setRange(double realStart, double realEnd, double playStart, double playEnd)
{
    const int32_t rs = toSamples(realStart);
    const int32_t re = toSamples(realEnd);
    const int32_t ps = toSamples(playStart);
    const int32_t pe = toSamples(playEnd);
    const int32_t curRealLen = this->realEnd() - this->realStart();
    const int32_t curPlayLen = this->playEnd() - this->playStart();
    const int32_t newRealLen = std::max(rs, re) - rs;
    const int32_t newPlayLen = std::max(ps, pe) - ps;
    if (newRealLen == curRealLen && newPlayLen == curPlayLen) {
        const int32_t delta = ps - this->playStart();
        playStart_.store(ps);
        playEnd_.store(ps + curPlayLen);
        realStart_.store(this->realStart() + delta);
        realEnd_.store(this->realEnd() + delta);
        return;
    }
    realEnd_.store(re);
    realStart_.store(std::min(rs, re));
    playEnd_.store(pe);
    playStart_.store(std::min(ps, pe));
}

void AISingerPattern::move(double playStart)
{
    const int32_t delta = toSamples(playStart) - this->playStart();
    playStart_.store(this->playStart() + delta);
    playEnd_.store(this->playEnd() + delta);
    realStart_.store(this->realStart() + delta);
    realEnd_.store(this->realEnd() + delta);
}

void AISingerPattern::setSampleRate(int newRate)
{
    const int oldRate = sampleRate();
    if (newRate <= 0 || oldRate <= 0) {
        return;
    }
    const int32_t re = rescale(realEnd(), newRate, oldRate);
    const int32_t pe = rescale(playEnd(), newRate, oldRate);
    realEnd_.store(re);
    realStart_.store(std::min(rescale(realStart(), newRate, oldRate), re));
    playEnd_.store(pe);
    playStart_.store(std::min(rescale(playStart(), newRate, oldRate), pe));
    sampleRate_.store(newRate);
}

}  // namespace audio
