#pragma once
// One mouse drag of the piano roll's notes, run by the piano roll's
// GestureHost: the body move of the selected notes (NoteMover), an edge
// drag or a consonant or breath handle drag of the grabbed note
// (NoteResizer), written into the note items' edit copies as the pointer
// moves. Its step takes every copy that differs (a body move takes the
// pattern's curves along, PianoState::AddNoteItemEdits); restored, the
// copies go and the notes show their stored values again (ItemDrag). A
// note whose item went meanwhile is not moved. UI thread only.

#include <QPointF>

#include <memory>

#include "view/undo/ItemDrag.h"
#include "view/piano/NoteMover.h"
#include "view/piano/NoteResizer.h"
#include "view/piano/SingNoteItem.h"

namespace vynoa {

class Note;
class PianoState;

class NoteDrag : public ItemDrag<Note, SingNoteItem, &SingNoteItem::GetNote> {
public:
    // `mode` is a SingNoteItem::NoteDragMode past Armed; `press` the scene
    // point of the press on `grabbed`'s item.
    NoteDrag(PianoState* state, std::shared_ptr<Note> grabbed, int mode, const QPointF& press);

    // "音符位置、长度改变", or for the handles "修改辅音长度" and "修改呼吸".
    QString StepName() const override;
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers) override;
    void AddCommands(QUndoCommand* parent) override;

private:
    SingNoteItem* FindItem(const std::shared_ptr<Note>& note) const override;
    void Repaint() override;

    PianoState* state;
    QPointF press;
    NoteMover mover;
    NoteResizer resizer;
};

}  // namespace vynoa
