#pragma once
// The keyboard column left of the piano roll: one key per pitch row (128
// rows, aligned with the note grid), the row under the mouse marked in the
// open track's colour, the rows outside pitches 24 to 95 dimmed. Keys are
// labelled by note name ("C4") or by scale degree (1 to 7) of the key in
// force at the play position; a right click offers the choice
// (MenuSetRoll, remembered in the settings).
//
// A press plays the key under the mouse; moving with a button held plays
// each newly entered key once. Wheel turns go on to the pitch axis: a plain
// vertical turn scrolls the piano view, Ctrl+Shift zooms it about the
// pointer.
//
// The piano view makes it its child, keeps it beside the rows as they
// scroll and tells it the hovered key (SetHoverKey; its own moves it
// reports through PointerMoved first). UI thread only.

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "works/bean/note/Note.h"

namespace vynoa {

class PianoScaleYAxis;
class PianoState;

class PianoRollWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 83;
    static constexpr int kWhiteKeyWidth = 82;
    static constexpr int kBlackKeyWidth = 50;
    static constexpr int kWhiteKeys = 76;
    static constexpr int kPitches = kPitchCount;
    // Rows from kHighestLight + 1 up and below kLowestLight are dimmed.
    static constexpr int kLowestLight = 24;
    static constexpr int kHighestLight = 95;
    static constexpr int kNoKey = -1;
    // The hover colour with no open track.
    static const QColor kDefaultHoverColor;

    PianoRollWidget(PianoState* state, QWidget* parent = nullptr);

    void SetHoverKey(int pitch);
    int HoverKey() const { return hover_key; }
    bool IsShowNames() const { return show_names; }

    QSize sizeHint() const override;
    QColor HoverColor() const;

    // The key rectangles in the widget's coordinates at the current zoom:
    // white key `index` (0 .. 75 from the bottom) and the black key of
    // `pitch` (its row).
    QRectF WhiteKeyRect(int index) const;
    QRectF BlackKeyRect(int pitch) const;

    // "C4" for 60, "C-1" for 0.
    static QString PitchName(int pitch);
    // The pitch white key `index` stands for.
    static int WhitePitch(int index);
    static bool IsBlackKey(int pitch);
    // The root of a key name ("E♭大调" -> 3), -1 when it is not one.
    static int KeyRootIndex(const QString& key_name);
    // 1 .. 7 for a tone of the major or minor scale of `root` named by
    // `key_name` ("…大调" major, anything else minor), -1 otherwise; -1 too
    // for a root outside 0 .. 11 or a name too short to tell the mode.
    static int ScaleDegree(int pitch, int root, const QString& key_name);

signals:
    // The pointer moved over the keyboard (or pressed it) at `global`:
    // the view answers with the hovered key.
    void PointerMoved(QPointF global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    PianoScaleYAxis* Axis() const;
    double KeyHeight() const;
    void SetShowNames(bool on);

    QPointer<PianoState> state;
    int hover_key = 0;
    bool show_names = true;
    bool pressed = false;
};

}  // namespace vynoa
