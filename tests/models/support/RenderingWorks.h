#pragma once
// Small works made in code for the rendering tests, and service replies
// shaped like the synthesis service's for their fragments.

#include <QByteArray>

#include <memory>

namespace ZR::Singing {
class MetadataReply;
class WaveReply;
}  // namespace ZR::Singing

namespace vynoa {
class FragmentFeature;
class SingPattern;
class Work;
}  // namespace vynoa

namespace vynoa::test {

// Loads the phone set, the phone map and the dictionary from the resources
// (link vynoa_resources); false when one fails.
bool LoadPhoneTables();

struct SongSpec {
    int tracks = 1;
    int patterns_per_track = 1;
    int phrases = 2;           // per pattern; each becomes one fragment
    int notes_per_phrase = 3;  // notes of "啦", keys 60, 61, ...
    int note_ticks = 480;      // each note's length (480: 0.5 s)
};

// A work at 120 BPM (960 ticks a second). Each pattern holds its phrases
// 1.5 s apart (a rest long enough to end a fragment) and starts 0.5 s after
// the previous pattern ends; the engine ids are audio track id = track index
// + 1 and audio pattern id = 100 x (track index + 1) + pattern index.
std::shared_ptr<Work> MakeSingingWork(const SongSpec& spec = SongSpec());

// Moves the first note of the pattern by one key: the fragment it belongs to
// changes, the others do not.
void EditFirstNote(SingPattern& pattern);

// Replies for a fragment: the base reply with one predicted phone per
// silence or short-pause syllable and three per sung one (at the syllable
// start, 0.1 s and 0.2 s after it) and 220 Hz on every frame; the addition
// reply with power 0.5 on every frame; a wave as long as the fragment.
std::shared_ptr<ZR::Singing::MetadataReply> MakeBaseReply(const FragmentFeature& fragment);
std::shared_ptr<ZR::Singing::MetadataReply> MakeAdditionReply(const FragmentFeature& fragment);
std::shared_ptr<ZR::Singing::WaveReply> MakeWaveReply(const FragmentFeature& fragment);
std::shared_ptr<ZR::Singing::WaveReply> MakeWaveReply(const QByteArray& bytes);
// Sets all three replies on the fragment (none delivered).
void FillReplies(FragmentFeature& fragment);

}  // namespace vynoa::test
