#pragma once
// Moves the selected notes of the piano roll in time and pitch, on the edit
// copies of their items: the mouse drag of a note body, and the keyboard and
// menu moves. Every move is computed from the notes' stored values, so each
// call replaces the previous one's result; the caller commits. UI thread.

#include <QPointF>

namespace vynoa {

class PianoState;
class SingNoteItem;

class NoteMover {
public:
    explicit NoteMover(PianoState* state) : state(state) {}

    // The body drag of `item` pressed at `press` and now at `pos` (scene
    // coordinates): the time since the press, snapped so that the dragged
    // note lands on the grid, and the key row under the pointer.
    void Drag(const QPointF& pos, const QPointF& press, SingNoteItem* item);
    // Moves every selected note by `ticks` and `keys`. With `snap` the
    // smallest snapped delta of the group wins, so that no note starts
    // before the pattern; the key delta shrinks until every note stays in
    // 0..127. The key of `lead` (or of the first note) is previewed.
    void MoveBy(int ticks, int keys, bool snap, SingNoteItem* lead);
    // The delta that puts `item`'s start on the grid line at or before
    // start + `ticks`, never before the pattern start.
    int SnapDelta(SingNoteItem* item, int ticks) const;

private:
    PianoState* state;
};

}  // namespace vynoa
