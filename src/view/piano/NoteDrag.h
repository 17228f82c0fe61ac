#pragma once
// One mouse drag of the piano roll's notes, run by the piano roll's
// GestureHost: the body move of the selected notes (NoteMover), an edge
// drag or a consonant or breath handle drag of the grabbed note
// (NoteResizer), written into the note items' edit copies as the pointer
// moves. Its step takes every copy that differs (a body move takes the
// pattern's curves along, PianoState::AddNoteItemEdits); restored, the
// copies go and the notes show their stored values again.
//
// It keeps notes, not items: an item may go while the drag runs (its
// pattern closed, an undo), and the drag then finds nothing to move. UI
// thread only.

#include <QList>
#include <QPointF>

#include <memory>

#include "view/piano/NoteMover.h"
#include "view/piano/NoteResizer.h"
#include "view/undo/EditGesture.h"

namespace vynoa {

class Note;
class PianoState;
class SingNoteItem;

class NoteDrag : public EditGesture {
public:
    // `mode` is a SingNoteItem::NoteDragMode past Armed; `press` the scene
    // point of the press on `grabbed`'s item.
    NoteDrag(PianoState* state, std::shared_ptr<Note> grabbed, int mode, const QPointF& press);

    // "音符位置、长度改变", or for the handles "修改辅音长度" and "修改呼吸".
    QString StepName() const override;
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers) override;
    void AddCommands(QUndoCommand* parent) override;
    void Restore() override;

private:
    PianoState* state;
    std::shared_ptr<Note> grabbed;
    int mode;
    QPointF press;
    // The notes whose copies the drag may write: the selection at its
    // start and the grabbed one.
    QList<std::shared_ptr<Note>> touched;
    NoteMover mover;
    NoteResizer resizer;
};

}  // namespace vynoa
