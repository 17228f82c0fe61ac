#pragma once
// One note or one rest of a quantified score: durations in seconds.

#include <QString>
#include <QtGlobal>

#include <memory>

namespace vynoa {

class Note;

// A plain value built on the rendering thread and read-only afterwards.
// A rest is a note whose lyric and pronunciation are both empty.
struct QuantifiedNote {
    static constexpr int kMaxKey = 95;

    // The key is limited to kMaxKey (no lower limit); no source note, no
    // consonant and no breath.
    QuantifiedNote(int key, double duration, QString lyric, QString pronunciation);

    bool IsRest() const { return lyric_.isEmpty() && pronunciation_.isEmpty(); }
    // The lyric or the pronunciation is "-" or begins with "-".
    bool IsContinuation() const;

    int key_ = 0;                  // min(key, 95); 0 for a rest
    double duration_ = 0.0;        // seconds this note occupies in the score
    QString lyric_;                // empty for a rest
    QString pronunciation_;        // empty for a rest
    qint64 note_ = 0;              // Note::GetIdentity of the live source note; 0 for a rest (a key only)
    double consonant_len_ = 0.0;   // seconds before the note taken by its consonant
    double breath_len_ = 0.0;      // seconds of breath before the note
};

// A quantified note from a model note's key, lyric and pronunciation.
// `note_id` is the identity of the live note (the copy may be a snapshot).
std::shared_ptr<QuantifiedNote> MakeQuantifiedNote(const Note& note, qint64 note_id, double duration,
                                                   double consonant_len, double breath_len);
// A rest of the given duration: key 0, empty lyric and pronunciation.
std::shared_ptr<QuantifiedNote> MakeRestNote(double duration);

}  // namespace vynoa
