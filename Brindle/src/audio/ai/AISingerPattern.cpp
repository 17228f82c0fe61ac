#include "audio/ai/AISingerPattern.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/EngineIds.h"

namespace audio {

AISingerPattern::AISingerPattern(double realStart, double realEnd, double playStart,
                                 double playEnd, int sampleRate)
    : handle_(nextEngineId()),
      positions_(sampleRate),
      outputBuffer_(2, kMaxBlock),
      fragmentBuffer_(kMaxBlock, 0.0f),
      fragments_(std::make_shared<const FragmentList>())
{
    positions_.setReal(positions_.toSamples(realStart), positions_.toSamples(realEnd));
    positions_.setPlay(positions_.toSamples(playStart), positions_.toSamples(playEnd));
    outputBuffer_.clear();

    const double entries = std::round((realEnd - realStart) * 100.0);
    curveSize_ = entries > 0 && entries < 1e8 ? static_cast<int>(entries) : 0;
    curve_.reset(new std::atomic<float>[static_cast<size_t>(std::max(curveSize_, 1))]);
    for (int i = 0; i < curveSize_; ++i) {
        curve_[static_cast<size_t>(i)].store(1.0f, std::memory_order_relaxed);
    }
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
    positions_.setReal(positions_.toSamples(start), positions_.toSamples(end));
}

void AISingerPattern::setPlayRange(double start, double end)
{
    positions_.setPlay(positions_.toSamples(start), positions_.toSamples(end));
}

void AISingerPattern::setRange(double realStart, double realEnd, double playStart, double playEnd)
{
    const int32_t rs = positions_.toSamples(realStart);
    const int32_t re = positions_.toSamples(realEnd);
    const int32_t ps = positions_.toSamples(playStart);
    const int32_t pe = positions_.toSamples(playEnd);
    const int32_t curRealLen = this->realEnd() - this->realStart();
    const int32_t curPlayLen = this->playEnd() - this->playStart();
    const int32_t newRealLen = std::max(rs, re) - rs;
    const int32_t newPlayLen = std::max(ps, pe) - ps;
    if (newRealLen == curRealLen && newPlayLen == curPlayLen) {
        // Same lengths: a move, which keeps both lengths exact.
        positions_.shift(ps - this->playStart());
        return;
    }
    positions_.setReal(rs, re);
    positions_.setPlay(ps, pe);
}

void AISingerPattern::move(double playStart)
{
    positions_.shift(positions_.toSamples(playStart) - this->playStart());
}

void AISingerPattern::setSampleRate(int newRate)
{
    positions_.setSampleRate(newRate);
}

}  // namespace audio
