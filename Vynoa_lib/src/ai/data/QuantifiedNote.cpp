/*
 * Builds the notes and rests of a quantified score as shared values. Both factories use the one
 * constructor, which limits the key; MakeQuantifiedNote then adds the source identity and the
 * consonant and breath lengths, which stay 0 for a rest.
 */
#include "ai/data/QuantifiedNote.h"

#include "works/bean/note/Note.h"

#include <algorithm>

namespace vynoa {

QuantifiedNote::QuantifiedNote(int key, double duration, QString lyric, QString pronunciation)
    : key_(std::min(key, kMaxKey)),
      duration_(duration),
      lyric_(std::move(lyric)),
      pronunciation_(std::move(pronunciation)) {}

bool QuantifiedNote::IsContinuation() const {
    // An empty text does not start with a dash, so a rest is no continuation.
    return lyric_.startsWith(QLatin1Char('-')) || pronunciation_.startsWith(QLatin1Char('-'));
}

std::shared_ptr<QuantifiedNote> MakeQuantifiedNote(const Note& note, qint64 note_id, double duration,
                                                   double consonant_len, double breath_len) {
    auto result = std::make_shared<QuantifiedNote>(note.GetKey(), duration, note.GetLyric(), note.GetPronouncing());
    result->note_ = note_id;
    result->consonant_len_ = consonant_len;
    result->breath_len_ = breath_len;
    return result;
}

std::shared_ptr<QuantifiedNote> MakeRestNote(double duration) {
    // The two empty texts make it a rest for IsRest, not the key 0.
    return std::make_shared<QuantifiedNote>(0, duration, QString(), QString());
}

}  // namespace vynoa
