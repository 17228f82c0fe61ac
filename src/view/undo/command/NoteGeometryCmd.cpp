/*
 * Moves, resizes or re-pitches one note between two stored geometries. The base first re-opens the
 * pattern; a missing pattern or note ends the step there.
 */
#include "view/undo/command/NoteGeometryCmd.h"

#include "view/undo/NoteItemsView.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {


NoteGeometryCmd::NoteGeometryCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent)
    : PianoUndoCmd(view, parent), note(std::move(note)) {}

void NoteGeometryCmd::SetNewGeometry(int start, int width, int key) {
    new_start = start;
    new_width = width;
    new_key = key;
}

void NoteGeometryCmd::SetOldGeometry(int start, int width, int key) {
    old_start = start;
    old_width = width;
    old_key = key;
}

void NoteGeometryCmd::redo() {
    BaseRedo();
    if (!pattern || !note) {
        return;
    }
    // The pattern is lengthened before the note is written: start 480 and width 240 need 720
    // ticks, so a 600-tick pattern grows to 720 and undo returns it to 600.
    GrowPatternTo(new_start + new_width);
    Apply(new_start, new_width, new_key);
}

void NoteGeometryCmd::undo() {
    BaseUndo();
    if (!pattern || !note) {
        return;
    }
    ShrinkBack();
    Apply(old_start, old_width, old_key);
}

void NoteGeometryCmd::Apply(int start, int width, int key) {
    note->SetStart(start);
    note->SetWidth(width);
    note->SetKey(key);
    view->UpdateNoteItem(note);
    Refresh();
}

}  // namespace vynoa
