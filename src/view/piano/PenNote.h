#pragma once
// The pen's new note, run by the piano roll's GestureHost: the press on
// empty space inside the open pattern shows a note "啦" ("la") one grid step
// long at the grid line left of the pointer (never before the pattern) in
// the key row under it, selected, on an item of its own outside the
// pattern; the drag widens it to the grid line under the pointer (at least
// one grid step). Its step "添加音符" adds the note; after it the play
// position moves to the note's start. Restored (refused, aborted), the
// item goes and the pattern is as before. UI thread only.

#include <QPointF>

#include <memory>

#include "view/undo/EditGesture.h"

namespace vynoa {

class Note;
class PianoState;
class SingNoteItem;

class PenNote : public EditGesture {
public:
    // The press at scene position `pos`; the state's scene shows the item.
    PenNote(PianoState* state, const QPointF& pos);
    ~PenNote() override;

    // The drawn note's item while it is shown.
    SingNoteItem* Item() const { return item; }

    QString StepName() const override { return QStringLiteral("添加音符"); }
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers) override;
    void AddCommands(QUndoCommand* parent) override;
    void Restore() override { DropItem(); }
    void AfterCommit() override;

private:
    // Pattern tick of the grid line at or left of scene x, never before the
    // pattern's start.
    int SnappedPatternTick(double scene_x) const;
    void DropItem();

    PianoState* state;
    std::shared_ptr<Note> note;
    SingNoteItem* item = nullptr;
    int song_start = 0;
};

}  // namespace vynoa
