#pragma once
// What a note command needs of the piano roll: the pattern its notes are in
// is open, and the items of those notes are added, removed or refreshed.
// PianoState implements it; the note commands see nothing else of the view.

#include <memory>

namespace vynoa {

class Note;
class SingPattern;
class SingTrack;

class NoteItemsView {
public:
    virtual ~NoteItemsView() = default;

    // The track and pattern open now (the commands remember them when made).
    virtual std::shared_ptr<SingTrack> OpenTrack() const = 0;
    virtual std::shared_ptr<SingPattern> OpenPattern() const = 0;
    // Opens that pattern, rebuilding the items; nothing when it is open.
    virtual void ShowPattern(std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern) = 0;
    virtual void AddNoteItem(std::shared_ptr<Note> note, bool select) = 0;
    virtual void RemoveNoteItem(const std::shared_ptr<Note>& note) = 0;
    virtual void UpdateNoteItem(const std::shared_ptr<Note>& note) = 0;
    // The notes' look may have changed as a whole (order, statuses).
    virtual void RepaintNotes() = 0;
};

}  // namespace vynoa
