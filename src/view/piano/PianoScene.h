#pragma once
// The scene of the piano roll: key rows and the notes of the other singing
// patterns behind the note items; in front of them, the keys outside the
// supported range and what lies outside the open pattern shaded. 128 key
// rows high.
//
// Mouse input goes to the note items, or draws a new note with the pen (a
// press on empty space inside the open pattern; the drag widens it; the
// release pushes one "添加音符" step). In pitch mode the pitch line editor
// paints over the notes and takes the presses inside the open pattern (and
// those on the anchor tool's anchors and panel buttons anywhere),
// except those at a consonant line in phoneme mode, which drag the
// consonant; every release in pitch mode, and during a stroke, reaches it.
// Presses and double-clicks are taken only while no rendering pass reads the
// model and a pattern is open. UI thread only.

#include <memory>

#include "view/common/timeline/VNGraphicsScene.h"

class QGraphicsSceneMouseEvent;

namespace vynoa {

class Note;
class PianoScaleYAxis;
class PianoState;
class PitchLineEditor;
class SingNoteItem;

class PianoScene : public VNGraphicsScene {
    Q_OBJECT
public:
    PianoScene(PianoState* state, QObject* parent);
    ~PianoScene() override;

    double SceneHeight() override;
    PianoState* GetState() const { return state; }
    PitchLineEditor* GetPitchLineEditor() const { return pitch_line; }

    // A pattern is open and the unsnapped tick at scene x lies within it,
    // both ends included.
    bool IsInPattern(QPointF pos) const;
    // Phoneme mode, and the topmost item under the event is a note item
    // whose consonant stretch starts less than 4 pixels from the event (a
    // note without one: its own start).
    bool IsNearConsonantLine(QGraphicsSceneMouseEvent* event) const;
    // The note being drawn with the pen, null otherwise.
    SingNoteItem* DrawingItem() const { return new_note_item; }
    // Drops a note being drawn (its pattern is going away).
    void CancelPenNote();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void DrawOtherPatterns(QPainter* painter, const QRectF& rect) const;
    bool IsPenTool() const;
    bool MayEdit() const;
    // Pattern tick of the grid line at or left of scene x, never before the
    // pattern's start.
    int SnappedPatternTick(double scene_x) const;
    void StartPenNote(QPointF pos);
    void DropPenItem();

    PianoState* state;
    PianoScaleYAxis* y_axis;
    PitchLineEditor* pitch_line;
    bool drawing = false;
    SingNoteItem* new_note_item = nullptr;
    std::shared_ptr<Note> new_note;
    // In pitch mode the current press went to the note items.
    bool pass_through = false;
};

}  // namespace vynoa
