/*
 * While playing and enabled, decides for each block whether a beat falls due and, if so, fills the
 * block with a sine. The setters drop unusable marks and publish a snapshot of both lists, which
 * processBlock takes over at the start of a block. findClick works from the position alone, so a
 * seek has no beat state to reset. A click starts at a block boundary and lasts that one block, so
 * its timing is as coarse as the block size.
 */
#include "audio/MetronomeNode.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace audio {

MetronomeNode::MetronomeNode(int rate) : lists_(std::make_shared<const Lists>())
{
    ProcessorBase::setSampleRate(rate);
    oscillator_.sampleRate.store(rate);
    oscillator_.retune();
}

namespace {

// The beat walk on the audio thread takes one step per beat: a mark with an
// absurd tempo or note value would make a block take forever. Marks no song
// can hold are dropped here, on the control side.
constexpr double kMaxBpm = 1000.0;
// At both limits a beat lasts 60 / 1000 * 4 / 64 = 0.00375 s, so a block 300 s after its signature
// can take 80,000 steps.
constexpr int32_t kMaxDenominator = 64;

bool IsPlayableTempo(const TempoMark& m)
{
    return std::isfinite(m.seconds) && std::isfinite(m.bpm) && m.bpm > 0.0 && m.bpm <= kMaxBpm;
}

bool IsPlayableBeat(const BeatMark& m)
{
    return std::isfinite(m.seconds) && m.numerator >= 1 && m.denominator >= 1 &&
           m.denominator <= kMaxDenominator;
}

template <typename Mark, typename Pred>
void DropUnplayable(std::vector<Mark>& marks, Pred playable, const char* what)
{
    const auto kept = std::remove_if(marks.begin(), marks.end(),
                                     [&](const Mark& m) { return !playable(m); });
    if (kept != marks.end()) {
        LOG(WARNING) << "MetronomeNode: dropped " << (marks.end() - kept) << " unplayable " << what;
        marks.erase(kept, marks.end());
    }
}

}  // namespace

// Marks must arrive in ascending time, since findClick compares neighbours and nothing here sorts
// them. The lock covers the publish too, so a simultaneous setBeats cannot publish an older pair
// last.
void MetronomeNode::setTempos(std::vector<TempoMark>&& tempos)
{
    DropUnplayable(tempos, IsPlayableTempo, "tempo marks");
    std::lock_guard<std::mutex> lock(listsMutex);
    pendingLists.tempos = std::move(tempos);
    lists_.publish(std::make_shared<const Lists>(pendingLists));
}

void MetronomeNode::setBeats(std::vector<BeatMark>&& beats)
{
    DropUnplayable(beats, IsPlayableBeat, "time signatures");
    std::lock_guard<std::mutex> lock(listsMutex);
    pendingLists.beats = std::move(beats);
    lists_.publish(std::make_shared<const Lists>(pendingLists));
}

void MetronomeNode::seek(double seconds)
{
    LOG(INFO) << "MetronomeNode::seek " << seconds;
    ProcessorBase::seek(seconds);
}

void MetronomeNode::setSampleRate(int rate)
{
    ProcessorBase::setSampleRate(rate);
    oscillator_.sampleRate.store(rate);
    oscillator_.retune();
}

MetronomeNode::Click MetronomeNode::findClick(const Lists& lists, int pos, int n) const
{
    Click click;
    const auto& tempos = lists.tempos;
    const auto& beats = lists.beats;
    const double rate = getSampleRate();
    const double t = pos / rate;

    // The time signature in force.
    size_t sig = beats.size() - 1;
    // The last signature has no successor to compare with, so it is the default; a position before
    // the first mark lands there too and is caught below.
    for (size_t i = 0; i + 1 < beats.size(); ++i) {
        if (t >= beats[i].seconds && t < beats[i + 1].seconds) {
            sig = i;
            break;
        }
    }
    const double s = beats[sig].seconds;
    const int denominator = beats[sig].denominator > 0 ? beats[sig].denominator : 4;
    const int numerator = beats[sig].numerator > 0 ? beats[sig].numerator : 4;

    // Nothing clicks before the signature starts (a position before the
    // song's start after a seek, or a list whose first mark lies later).
    if (t < s) {
        return click;
    }
    // The block that begins a time signature always clicks, accented.
    if ((t - s) * rate < n) {
        click.on = true;
        click.accent = true;
        return click;
    }

    // The tempo entry in which the signature starts.
    size_t k = tempos.size();
    for (size_t i = 0; i + 1 < tempos.size(); ++i) {
        if (s >= tempos[i].seconds && s < tempos[i + 1].seconds) {
            k = i;
            break;
        }
    }
    if (k == tempos.size()) {
        // Constant tempo from the signature's start.
        const double bpm = tempos.back().bpm;
        if (!(bpm > 0)) {
            return click;
        }
        // Tempo counts quarter notes: at 120 bpm and 44100 Hz a beat is 22050 samples over 4 and
        // 11025 over 8.
        const int beat = static_cast<int>(60.0 / bpm * 4.0 / denominator * rate);
        if (beat <= 0) {
            return click;
        }
        const int d = pos - static_cast<int>(rate * s);
        // True for the first block starting at or after a beat: with 512-sample blocks and a beat
        // of 22050, d = 22528 leaves 478, so beat 1 clicks, unaccented in 4/4.
        if (d % beat < n) {
            click.on = true;
        }
        click.accent = click.on && (d / beat) % numerator == 0;
        return click;
    }

    // Walk the beats from the signature's start across tempo changes.
    double b = s;
    int c = 0;
    for (;;) {
        if (t < b) {
            return click;
        }
        // acc is the time and f the fraction of this beat spent under earlier tempos. For a beat
        // starting at 1.0 s at 120 bpm with a change to 60 at 1.25 s, the first half takes 0.25 s
        // and the second 0.5 s, so the next beat falls at 1.75 s.
        double acc = 0.0;
        double f = 0.0;
        double l = tempos[k].seconds;
        double m = 0.0;
        for (;;) {
            const double bpm = tempos[k].bpm;
            if (!(bpm > 0)) {
                return click;
            }
            const double o = 60.0 / bpm * 4.0 / denominator;
            m = (1.0 - f) * o;
            if (k + 1 >= tempos.size() || tempos[k + 1].seconds > acc + b + m) {
                break;
            }
            const double u = tempos[k + 1].seconds - std::max(b, l);
            acc += u;
            f += u / o;
            ++k;
            l = tempos[k].seconds;
        }
        acc += m;
        // A beat without positive length would leave b in place and the loop might never end.
        if (!(acc > 0)) {
            return click;
        }
        ++c;
        b += acc;
        if (t > b && (t - b) * rate < n) {
            click.on = true;
            click.accent = c % numerator == 0;
            return click;
        }
    }
}

void MetronomeNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Runs even while stopped, so new lists can be taken over before playback resumes.
    const Lists* lists = lists_.acquire();
    const int n = buffer.getNumSamples();
    if (!isPlaying()) {
        clearBlock(buffer);
        return;
    }
    if (!isEnabled() || lists == nullptr || lists->tempos.empty() || lists->beats.empty()) {
        clearBlock(buffer);
        // The position still advances in silence, so clicks fall on the beat when the metronome is
        // enabled mid-song.
        advancePosition(n);
        return;
    }
    const Click click = findClick(*lists, getPosition(), n);
    oscillator_.on.store(click.on);
    oscillator_.frequency = click.accent ? 800.0 : 400.0;
    oscillator_.retune();

    float* out = buffer.getWritePointer(0);
    if (click.on) {
        const float amplitude = oscillator_.amplitude.load();
        const double increment = oscillator_.increment.load();
        for (int i = 0; i < n; ++i) {
            const int r = n - i;
            float e = 1.0f;
            // Fades in from 0 over 30 samples and out over the last 29, ending at sin(1/30), about
            // 0.033.
            if (i < 30) {
                e = std::sin(float(i) / 30.0f);
            } else if (r < 30) {
                e = std::sin(float(r) / 30.0f);
            }
            out[i] = std::sin(static_cast<float>(oscillator_.phase)) * amplitude * e;
            oscillator_.phase += increment;
            if (oscillator_.phase > 2.0 * M_PI) {
                oscillator_.phase -= 2.0 * M_PI;
            }
        }
    } else {
        juce::FloatVectorOperations::clear(out, n);
    }
    for (int c = 1; c < buffer.getNumChannels(); ++c) {
        buffer.copyFrom(c, 0, buffer, 0, 0, n);
    }
    advancePosition(n);
}

}  // namespace audio
