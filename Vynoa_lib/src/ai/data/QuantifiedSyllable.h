#pragma once
// A head note with the continuation notes sung on its syllable, or one rest.

#include "ai/data/QuantifiedNote.h"

#include <QList>

#include <memory>

namespace vynoa {

// Built on the rendering thread and read-only once its score is complete;
// fragments share syllables with their score by pointer.
struct QuantifiedSyllable {
    // Sum of the notes' durations, seconds.
    double GetDuration() const;
    // The first note is a rest (false for an empty syllable).
    bool IsRest() const;
    // Consonant and breath of the first note (0 for an empty syllable).
    double GetConsonantLen() const;
    double GetBreathLen() const;

    QList<std::shared_ptr<QuantifiedNote>> notes_;
};

}  // namespace vynoa
