#pragma once
// The edge and handle drags of one note of the piano roll, on its item's
// edit copy: the start edge (the end stays), the end edge, and the
// consonant and breath lengths set by their handles. Each drag leaves only
// the dragged note selected. Refused positions keep the last accepted edit.
// UI thread.

#include <QPointF>

namespace vynoa {

class PianoState;
class SingNoteItem;

class NoteResizer {
public:
    // The shortest note an edge drag leaves is one tick longer.
    static constexpr int kMaxRefusedWidth = 14;

    explicit NoteResizer(PianoState* state) : state(state) {}

    // The pointer at scene position `pos`.
    void DragStart(const QPointF& pos, SingNoteItem* item);
    void DragEnd(const QPointF& pos, SingNoteItem* item);
    // Length from the pointer to the note start, unsnapped, at most the
    // tick 1.0 s after the song start; 1 when the pointer is right of it.
    void DragConsonant(const QPointF& pos, SingNoteItem* item);
    // As the consonant, capped at the tick 0.8 s after the song start.
    void DragBreath(const QPointF& pos, SingNoteItem* item);

private:
    void SelectOnly(SingNoteItem* item) const;
    // The length left of the note start for a handle drag.
    int HandleLength(const QPointF& pos, SingNoteItem* item, double cap_seconds) const;

    PianoState* state;
};

}  // namespace vynoa
