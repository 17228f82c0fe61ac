#pragma once
// The edge and handle drags of one note of the piano roll, on its item's
// edit copy: the start edge (the end stays), the end edge, and the
// consonant and breath lengths set by their handles. Each drag leaves only
// the dragged note selected. Refused positions keep the last accepted edit.
// UI thread.

class QGraphicsSceneMouseEvent;

namespace vynoa {

class PianoState;
class SingNoteItem;

class NoteResizer {
public:
    // The shortest note an edge drag leaves is one tick longer.
    static constexpr int kMaxRefusedWidth = 14;

    explicit NoteResizer(PianoState* state) : state(state) {}

    void DragStart(QGraphicsSceneMouseEvent* event, SingNoteItem* item);
    void DragEnd(QGraphicsSceneMouseEvent* event, SingNoteItem* item);
    // Length from the pointer to the note start, unsnapped, at most the
    // tick 1.0 s after the song start; 1 when the pointer is right of it.
    void DragConsonant(QGraphicsSceneMouseEvent* event, SingNoteItem* item);
    // As the consonant, capped at the tick 0.8 s after the song start.
    void DragBreath(QGraphicsSceneMouseEvent* event, SingNoteItem* item);

private:
    void SelectOnly(SingNoteItem* item) const;
    // The length left of the note start for a handle drag.
    int HandleLength(QGraphicsSceneMouseEvent* event, SingNoteItem* item, double cap_seconds) const;

    PianoState* state;
};

}  // namespace vynoa
