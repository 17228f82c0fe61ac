/*
 * Turns a pattern's singing fragments into audio blocks. Edits change pendingFragments_ under a
 * mutex and publish a copy of the list; renderMono acquires the published list and curve, cuts the
 * block to the play range, then either returns a fragment's own samples or mixes into
 * fragmentBuffer_ and applies the curve. getBlock spreads that mono result over two channels. Two
 * coordinates are in use: ranges and curve functions take song samples, while fragments are placed
 * relative to the real start, so renderMono subtracts realStart() when it calls the fragment
 * functions.
 */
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
      fragments_(std::make_shared<const FragmentList>()),
      curve_(std::make_shared<const VolumeCurve>(curveEntries(realStart, realEnd))),
      liveCurve_(curve_)
{
    positions_.setReal(positions_.toSamples(realStart), positions_.toSamples(realEnd));
    positions_.setPlay(positions_.toSamples(playStart), positions_.toSamples(playEnd));
    outputBuffer_.clear();

}

AISingerPattern::VolumeCurve::VolumeCurve(int entries)
    : size(entries), values(new std::atomic<float>[static_cast<size_t>(std::max(entries, 1))])
{
    // Each value is stored explicitly because, before C++20, a default-constructed atomic holds no
    // defined value.
    for (int i = 0; i < size; ++i) {
        values[static_cast<size_t>(i)].store(1.0f, std::memory_order_relaxed);
    }
}

int AISingerPattern::curveEntries(double realStart, double realEnd)
{
    // A range from 1.0 s to 3.5 s gives 250 entries. An end before the start counts as empty, and
    // the bounds below keep the cast to int within range; 0 entries means the curve shapes
    // nothing.
    const double entries = std::round((std::max(realStart, realEnd) - realStart) * 100.0);
    return entries > 0 && entries < 1e8 ? static_cast<int>(entries) : 0;
}

void AISingerPattern::resizeCurve(int entries)
{
    if (entries == curve_->size) {
        liveCurve_.collect();
        return;
    }
    auto resized = std::make_shared<VolumeCurve>(entries);
    const int kept = std::min(entries, curve_->size);
    // Entries beyond the kept ones stay at the 1.0 set by the constructor; after shortening, the
    // values cut off are gone and growing again does not bring them back.
    for (int i = 0; i < kept; ++i) {
        resized->values[size_t(i)].store(curve_->values[size_t(i)].load(std::memory_order_relaxed),
                                         std::memory_order_relaxed);
    }
    // Must precede the publish, which moves resized away. From here on SetVolumeCurve writes into
    // the new curve, whether or not the rendering thread has picked it up yet.
    curve_ = resized;
    liveCurve_.publish(std::move(resized));
}

int64_t AISingerPattern::addFragment(std::shared_ptr<Fragment> fragment)
{
    if (!fragment) {
        return -1;
    }
    // Read before the insertion below, which moves the pointer away.
    const int64_t id = fragment->id();
    std::lock_guard<std::mutex> lock(fragmentsMutex_);
    // Keeps the list ordered by start, with equal starts in order of arrival; soleFragmentSamples
    // relies on this order to stop its search early.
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
    // The stable form keeps the remaining fragments ordered by start.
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
    // Publishes a copy, so later edits of pendingFragments_ never touch a list the rendering
    // thread is reading. Only the pointers are copied; the fragments themselves are shared.
    fragments_.publish(std::make_shared<const FragmentList>(pendingFragments_));
}

const juce::AudioBuffer<float>& AISingerPattern::getBlock(int position, int numSamples)
{
    numSamples = std::clamp(numSamples, 0, kMaxBlock);
    const float* mono = renderMono(position, numSamples);
    if (mono == nullptr) {
        // The buffer remembers that it was cleared, so a run of silent blocks clears it only once.
        if (!outputBuffer_.hasBeenCleared()) {
            outputBuffer_.clear();
        }
        return outputBuffer_;
    }
    outputBuffer_.copyFrom(0, 0, mono, numSamples);
    outputBuffer_.copyFrom(1, 0, mono, numSamples);
    return outputBuffer_;
}

const float* AISingerPattern::renderMono(int position, int numSamples)
{
    // Both hand-overs are taken before any early return, so a new list or curve is picked up even
    // in a block that turns out silent.
    const FragmentList* list = fragments_.acquire();
    liveCurve_.acquire();
    numSamples = std::clamp(numSamples, 0, kMaxBlock);
    const int from = std::max(position, int(playStart()));
    const int to = std::min(position + numSamples, int(playEnd()));
    if (from >= to || list == nullptr || list->empty()) {
        return nullptr;
    }
    // For a block of 512 at 1000 and a play start of 1200, offset is 200 and count is 312: the
    // first 200 samples are silence.
    const int offset = from - position;
    const int count = to - from;
    // Only a block wholly inside the play range may use the fragment's memory directly, since
    // there is no room there for silent margins or a gain.
    if (offset == 0 && count == numSamples) {
        if (const float* direct = soleFragmentSamples(*list, from - realStart(), count)) {
            if (curveIsUnity(from, count)) {
                return direct;  // nothing to mix or shape: the fragment itself
            }
        }
    }
    float* out = fragmentBuffer_.data();
    if (!mixFragments(*list, from - realStart(), count, out + offset)) {
        return nullptr;
    }
    // fragmentBuffer_ still holds an earlier block, so the margins outside the play range must be
    // zeroed; the mix has filled only the middle.
    std::fill(out, out + offset, 0.0f);
    std::fill(out + offset + count, out + numSamples, 0.0f);
    applyVolumeCurve(out + offset, from, count);
    return out;
}

bool AISingerPattern::mixFragments(const FragmentList& list, int32_t pos, int count, float* out)
{
    const int32_t rangeEnd = pos + count;
    bool any = false;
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
        // Only a fade that reaches into the overlap counts. With a fade-in ending at 480 and an
        // overlap starting at 512, the fragment takes the plain path.
        const bool inFadeIn = f->hasFadeIn() && from < f->fadeInEnd;
        const bool inFadeOut = f->hasFadeOut() && to > f->fadeOutStart;
        const bool plain = !inFadeIn && !inFadeOut;
        // The first fragment that meets the range initialises out, either by covering it
        // completely or by zeroing it first; later ones add to it. Until then out stays untouched,
        // which is what a false result promises.
        if (!any) {
            any = true;
            if (plain && from == pos && to == rangeEnd) {
                // The usual case: one fragment covers the range.
                juce::FloatVectorOperations::copy(dst, src, count);
                continue;
            }
            std::fill(out, out + count, 0.0f);
        }
        if (plain) {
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
    return any;
}

const float* AISingerPattern::soleFragmentSamples(const FragmentList& list, int32_t pos,
                                                  int count) const
{
    const int32_t rangeEnd = pos + count;
    const Fragment* sole = nullptr;
    for (const auto& f : list) {
        if (f->start >= rangeEnd) {
            break;  // ordered by start: no later one meets the range
        }
        // Skips fragments without samples just as mixFragments does, so one of them does not force
        // a mix.
        if (f->samples == nullptr || f->end <= pos) {
            continue;
        }
        if (sole != nullptr) {
            return nullptr;  // two meet: they must be mixed
        }
        sole = f.get();
    }
    if (sole == nullptr || sole->start > pos || sole->end < rangeEnd ||
        (sole->hasFadeIn() && pos < sole->fadeInEnd) ||
        (sole->hasFadeOut() && rangeEnd > sole->fadeOutStart)) {
        return nullptr;
    }
    return sole->samples + (pos - sole->start);
}

bool AISingerPattern::curveIsUnity(int position, int count) const
{
    const VolumeCurve& curve = *liveCurve_.live();
    const int n = curve.size;
    if (n <= 0) {
        return true;
    }
    const int first = std::clamp(curveSegment(position), 0, n - 1);
    // One entry past the last sample's segment is checked too, since the gain slopes towards it.
    // At 44100 Hz, 512 samples from the real start end in segment 1, so entries 0 to 2 must be 1.
    const int last = std::clamp(curveSegment(position + count - 1) + 1, 0, n - 1);
    for (int i = first; i <= last; ++i) {
        if (curve.values[static_cast<size_t>(i)].load(std::memory_order_relaxed) != 1.0f) {
            return false;
        }
    }
    return true;
}

int AISingerPattern::curveSegment(int32_t sample) const
{
    const double t = double(sample - realStart()) / double(sampleRate());
    // floor rather than truncation, so a sample just before the real start falls in segment -1,
    // not 0.
    return static_cast<int>(std::floor(t * 100.0));
}

void AISingerPattern::applyVolumeCurve(float* out, int position, int count) const
{
    const VolumeCurve& curve = *liveCurve_.live();
    const int n = curve.size;
    if (n <= 0) {
        return;
    }
    const int32_t rs = realStart();
    const int32_t re = realEnd();
    const double rate = sampleRate();
    // Samples past the real end keep their level; if the block starts there, count drops to zero
    // or below and the loop does not run.
    count = std::min(count, re - position);
    // The curve is one gain per 10 ms, linear in between. Walk it a segment
    // at a time: a flat segment is one multiply (none at unity); only a
    // sloped one needs the per-sample interpolation.
    int i = 0;
    while (i < count) {
        // The boundary needs correcting because of rounding: at 48000 Hz, sample 13920 lies at
        // 0.29 s, but 0.29 * 100 comes out just under 29, so it still belongs to segment 28 and
        // the next one starts a sample later.
        const int seg = curveSegment(position + i);
        // First sample of the next segment (by the same arithmetic as above,
        // so the boundaries agree with the per-sample formula).
        int next = int(std::ceil((seg + 1) * rate / 100.0)) + rs - position;
        while (next > i + 1 && curveSegment(position + next - 1) > seg) --next;
        while (next <= count && next > i && curveSegment(position + next) <= seg) ++next;
        // Moves on by at least one sample, so the loop ends, and never past count.
        const int end = std::clamp(next, i + 1, count);
        const int lo = std::clamp(seg, 0, n - 1);
        const int hi = std::clamp(seg + 1, 0, n - 1);
        const float clo = curve.values[static_cast<size_t>(lo)].load(std::memory_order_relaxed);
        const float chi = curve.values[static_cast<size_t>(hi)].load(std::memory_order_relaxed);
        // Outside the curve both neighbours clamp to the same end entry, so the first or last gain
        // is held.
        if (clo == chi || seg < 0 || seg >= n - 1) {
            if (clo != 1.0f) {
                juce::FloatVectorOperations::multiply(out + i, clo, end - i);
            }
        } else {
            for (int k = i; k < end; ++k) {
                const double t = double(position + k - rs) / rate;
                const double g = t * 100.0;
                const int l = std::clamp(static_cast<int>(std::floor(g)), 0, n - 1);
                const int h = std::clamp(static_cast<int>(std::ceil(g)), 0, n - 1);
                const float cl = curve.values[static_cast<size_t>(l)].load(std::memory_order_relaxed);
                const float ch = curve.values[static_cast<size_t>(h)].load(std::memory_order_relaxed);
                // Between entries 2 and 3 with gains 0.5 and 1.0, t = 0.0225 s gives 0.25 * 0.5 +
                // 0.5 = 0.625.
                out[k] *= static_cast<float>((t - l / 100.0) * 100.0 * (ch - cl) + cl);
            }
        }
        i = end;
    }
}

bool AISingerPattern::SetVolumeCurve(int index, const std::vector<float>& curve)
{
    const VolumeCurve& target = *curve_;
    const int n = target.size;
    LOG(INFO) << "audio::AISingerPattern::SetVolumeCurve" << ", index " << index
              << ", volume curve size " << n;
    if (n <= 0 || index < 0 || index >= n) {
        LOG(WARNING) << "audio::AISingerPattern::SetVolumeCurve" << " error: index " << index
                     << ", size " << n;
        return false;
    }
    // With 250 entries and index 240, only the first 10 of 20 values are written. They go into the
    // live curve in place, so a block rendered meanwhile may mix old and new gains.
    const size_t fit = std::min(curve.size(), size_t(n - index));
    for (size_t i = 0; i < fit; ++i) {
        target.values[size_t(index) + i].store(curve[i], std::memory_order_relaxed);
    }
    return true;
}

float AISingerPattern::volumeAt(int index) const
{
    // Outside the curve the answer is 0, not unity.
    return index >= 0 && index < curve_->size ? curve_->values[size_t(index)].load() : 0.0f;
}

void AISingerPattern::setRealRange(double start, double end)
{
    positions_.setReal(positions_.toSamples(start), positions_.toSamples(end));
    resizeCurve(curveEntries(start, end));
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
    // An end before its start counts as length zero. Lengths are compared in samples, after
    // conversion, to tell a move from a resize.
    const int32_t newRealLen = std::max(rs, re) - rs;
    const int32_t newPlayLen = std::max(ps, pe) - ps;
    // The curve covers the real range: one that grew gets unity entries
    // before any value is written there.
    resizeCurve(curveEntries(realStart, realEnd));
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
    // Shifts by a difference in samples; the curve is indexed from the real start, so it needs no
    // change.
    positions_.shift(positions_.toSamples(playStart) - this->playStart());
}

void AISingerPattern::setSampleRate(int newRate)
{
    // The curve counts time, not samples, so it stays as it is: entry 50 lies 0.5 s in, at sample
    // 22050 for 44100 Hz and 24000 for 48000 Hz.
    positions_.setSampleRate(newRate);
}

}  // namespace audio
