#pragma once
// The two 64-bit values that identify a fragment feature in rendering:
//  - the cache id, its content hash: equal for equal content whatever pattern
//    the fragment belongs to; it keys the reply cache;
//  - the hash id: the cache id combined with the pattern key; it keys the
//    running sets and the pattern's fragment records.
// Both are built with the MurmurHash2 64-bit mix step. Values are part of
// nothing stored: they only have to agree within one run of the program.

#include <QtGlobal>

#include <string>

namespace vynoa {

class FragmentFeature;
struct PatternID;

// Mixes v into h (all arithmetic modulo 2^64, M = 0xC6A4A7935BD1E995):
// k = v * M; k ^= k >> 47; k *= M; h ^= k; h *= M; h += 0xE6546B64.
inline quint64 HashCombine(quint64 h, quint64 v) {
    constexpr quint64 kMul = 0xC6A4A7935BD1E995ULL;
    quint64 k = v * kMul;
    k ^= k >> 47;
    k *= kMul;
    h ^= k;
    h *= kMul;
    return h + 0xE6546B64ULL;
}

// A signed value, sign-extended to 64 bits.
inline quint64 HashCombineSigned(quint64 h, qint64 v) {
    return HashCombine(h, static_cast<quint64>(v));
}

// A float as its 32-bit pattern (upper bits zero); +0.0 and -0.0 as 0.
quint64 HashCombineFloat(quint64 h, float v);

// A byte string: s = 0, s = HashCombine(s, b) for each byte taken as a signed
// 8-bit value, then HashCombine(h, s).
quint64 HashCombineBytes(quint64 h, const std::string& bytes);

// The cache id of a fragment at the audio engine's sample rate: the rate, the
// four model ids, the edited pitch (> 0) and power (> -1) values, each after
// its frame index, and each syllable's consonant length, note frames and
// pitches and phone ids.
quint64 FragmentContentHash(const FragmentFeature& fragment, int sample_rate);

// The hash id: the cache id combined with the pattern id, the audio pattern
// id and the audio track id of the pattern key (not its track id).
quint64 FragmentHashId(quint64 cache_id, const PatternID& key);

// Computes both values and stores them in the fragment.
void StampFragmentHashes(FragmentFeature& fragment, int sample_rate);

}  // namespace vynoa
