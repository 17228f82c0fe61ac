#pragma once
// The graphics item of one note of the open singing pattern: a bar in the
// track's colour with its lyric, the consonant and breath stretches left of
// its start, and the warning of a refused note while hovered. During a
// gesture the item keeps an edit copy of the note's values and draws from
// it; CommitTempEdit turns the copy into note commands. Created and deleted
// only by PianoState.
//
// It stands on its key's row among the scene's fixed rows (PianoScaleYAxis):
// a change of the key height neither moves it nor changes its bounds. Its
// marks, lines and texts keep their pixel sizes at every key height (the
// rectangles below follow the current one; the bounds hold them at the
// least).

#include <QGraphicsItem>
#include <QString>

#include <memory>

#include "view/common/timeline/DragGesture.h"

class QUndoCommand;

namespace vynoa {

class Note;
class PianoState;
class TextEditItem;

class SingNoteItem : public QGraphicsItem, private DragGesture::Target {
public:
    enum NoteDragMode { Idle = 0, Armed = 1, ResizeStart = 2, ResizeEnd = 3, Consonant = 4, Breath = 5, Move = 6 };

    SingNoteItem(PianoState* state, std::shared_ptr<Note> note, QGraphicsItem* parent);
    ~SingNoteItem() override;

    const std::shared_ptr<Note>& GetNote() const { return note; }
    PianoState* GetState() const { return state; }
    // The text items, made when first shown (null before).
    TextEditItem* LyricText() const { return lyric_text; }
    TextEditItem* PronunciationText() const { return pronunciation_text; }
    const QString& Warning() const { return warning; }

    // ---- Gesture ----
    // Idle, Armed by a left press, or the mode of the drag (a NoteDrag)
    // the piano roll's gesture host runs for this item.
    int DragMode() const;

    // Displayed values: the edit copy while editing, else the note's.
    int Start() const;
    int Width() const;
    int End() const { return Start() + Width(); }
    int Key() const;
    QString Lyric() const;
    QString Pronunciation() const;
    int ConsonantLen() const;
    int SpLen() const;

    // ---- Edit copy ----
    bool IsEditing() const { return editing; }
    void BeginTempEdit();
    // Adds the commands of what differs under `parent`; `set_text` names the
    // parent after the last kind of change. Leaves editing either way.
    void CommitTempEdit(bool set_text, QUndoCommand* parent);
    // Leaves editing without a change.
    void DropTempEdit();
    int EditStart() const { return edit_start; }
    void SetEditStart(int start) { edit_start = start < 0 ? 0 : start; }
    int EditWidth() const { return edit_width; }
    void SetEditWidth(int width) { edit_width = width; }
    int EditKey() const { return edit_key; }
    void SetEditKey(int key) { edit_key = key; }
    void SetEditLyric(const QString& lyric, const QString& pronunciation);
    void SetEditConsonantLen(int len) { edit_consonant_len = len; }
    void SetEditSpLen(int len) { edit_sp_len = len; }

    // ---- Placement ----
    void UpdateGeometry();
    void RefreshTexts();
    void SetPronunciationVisible(bool visible);

    // ---- Rectangles in item coordinates at the current key height (empty
    // when absent) ----
    QRectF BodyRect() const;
    QRectF ConsonantRect() const;
    QRectF ConsonantLineRect() const;
    QRectF ConsonantHandleRect() const;
    QRectF BreathRect() const;
    QRectF BreathHandleRect() const;
    QRectF BreathMarkRect() const;

    // The note's own rectangles and, while shown, its texts.
    QRectF boundingRect() const override;
    // The note's own rectangles: what the pointer hits and a rubber band
    // selects.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Left press: selects (Qt's rules), then the eraser deletes the
    // selection, the cut tool moves the play position, any other tool arms
    // the drag. Right press: selects this note alone unless it is selected.
    // (The scene passes no press while a rendering pass reads the model.)
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    // Classifies the armed press once; the classified drag begins through
    // the gesture host (a NoteDrag) and follows the pointer.
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    // Moves the play position (while stopped), finishes the drag (one
    // step), and for the right button opens the note menu. Nothing but
    // disarming while the host takes no gesture (a rendering pass).
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // Starts the lyric entry on this note, unless the transport plays.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    // A lost grab (the release will not come here) aborts the item's drag.
    bool sceneEvent(QEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // The note's rectangles with `py` scene units per screen pixel.
    struct Parts {
        QRectF body;
        QRectF consonant;
        QRectF consonant_line;
        QRectF consonant_handle;
        QRectF breath;
        QRectF breath_handle;
        QRectF breath_mark;
    };
    Parts PartsAt(double py) const;
    // Their union.
    QRectF NoteRect(double py) const;
    QRectF ComputeBounds() const;
    // Shows or hides a text, making it on its first showing.
    void ShowText(TextEditItem*& text, bool is_lyric, bool visible);
    double X(int ticks) const;
    // The scene height of a screen pixel at the current key height.
    double ScenePerPixel() const;
    bool IsFocus() const;
    // The breath mark, `tag` in screen pixels (the painter's units).
    void PaintBreathTag(QPainter* painter, const QRectF& tag) const;
    void RepaintViewport() const;
    void RepaintScene() const;
    // ---- The classification's target ----
    // The drag mode chosen by the press point (a breath or consonant handle
    // at once), or Armed while the pointer has not moved half the drag
    // distance.
    int ClassifyDrag(const QPointF& press_pos, bool past_distance) override;

    DragGesture gesture;
    // The press was a tool's (eraser, cut), done at the press.
    bool tool_press = false;
    bool editing = false;
    int edit_start = 0;
    int edit_width = 0;
    int edit_key = 0;
    QString edit_lyric;
    QString edit_pronunciation;
    int edit_consonant_len = 0;
    int edit_sp_len = 0;
    QString warning;
    QRectF bounds;
    PianoState* state;
    std::shared_ptr<Note> note;
    TextEditItem* lyric_text = nullptr;
    TextEditItem* pronunciation_text = nullptr;
};

}  // namespace vynoa
