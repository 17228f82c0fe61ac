/*
 * Builds one-phone pause syllables and answers start and silence from the first entry of a list;
 * the isEmpty tests come first because QList::first() needs a non-empty list.
 */
#include "ai/data/SyllableFeature.h"

namespace vynoa {

std::shared_ptr<SyllableFeature> SyllableFeature::CreatePause(int phone_id, int frame) {
    auto syllable = Create();
    syllable->phoneIds.append(phone_id);
    syllable->notes.append(std::make_shared<NoteFeature>(NoteFeature{frame, 0}));
    return syllable;
}

double SyllableFeature::GetStartTime() const {
    return notes.isEmpty() ? 0.0 : notes.first()->GetStartTime();
}

bool SyllableFeature::IsSilence() const {
    return !phoneIds.isEmpty() && (phoneIds.first() == kSilencePhone || phoneIds.first() == kShortPausePhone);
}

}  // namespace vynoa
