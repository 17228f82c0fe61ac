#pragma once
// A lane of song marks (tempo, time signature or key): one segment per
// mark, from the mark to the next one or to the end of the song, labelled
// with its value. It hit-tests the pointer, drags marks (the first one
// never moves; a mark never lands on another or before the first), adds a
// mark at the play position, edits a value through its lane's editor and
// deletes a mark through a menu, each change one undo step.
//
// A press on a mark (its segment or its value text, either button) is a
// gesture run by the track view's GestureHost (the press's own hit is
// taken, so a press whose release never came leaves nothing behind: the
// next press starts clean). A left drag of a segment shows its target and
// the drag bubble; its release makes one step that records the marks,
// moves the mark and records them again. The release of a click on the
// value text opens the lane's value editor, a right release the delete
// menu; those edits, and the adds, are steps of their own (EditMarks),
// made after the dialog or menu. Edits wait for the editing gate.
//
// By keys: the band (ControlAreaOp) walks the marks with Tab in the track
// view and opens the value editor of the one reached on Return; the lane's
// header button edits the mark at the play position, or adds one there.
//
// The lanes differ in their marks and texts only, given by the hooks
// below. A mark's key is its stored position: a tick in the tempo lane, a
// bar index in the others. Painting covers the exposed rectangle only: the
// marks are found by bisection over their keys, and the marks left out get
// empty hit rectangles. UI thread only.

#include <QPoint>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

#include "view/track/ControlOp.h"

class QUndoCommand;

namespace vynoa {

class Work;

class MarkLaneOp : public ControlOp {
    Q_OBJECT
public:
    // The lane's own texts.
    struct Texts {
        QString occupied;       // an add where a mark stands
        QString first_mark;     // the first mark cannot be moved or deleted
        QString delete_action;  // the delete menu's one entry
    };

    MarkLaneOp(TrackState* state, QObject* scene, Texts texts);
    ~MarkLaneOp() override;

    void Paint(QPainter* painter, const QRectF& exposed) override;
    void MousePress(QGraphicsSceneMouseEvent* event) override;
    void MouseMove(QGraphicsSceneMouseEvent* event) override;
    void MouseRelease(QGraphicsSceneMouseEvent* event) override;
    void MouseDoubleClick(QGraphicsSceneMouseEvent* event) override;

    // Adds a mark of the settings' value at the play position (snapped to
    // the grid in the tempo lane, its bar in the others); the lane's toast
    // when a mark stands there. Nothing while the editing gate is closed.
    // The new mark is scrolled wholly into sight.
    void AddAtPlayPosition();
    // The lane's button: where a mark stands at the play position (as an
    // add would put it), that mark's value editor; else an add there.
    void EditOrAddAtPlayPosition();
    // The value editor of the mark at `index` (the tempo dialog, the
    // lane's menu under the mark's value), the mark brought into view
    // first; nothing for an index without a mark.
    void EditMark(int index);

    // The marks of the open work in this lane.
    int MarkCountNow() const;
    // The mark the keyboard reached (Tab in the track view), -1 when none;
    // drawn framed while the view has the keyboard's focus.
    int FocusedMark() const { return focused_mark; }
    void SetFocusedMark(int index);
    // The scene rectangle of the mark at `index` and its value, as its
    // focus frame rounds it: from the mark to the end of its value's zone
    // (no further than its segment goes), the lane's height.
    QRectF MarkZone(int index) const;
    // The target key of the mark drag running in this lane, -1 when none
    // (or refused).
    int DragTarget() const;
    // A mark of this lane is being dragged.
    bool IsDraggingMark() const;

protected:
    // One step: the marks recorded, `change` (false: nothing changed, no
    // step), the marks recorded again; named after the lane's command.
    // False while the gate is closed or without a work.
    bool EditMarks(const std::function<bool(Work& work)>& change);
    // Removes the mark at `index` through the delete menu.
    void ShowDeleteMenu(int index);

    virtual int MarkCount(const Work& work) const = 0;
    virtual int MarkKey(const Work& work, int index) const = 0;
    virtual QString MarkLabel(const Work& work, int index) const = 0;
    // The tick where a key stands (by default a bar's start).
    virtual int KeyToTick(const Work& work, int key) const;
    // The key at a tick, unsnapped, for the marks a paint covers (by
    // default its bar).
    virtual int KeyAtTick(const Work& work, int tick) const;
    // The key a drag or an add puts a mark at for a tick (by default its
    // bar).
    virtual int SnapKey(const Work& work, int tick) const;
    // The last key a mark may stand at: a drag goes no further (by default
    // WorkLimits::kMaxBar).
    virtual int LastKey() const;
    // Stores `key` in the mark at `index` and re-sorts the list.
    virtual void MoveMark(Work& work, int index, int key) const = 0;
    // Adds a mark of the settings' value; false when one stands there.
    virtual bool AddMark(Work& work, int key) const = 0;
    virtual bool RemoveMark(Work& work, int index) const = 0;
    // The lane's value editor for the mark at `index`; a menu opens at
    // `at` (global).
    virtual void OpenValueEditor(int index, const QPoint& at) = 0;
    // Creates the lane's command under `parent` and returns its snapshot.
    virtual std::function<void(bool before_edit)> NewCommand(QUndoCommand* parent) const = 0;

private:
    // A press on a mark of this lane (see MarkLaneOp.cpp).
    class MarkPress;

    // The lane's press running in the host, null when none.
    MarkPress* Press() const;
    // Where a drag of the mark at `index` (whose key's tick is `press_tick`)
    // from scene x `press_x` to scene x `x` puts it; -1 where it may not go
    // (another mark's key, not after the first, or past LastKey).
    int TargetAt(const Work& work, int index, int press_tick, double press_x, double x) const;
    // The cursor back and the band repainted once a press has ended.
    void PressEnded();
    // Index of the last mark whose key is at most `key`, -1 when none.
    int LastAtOrBefore(const Work& work, int key) const;
    void PaintPreview(QPainter* painter, const Work& work);
    // The keyboard's focus frame round `zone`.
    void PaintFocusFrame(QPainter* painter, const QRectF& zone) const;
    // The widths of a mark's segment and of the zone its focus frame
    // rounds, for a mark at scene x `x0` whose segment would end at `end_x`
    // (the next mark, or the song's end) and whose value is `advance` px
    // wide: the last mark's segment reaches at least as far as its value's
    // room (past the song's end if need be), and the frame rounds the mark
    // and its value as far as the segment goes.
    static std::pair<double, double> Widths(double x0, double end_x, int advance, bool last);
    bool InLane(double y) const { return lane_top < y && y < lane_bottom; }

    const Texts texts;
    // The mark whose delete menu is open (drawn highlighted), -1 when none.
    int menu_index = -1;
    // The mark the keyboard reached, -1 when none.
    int focused_mark = -1;
};

}  // namespace vynoa
