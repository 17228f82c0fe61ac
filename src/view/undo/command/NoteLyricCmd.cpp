/*
 * Swaps a note's lyric and pronunciation between two stored pairs. Each step first re-opens the
 * note's pattern through the base, even when the note is null, then writes both texts and updates
 * the note's item.
 */
#include "view/undo/command/NoteLyricCmd.h"

#include "view/undo/NoteItemsView.h"
#include "works/bean/note/Note.h"

namespace vynoa {


NoteLyricCmd::NoteLyricCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent)
    : PianoUndoCmd(view, parent), note(std::move(note)) {}

void NoteLyricCmd::SetNewLyric(const QString& lyric, const QString& pronunciation) {
    new_lyric = lyric;
    new_pronunciation = pronunciation;
}

void NoteLyricCmd::SetOldLyric(const QString& lyric, const QString& pronunciation) {
    old_lyric = lyric;
    old_pronunciation = pronunciation;
}

void NoteLyricCmd::redo() {
    BaseRedo();
    Apply(new_lyric, new_pronunciation);
}

void NoteLyricCmd::undo() {
    BaseUndo();
    Apply(old_lyric, old_pronunciation);
}

void NoteLyricCmd::Apply(const QString& lyric, const QString& pronunciation) {
    if (!note) {
        return;
    }
    // Both texts are set before the item is updated, so the view meets a matching pair.
    note->SetLyric(lyric);
    note->SetPronouncing(pronunciation);
    view->UpdateNoteItem(note);
}

}  // namespace vynoa
