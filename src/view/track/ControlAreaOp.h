#pragma once
// The song-lane band of the track scene: it lays out the tempo, time-
// signature and key lanes (stacked from the band's top margin, one lane
// height each, in that order, hidden lanes left out), paints the shown
// lanes while the band is open and hands them the scene's mouse events,
// except while playback runs. It follows the band's and the lanes'
// settings when the header column changes them, and answers the menu bar's
// lanes entry by clicking the header column's band button. It holds the
// keyboard's walk over the marks (Tab in the track view; Return edits the
// mark reached). Created by the track scene. UI thread only.

#include <array>

#include "view/track/ControlAreaHeight.h"
#include "view/track/ControlOp.h"

namespace vynoa {

class BeatAreaOp;
class MarkLaneOp;
class TempoAreaOp;
class ToneAreaOp;

class ControlAreaOp : public ControlOp {
    Q_OBJECT
public:
    ControlAreaOp(TrackState* state, QObject* scene);

    void Paint(QPainter* painter, const QRectF& exposed) override;
    void MousePress(QGraphicsSceneMouseEvent* event) override;
    void MouseMove(QGraphicsSceneMouseEvent* event) override;
    void MouseRelease(QGraphicsSceneMouseEvent* event) override;
    void MouseDoubleClick(QGraphicsSceneMouseEvent* event) override;

    // Reads the band's and the lanes' settings and gives the lanes their
    // ranges.
    void LayoutLanes();

    // The keyboard's walk over the marks of the shown lanes (none while the
    // band is closed): the lanes as they stand (tempo, time signature,
    // key), each lane's marks in order. Forward from no mark to the first,
    // past the last to none (false: the focus goes on beyond the view);
    // back from the first to none, the view itself (false from none).
    // True while the walk stays in the view.
    bool FocusNextMark(bool next);
    // The last mark (Backtab into the view); false when there is none.
    bool FocusLastMark();
    void ClearMarkFocus();
    // The lane of the keyboard's mark, null when none.
    MarkLaneOp* FocusedLane() const;
    // Return: the value editor of the keyboard's mark; false when none.
    bool EditFocusedMark();

    TempoAreaOp* TempoLane() const { return tempo; }
    BeatAreaOp* BeatLane() const { return beat; }
    ToneAreaOp* ToneLane() const { return tone; }
    bool IsOpen() const { return open; }

private:
    // The shown lanes in the order they paint and take events: key, time
    // signature, tempo; none while the band is closed.
    QList<MarkLaneOp*> ShownLanes() const;
    MarkLaneOp* Lane(SongLane lane) const;
    // The shown lanes in the order they stand and Tab walks them.
    QList<MarkLaneOp*> WalkedLanes() const;
    // The keyboard's mark becomes the mark at `index` of `lane` (null:
    // none), brought into view.
    void FocusMark(MarkLaneOp* lane, int index);
    // Forwards to the shown lanes (not while playing) and repaints the band.
    void Forward(QGraphicsSceneMouseEvent* event, void (ControlOp::*handler)(QGraphicsSceneMouseEvent*));

    TempoAreaOp* tempo;
    BeatAreaOp* beat;
    ToneAreaOp* tone;
    bool open = false;
    // By lane.
    std::array<bool, kLaneCount> shown{true, true, true};
};

}  // namespace vynoa
