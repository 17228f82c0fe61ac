/*
 * Sums the notes' durations afresh on each call, so a change to a shared note shows at once, and
 * takes every other answer from the head note alone.
 */
#include "ai/data/QuantifiedSyllable.h"

namespace vynoa {

double QuantifiedSyllable::GetDuration() const {
    double sum = 0.0;
    for (const auto& note : notes_) {
        sum += note->duration_;
    }
    return sum;
}

bool QuantifiedSyllable::IsRest() const {
    return !notes_.isEmpty() && notes_.first()->IsRest();
}

double QuantifiedSyllable::GetConsonantLen() const {
    return notes_.isEmpty() ? 0.0 : notes_.first()->consonant_len_;
}

double QuantifiedSyllable::GetBreathLen() const {
    return notes_.isEmpty() ? 0.0 : notes_.first()->breath_len_;
}

}  // namespace vynoa
