#pragma once
// One operation of the song-lane band above the track rows: it paints in
// scene coordinates and takes the scene's mouse events. The lanes of song
// marks (tempo, time signature, key) derive from it through MarkLaneOp; the
// band itself (ControlAreaOp) lays them out and forwards to them.
//
// Shared by every lane: the hit state (what lies under the pointer, from
// the hit rectangles of the last paint), the lane's y range and the
// read-out of a position as time and bar. A lane's press is a gesture of
// the track view's GestureHost, which keeps it.
// UI thread only.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QGraphicsSceneMouseEvent;
class QPainter;
class QRectF;
class QWidget;

namespace vynoa {

class ScaledXAxis;
class TrackState;

class ControlOp : public QObject {
    Q_OBJECT
public:
    // What lies under the pointer.
    enum HitKind { kHitText = 0, kHitSegment = 1, kHitNone = 2 };
    // The value-text zone of a mark, in pixels right of the mark.
    static constexpr int kTextZoneStart = 15;
    static constexpr int kTextZoneEnd = 50;
    // How far the track scene reaches past the song's end: the value of a
    // mark standing at the end (the widest, a key's name, with the text
    // zone's start before and after it) and room beside it, so that the
    // mark can be shown whole.
    static constexpr int kRoomPastSongEnd = 120;

    ControlOp(TrackState* state, QObject* parent);
    ~ControlOp() override;

    virtual void Paint(QPainter* painter, const QRectF& exposed) = 0;
    virtual void MousePress(QGraphicsSceneMouseEvent* event) = 0;
    virtual void MouseMove(QGraphicsSceneMouseEvent* event) = 0;
    virtual void MouseRelease(QGraphicsSceneMouseEvent* event) = 0;
    virtual void MouseDoubleClick(QGraphicsSceneMouseEvent* event) = 0;

    void SetLaneRange(int top, int bottom);
    int LaneTop() const { return lane_top; }
    int LaneBottom() const { return lane_bottom; }

    // The hit kind and index under the event's scene position, from the hit
    // rectangles of the last paint: in the value-text zone of a mark (from
    // kTextZoneStart to kTextZoneEnd pixels right of it, however wide its
    // segment), else on its segment; the earlier mark wins.
    void HitTest(QGraphicsSceneMouseEvent* event);
    int HitKindNow() const { return hit_kind; }
    int HitIndex() const { return hit_index; }
    // One per mark in list order; empty for marks the last paint left out.
    const QList<QRect>& HitRects() const { return hit_rects; }

    // "mm:ss:zzz" (minutes within the hour) over "bar | beat" (the bar from
    // 1, the beat within it from 0) of a tick of the open work.
    static QString PositionText(int tick);

protected:
    // The track view's viewport, where the cursors go; null without a view.
    QWidget* Viewport() const;
    // Repaints the band (and the drag bubble below it) in the view.
    void RepaintBand() const;

    int hit_kind = kHitNone;
    TrackState* state;
    ScaledXAxis* x_axis;
    int lane_top = 0;
    int lane_bottom = 0;
    int hit_index = -1;
    QList<QRect> hit_rects;
};

}  // namespace vynoa
