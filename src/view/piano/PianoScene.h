#pragma once
// The scene of the piano roll: key rows and the notes of the other singing
// patterns behind the note items; in front of them, the keys outside the
// supported range and what lies outside the open pattern shaded. 128 key
// rows high.
//
// Mouse input goes to the note items, or draws a new note with the pen (a
// press on empty space inside the open pattern begins a PenNote through the
// state's gesture host; the drag widens it; the release makes one
// "添加音符" step). A press first aborts a gesture whose release never came. In pitch mode the pitch line editor
// paints over the notes and takes the presses inside the open pattern (and
// those on the anchor tool's anchors and panel buttons anywhere),
// except those at a consonant line in phoneme mode, which drag the
// consonant; every release in pitch mode, and during a stroke, reaches it.
// Presses and double-clicks are taken only while the gesture host takes a
// gesture (no rendering pass reads the model) and a pattern is open. UI
// thread only.

#include "view/common/timeline/VNGraphicsScene.h"

class QGraphicsSceneMouseEvent;

namespace vynoa {

class PenNote;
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
    SingNoteItem* DrawingItem() const;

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
    // The pen's note running in the gesture host, null otherwise.
    PenNote* DrawingPen() const;

    PianoState* state;
    PianoScaleYAxis* y_axis;
    PitchLineEditor* pitch_line;
    // In pitch mode the current press went to the note items.
    bool pass_through = false;
};

}  // namespace vynoa
