#pragma once
// What a synthesis reply must hold before a fragment keeps it. A reply the
// later steps cannot use is refused when it arrives, like a failed call, so
// it never reaches the fragment, the work or the reply cache, and the next
// pass asks for it again:
//  - base metadata: (at least) one predicted phone per silence or short-pause
//    syllable and three per sung one, each named by a decimal phone id, with
//    finite start times, and a pitch value for every frame of the fragment;
//  - addition metadata: a power value for every frame;
//  - wave: some bytes (whether they decode is the audio engine's test).
// The few extra frames the requests carry past the fragment's end may be
// missing: the builders pad them with the last value.

#include <QString>

namespace ZR::Singing {
class MetadataReply;
class WaveReply;
}  // namespace ZR::Singing

namespace vynoa {

class FragmentFeature;

// Empty when the reply is usable for the fragment; otherwise what is wrong.
QString CheckBaseReply(const ZR::Singing::MetadataReply& reply, const FragmentFeature& fragment);
QString CheckAdditionReply(const ZR::Singing::MetadataReply& reply, const FragmentFeature& fragment);
QString CheckWaveReply(const ZR::Singing::WaveReply& reply, const FragmentFeature& fragment);

}  // namespace vynoa
