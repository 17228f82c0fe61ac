#pragma once
// What the fake synthesis service reads from a request's score: the
// syllables on the fragment's frame grid, and what it predicts from them.
// Frames are 5 ms. Note starts arrive counted from the pattern start; the
// fake counts from the first note of the fragment (its leading silence).

#include <string>
#include <vector>

#include "fastspeech_singing.pb.h"

namespace vynoa::fake {

struct FakeSyllable {
    bool sung = false;
    std::vector<int> phone_ids;  // 1 when not sung, 3 when sung
    std::vector<double> note_frames;  // fragment-relative
    std::vector<int> note_pitches;
    double start = 0.0;  // first note's frame
    double next = 0.0;   // the next syllable's start (the frame count for the last)
};

class FakeSynthesisScore {
public:
    // Empty `error` when the score is one fragment of well-formed syllables.
    static FakeSynthesisScore Parse(const ZR::Singing::ScoreTemplate& score, std::string* error);

    const std::vector<FakeSyllable>& Syllables() const { return syllables_; }
    // The fragment's frames: its last syllable's start plus 0.3 s, plus one.
    int FragmentFrames() const { return fragment_frames_; }
    // What the client sends as frameCount and per-frame list length.
    int SentFrames() const { return fragment_frames_ + 3; }
    // Sum over the syllables of their phone counts.
    int PhoneCount() const;
    // The start of the first note, as sent.
    float FirstNoteSent() const { return first_note_sent_; }

    // Predicted phones: silence at its note; sung: initial 10 frames before
    // the note, first vowel at it, second half-way to the next syllable.
    void FillPhones(ZR::Singing::MetadataReply* reply) const;
    // 440·2^((p-69)/12) of the note sounding at each frame, 0 in silences;
    // SentFrames() values.
    std::vector<float> F0s() const;
    // 0.6 on sung frames with short linear ramps, 0 elsewhere.
    std::vector<float> Pows() const;
    // Frame of each sung syllable's first phone (its initial).
    std::vector<double> SungOnsets() const;

    // Checks a parameter list against the score (frame count, list lengths,
    // phones): empty when it matches.
    std::string CheckPhones(const google::protobuf::RepeatedPtrField<ZR::Singing::Phone>& phones) const;
    std::string CheckList(const char* name, int size, int frame_count) const;

private:
    std::vector<FakeSyllable> syllables_;
    int fragment_frames_ = 0;
    float first_note_sent_ = 0.0f;
};

// A 16-bit mono 44.1 kHz WAV of `frames` 5 ms frames: eight harmonics with
// continuous phase following `f0` per frame (silent where 0), scaled by
// `power`, plus a 30 ms noise burst at each onset frame; the noise is
// seeded with `seed`.
std::string RenderFakeWave(int frames, const std::vector<float>& f0, const std::vector<float>& power,
                           const std::vector<double>& onsets, unsigned long long seed);

}  // namespace vynoa::fake
