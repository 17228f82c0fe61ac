/*
 * Turns a one-fragment score into syllables on a 200-per-second frame grid and derives predictable
 * synthesis results from them. Parse comes first: it moves the first note to frame 0 and fills the
 * syllable list that the other methods read. Phones, pitch and power curves and onsets all come
 * from the same start and next frames, so they line up in time. The check methods compare a
 * request with the parsed score and return an empty string when it matches. RenderFakeWave needs
 * no score; it turns such curves and onsets into a WAV held in memory.
 */
#include "FakeSynthesisScore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace vynoa::fake {
namespace {

constexpr double kFramesPerSecond = 200.0;
constexpr int kSampleRate = 44100;
// 220.5, not a whole number, so sample positions are computed in floating point and rounded or cut
// off at the end.
constexpr double kSamplesPerFrame = kSampleRate / kFramesPerSecond;
constexpr int kTailFrames = 60;  // 0.3 s after the last syllable's start
constexpr int kInitialFrames = 10;
constexpr int kRampFrames = 4;
constexpr float kSungPower = 0.6f;

// Writes the low byte first, as WAV requires: 44100 (0xAC44) in four bytes becomes 44 AC 00 00.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

}  // namespace

// Reports failure only through error, which must not be null and is cleared at the start. After a
// failure the returned object may hold the syllables read so far, without their next frames, so
// callers must look at error before using it.
FakeSynthesisScore FakeSynthesisScore::Parse(const ZR::Singing::ScoreTemplate& score, std::string* error) {
    FakeSynthesisScore parsed;
    error->clear();
    if (score.fragments_size() != 1) {
        *error = "the score must hold exactly one fragment";
        return parsed;
    }
    const auto& fragment = score.fragments(0);
    if (fragment.syllables_size() == 0 || fragment.syllables(0).notes_size() == 0) {
        *error = "the fragment has no syllables or its first syllable no notes";
        return parsed;
    }
    parsed.first_note_sent_ = fragment.syllables(0).notes(0).startframeindex();
    const double origin = parsed.first_note_sent_;
    for (int i = 0; i < fragment.syllables_size(); ++i) {
        const auto& in = fragment.syllables(i);
        FakeSyllable syllable;
        if (in.notes_size() == 0) {
            *error = "syllable " + std::to_string(i) + " has no notes";
            return parsed;
        }
        syllable.phone_ids.assign(in.phoneids().begin(), in.phoneids().end());
        // A first phone id of 3 or 4 marks an unsung syllable, which must have exactly one phone;
        // a sung one must have three. An empty list counts as unsung and then fails the size
        // check, so later code can index phone_ids without checking.
        syllable.sung = !syllable.phone_ids.empty() && syllable.phone_ids[0] != 3 && syllable.phone_ids[0] != 4;
        if (syllable.phone_ids.size() != (syllable.sung ? 3u : 1u)) {
            *error = "syllable " + std::to_string(i) + " has " + std::to_string(syllable.phone_ids.size()) +
                     " phone ids";
            return parsed;
        }
        for (const auto& note : in.notes()) {
            const double frame = static_cast<double>(note.startframeindex()) - origin;
            // Rejects NaN and infinity before the order tests, since comparisons with NaN are
            // false and would let it through. The upper bound keeps the later rounding to int in
            // range. Equal frames are allowed.
            if (!std::isfinite(frame) || frame < 0.0 || frame > 1e7 ||
                (!syllable.note_frames.empty() && frame < syllable.note_frames.back())) {
                *error = "syllable " + std::to_string(i) + " has a note out of order";
                return parsed;
            }
            syllable.note_frames.push_back(frame);
            syllable.note_pitches.push_back(note.pitch());
        }
        syllable.start = syllable.note_frames.front();
        if (!parsed.syllables_.empty() && syllable.start < parsed.syllables_.back().start) {
            *error = "syllable " + std::to_string(i) + " starts before the one ahead of it";
            return parsed;
        }
        parsed.syllables_.push_back(std::move(syllable));
    }
    // The last syllable has no successor, so its next is the fragment's end: with a last start at
    // frame 100 the fragment has 161 frames.
    parsed.fragment_frames_ = static_cast<int>(std::lround(parsed.syllables_.back().start)) + kTailFrames + 1;
    for (size_t i = 0; i < parsed.syllables_.size(); ++i) {
        parsed.syllables_[i].next =
            i + 1 < parsed.syllables_.size() ? parsed.syllables_[i + 1].start : parsed.fragment_frames_;
    }
    return parsed;
}

int FakeSynthesisScore::PhoneCount() const {
    int count = 0;
    for (const auto& syllable : syllables_) {
        count += static_cast<int>(syllable.phone_ids.size());
    }
    return count;
}

// Times are in seconds from the first note. A sung syllable from frame 100 to 140 puts its three
// phones at frames 90, 100 and 120, which are 0.45, 0.5 and 0.6 s. The clamp matters for a
// syllable near frame 0, whose first phone would otherwise start before zero.
void FakeSynthesisScore::FillPhones(ZR::Singing::MetadataReply* reply) const {
    auto add = [reply](int id, double frame) {
        auto* phone = reply->add_predictedphones();
        phone->set_phonename(std::to_string(id));
        phone->set_starttimeinsec(static_cast<float>(std::max(0.0, frame) / kFramesPerSecond));
    };
    for (const auto& syllable : syllables_) {
        if (!syllable.sung) {
            add(syllable.phone_ids[0], syllable.start);
            continue;
        }
        add(syllable.phone_ids[0], syllable.start - kInitialFrames);
        add(syllable.phone_ids[1], syllable.start);
        add(syllable.phone_ids[2], syllable.start + (syllable.next - syllable.start) / 2.0);
    }
}

std::vector<float> FakeSynthesisScore::F0s() const {
    std::vector<float> f0(static_cast<size_t>(SentFrames()), 0.0f);
    for (const auto& syllable : syllables_) {
        if (!syllable.sung) {
            continue;
        }
        for (size_t n = 0; n < syllable.note_frames.size(); ++n) {
            // A note holds from its frame up to, but not including, the next note's or the
            // syllable's end. Rounding the start up gives each whole frame to one note: 10.4 to
            // 20.2 covers frames 11 to 20. Two notes on the same frame leave the earlier one
            // empty.
            const double end = n + 1 < syllable.note_frames.size() ? syllable.note_frames[n + 1] : syllable.next;
            // Equal temperament: pitch 69 gives 440 Hz, 81 gives 880 Hz.
            const float hz = static_cast<float>(440.0 * std::pow(2.0, (syllable.note_pitches[n] - 69) / 12.0));
            const auto first = static_cast<size_t>(std::ceil(syllable.note_frames[n]));
            for (size_t f = first; f < f0.size() && static_cast<double>(f) < end; ++f) {
                f0[f] = hz;
            }
        }
    }
    return f0;
}

std::vector<float> FakeSynthesisScore::Pows() const {
    std::vector<float> pows(static_cast<size_t>(SentFrames()), 0.0f);
    for (const auto& syllable : syllables_) {
        if (!syllable.sung) {
            continue;
        }
        // Rounded up as in F0s, so power and pitch cover the same frames.
        const auto first = static_cast<long>(std::ceil(syllable.start));
        const auto end = static_cast<long>(std::ceil(syllable.next));
        const long length = end - first;
        for (long f = first; f < end && f < static_cast<long>(pows.size()); ++f) {
            // Distance to the nearer end of the syllable, which makes the fade symmetric. Over ten
            // frames the ramp runs 0.2, 0.4, 0.6, 0.8, 1, 1, 0.8, 0.6, 0.4, 0.2; shorter syllables
            // may never reach full power.
            const long edge = std::min(f - first, length - 1 - (f - first));
            const float ramp = std::min(1.0f, static_cast<float>(edge + 1) / (kRampFrames + 1));
            pows[static_cast<size_t>(f)] = kSungPower * ramp;
        }
    }
    return pows;
}

std::vector<double> FakeSynthesisScore::SungOnsets() const {
    std::vector<double> onsets;
    for (const auto& syllable : syllables_) {
        if (syllable.sung) {
            // The same frame at which FillPhones starts the first phone, but left in frames, the
            // unit RenderFakeWave expects.
            onsets.push_back(std::max(0.0, syllable.start - kInitialFrames));
        }
    }
    return onsets;
}

std::string FakeSynthesisScore::CheckPhones(
    const google::protobuf::RepeatedPtrField<ZR::Singing::Phone>& phones) const {
    // Comparing the counts first keeps Get(k) within range in the loop below.
    if (phones.size() != PhoneCount()) {
        return "phones: " + std::to_string(phones.size()) + " given, the syllables have " +
               std::to_string(PhoneCount());
    }
    int k = 0;
    for (const auto& syllable : syllables_) {
        for (int id : syllable.phone_ids) {
            if (phones.Get(k).id() != id) {
                return "phone " + std::to_string(k) + " is " + std::to_string(phones.Get(k).id()) +
                       ", the syllable has " + std::to_string(id);
            }
            ++k;
        }
    }
    return std::string();
}

std::string FakeSynthesisScore::CheckList(const char* name, int size, int frame_count) const {
    if (frame_count != SentFrames()) {
        return "frameCount " + std::to_string(frame_count) + ", the score has " + std::to_string(SentFrames());
    }
    if (size != frame_count) {
        return std::string(name) + ": " + std::to_string(size) + " values for frameCount " +
               std::to_string(frame_count);
    }
    return std::string();
}

// Curves hold one value per frame; frames past the end of either one get no tone. Onsets are frame
// positions and must not be negative, because they are cast to an unsigned sample index. The same
// seed repeats the same noise.
std::string RenderFakeWave(int frames, const std::vector<float>& f0, const std::vector<float>& power,
                           const std::vector<double>& onsets, unsigned long long seed) {
    const auto samples = static_cast<size_t>(std::lround(frames * kSamplesPerFrame));
    std::vector<double> out(samples, 0.0);
    constexpr int kHarmonics = 8;
    double harmonic_sum = 0.0;
    for (int k = 1; k <= kHarmonics; ++k) {
        harmonic_sum += 1.0 / k;
    }
    double phase = 0.0;  // of the fundamental, in cycles
    for (size_t i = 0; i < samples; ++i) {
        const auto frame = static_cast<size_t>(static_cast<double>(i) / kSamplesPerFrame);
        const double hz = frame < f0.size() ? f0[frame] : 0.0;
        const double gain = frame < power.size() ? std::clamp(static_cast<double>(power[frame]), 0.0, 1.0) : 0.0;
        if (hz > 0.0 && std::isfinite(hz)) {
            double value = 0.0;
            for (int k = 1; k <= kHarmonics; ++k) {
                // Leaves out harmonics at or above half the sample rate, which would alias: at
                // 3000 Hz the seventh (21000 Hz) stays and the eighth (24000 Hz) goes.
                if (hz * k < kSampleRate / 2.0) {
                    value += std::sin(2.0 * M_PI * phase * k) / k;
                }
            }
            // Dividing by the sum of the harmonic weights keeps the tone within 0.8, leaving room
            // for the 0.1 noise burst.
            out[i] = 0.8 * gain * value / harmonic_sum;
            // Phase carries over from sample to sample, so a pitch change causes no jump in the
            // wave; fmod keeps it small and precise.
            phase = std::fmod(phase + hz / kSampleRate, 1.0);
        }
    }
    std::mt19937_64 noise(seed);
    std::uniform_real_distribution<double> uniform(-0.1, 0.1);
    const auto burst = static_cast<size_t>(0.03 * kSampleRate);
    for (double onset : onsets) {
        // An onset at frame 90 starts its 30 ms burst at sample 19845, ahead of the tone when the
        // syllable starts at frame 100.
        const auto first = static_cast<size_t>(onset * kSamplesPerFrame);
        for (size_t i = first; i < first + burst && i < samples; ++i) {
            out[i] += uniform(noise);
        }
    }
    std::string wav;
    const auto data_bytes = static_cast<uint32_t>(samples * 2);
    wav.reserve(44 + data_bytes);
    wav += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
    PutLe(wav, 36 + data_bytes, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 1, 2);  // mono
    PutLe(wav, kSampleRate, 4);
    PutLe(wav, kSampleRate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, data_bytes, 4);
    for (double value : out) {
        const auto sample = static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
        // Going through uint16_t keeps the two's complement bits without sign extension, so -1 is
        // written as FF FF.
        PutLe(wav, static_cast<uint16_t>(sample), 2);
    }
    return wav;
}

}  // namespace vynoa::fake
