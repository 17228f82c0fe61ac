/*
 * Routes each pointer move by the mode the drag was made with: the body mode goes to the mover,
 * the edge and handle modes to the resizer. Both work on the state's note items, and AddCommands
 * later has the state turn their edits into commands.
 */
#include "view/piano/NoteDrag.h"

#include <utility>

#include "view/piano/PianoState.h"
#include "view/piano/SingNoteItem.h"

namespace vynoa {

NoteDrag::NoteDrag(PianoState* state, std::shared_ptr<Note> grabbed, int mode, const QPointF& press)
    : ItemDrag(state->SelectedNoteItems(), std::move(grabbed), mode),
      state(state),
      press(press),
      mover(state),
      resizer(state) {}

QString NoteDrag::StepName() const {
    switch (mode) {
        case SingNoteItem::Consonant:
            return QStringLiteral("修改辅音长度");
        case SingNoteItem::Breath:
            return QStringLiteral("修改呼吸");
        default:
            return QStringLiteral("音符位置、长度改变");
    }
}

void NoteDrag::MoveTo(const QPointF& pos, Qt::KeyboardModifiers) {
    // Looked up by note at each move, since the item may have gone since the press; a null result
    // leaves the move without effect.
    SingNoteItem* item = state->NoteItem(grabbed);
    if (!item) {
        return;
    }
    switch (mode) {
        case SingNoteItem::ResizeStart:
            resizer.DragStart(pos, item);
            break;
        case SingNoteItem::ResizeEnd:
            resizer.DragEnd(pos, item);
            break;
        case SingNoteItem::Consonant:
            resizer.DragConsonant(pos, item);
            break;
        case SingNoteItem::Breath:
            resizer.DragBreath(pos, item);
            break;
        case SingNoteItem::Move:
            // The press point goes along because the horizontal shift is measured from it.
            mover.Drag(pos, press, item);
            break;
        default:
            break;
    }
}

void NoteDrag::AddCommands(QUndoCommand* parent) {
    state->AddNoteItemEdits(mode == SingNoteItem::Move, true, parent);
}

SingNoteItem* NoteDrag::FindItem(const std::shared_ptr<Note>& note) const {
    return state->NoteItem(note);
}

void NoteDrag::Repaint() {
    state->RepaintNotes();
}

}  // namespace vynoa
