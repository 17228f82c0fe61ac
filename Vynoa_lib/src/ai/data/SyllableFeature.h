#pragma once
// One syllable of a fragment feature: its notes on the frame grid and its
// phone ids.

#include "ai/data/NoteFeature.h"

#include <QList>
#include <QtGlobal>

#include <memory>

namespace vynoa {

// Built on the rendering thread and read-only afterwards (any thread may read).
struct SyllableFeature {
    static constexpr int kSilencePhone = 3;     // "-sil-"
    static constexpr int kShortPausePhone = 4;  // "-sp-", used for breaths

    static std::shared_ptr<SyllableFeature> Create() { return std::make_shared<SyllableFeature>(); }
    // A syllable of one phone (silence or short pause) with one note at `frame`, pitch 0.
    static std::shared_ptr<SyllableFeature> CreatePause(int phone_id, int frame);

    // Start of its first note, seconds; 0 without notes.
    double GetStartTime() const;
    // Its first phone id is 3 or 4.
    bool IsSilence() const;

    QList<std::shared_ptr<NoteFeature>> notes;
    QList<int> phoneIds;         // three when sung; one (3 or 4) otherwise
    int consonant_duration = 0;  // frames; 0 for silence, short-pause and rest syllables
    qint64 note_ = 0;            // Note::GetIdentity of the head note; 0 when none (a key only)
};

}  // namespace vynoa
