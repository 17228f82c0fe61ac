/*
 * Derives a fragment's two identifiers by folding values one after another into a running 64-bit
 * hash, so the order of the values counts as well as the values. The content hash is computed
 * first and the id hash extends it with pattern ids, so equal fragments in different patterns
 * share the first and normally differ in the second.
 */
#include "models/rendering/FragmentHash.h"

#include "ai/data/FragmentFeature.h"
#include "works/bean/PatternID.h"

#include <cstring>

namespace vynoa {

quint64 HashCombineFloat(quint64 h, float v) {
    // -0.0f equals 0.0f although their bit patterns differ (0x80000000 and 0), so both take this
    // branch and hash alike.
    if (v == 0.0f) {
        return HashCombine(h, 0);
    }
    quint32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return HashCombine(h, static_cast<quint64>(bits));
}

quint64 HashCombineBytes(quint64 h, const std::string& bytes) {
    // Folding each string into its own s makes boundaries count: "ab" then "c" mixes other values
    // than "a" then "bc".
    quint64 s = 0;
    for (const char c : bytes) {
        // The cast makes byte 0xE9 count as -23 even where plain char is unsigned.
        s = HashCombineSigned(s, static_cast<qint8>(c));
    }
    return HashCombine(h, s);
}

quint64 FragmentContentHash(const FragmentFeature& fragment, int sample_rate) {
    quint64 h = 31;
    h = HashCombineSigned(h, sample_rate);
    h = HashCombineBytes(h, fragment.phone_align_font_id_);
    h = HashCombineBytes(h, fragment.pitch_font_id_);
    h = HashCombineBytes(h, fragment.power_font_id_);
    h = HashCombineBytes(h, fragment.wave_font_name_);
    // Each edited value with its frame: the same bend drawn elsewhere in the
    // fragment is other content.
    const QList<float>& pitch = fragment.GetCurve(0);
    for (qsizetype frame = 0; frame < pitch.size(); ++frame) {
        // Frames at 0 or below hold no edit and are skipped, so a curve of [0, 220] mixes just
        // frame 1 and 220.0.
        if (pitch[frame] > 0.0f) {
            h = HashCombineSigned(h, frame);
            h = HashCombineFloat(h, pitch[frame]);
        }
    }
    const QList<float>& power = fragment.GetCurve(1);
    for (qsizetype frame = 0; frame < power.size(); ++frame) {
        // Unlike pitch, a power of 0.0 is an edit; -1 and below mean untouched.
        if (power[frame] > -1.0f) {
            h = HashCombineSigned(h, frame);
            h = HashCombineFloat(h, power[frame]);
        }
    }
    for (const auto& syllable : fragment.syllables) {
        h = HashCombineSigned(h, syllable->consonant_duration);
        for (const auto& note : syllable->notes) {
            h = HashCombineSigned(h, note->startFrameIndex);
            h = HashCombineSigned(h, note->pitch);
        }
        for (const int id : syllable->phoneIds) {
            h = HashCombineSigned(h, id);
        }
    }
    return h;
}

quint64 FragmentHashId(quint64 cache_id, const PatternID& key) {
    quint64 h = HashCombineSigned(cache_id, key.pattern_ptr_id);
    h = HashCombineSigned(h, key.audio_pattern_id);
    return HashCombineSigned(h, key.audio_track_id);
}

// Must run again after the content, sample rate or pattern key changes, or the stored hashes go
// stale.
void StampFragmentHashes(FragmentFeature& fragment, int sample_rate) {
    const quint64 cache_id = FragmentContentHash(fragment, sample_rate);
    fragment.SetScoreHash(cache_id);
    fragment.SetHash(FragmentHashId(cache_id, fragment.GetPatternID()));
}

}  // namespace vynoa
