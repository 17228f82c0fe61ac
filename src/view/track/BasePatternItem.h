#pragma once
// The scene item of one pattern on its track's row in the track view: it
// places and sizes itself from the pattern's ticks and its track's row, and
// paints what every pattern shows: a rounded block in the track's colour
// (grey while the pattern or its track is silent), a white outline when
// selected, the pattern's name, the mute mark and the mark of a refused
// row. What lies inside the block is painted by the subclasses
// (PaintContent).
//
// An audio pattern keeps its place in seconds, so its ticks are derived
// from its times through the work's tempo map at every read.
//
// Edits go through an edit copy kept beside the model: a drag (a move of the
// selected items, a cut of one item's head or tail) or a caller (rename,
// mute, split) begins it and writes it; while it is live the item shows it.
// TrackState::CommitPatternItems then turns every item's pending copy into
// commands under one parent: one undo step.
//
// A left press arms the item's DragGesture; a move past the drag distance
// decides between a head cut, a tail cut and a move, which runs as a
// PatternDrag through the track view's gesture host (Escape, a rendering
// pass about to start or a second press drop it). A right press selects the
// item (alone, unless it is already selected); every release moves the
// playhead while stopped, finishes the drag (one step) and, for the right
// button, opens the pattern menu. The scene passes no press or release
// while a rendering pass reads the model.
//
// Created by TrackState, which adds it to the scene and places it. UI
// thread only.

#include <QGraphicsItem>
#include <QPointF>
#include <QString>

#include <memory>

#include "view/common/timeline/DragGesture.h"

class QUndoCommand;

namespace vynoa {

class Pattern;
class PatternTrack;
class TrackState;

class BasePatternItem : public QGraphicsItem, private DragGesture::Target {
public:
    enum PatternDragMode { Idle = 0, Armed = 1, ResizeStart = 2, ResizeEnd = 3, Move = 4 };

    // Pixels of the head and tail zones on each side of the block's ends.
    static constexpr double kEdgeZone = 4.0;
    static constexpr int kMarkSize = 24;

    BasePatternItem(TrackState* state, std::shared_ptr<PatternTrack> track, std::shared_ptr<Pattern> pattern,
                    QGraphicsItem* parent = nullptr);
    ~BasePatternItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    std::shared_ptr<PatternTrack> GetTrack() const { return track; }
    std::shared_ptr<Pattern> GetPattern() const { return pattern; }

    // ---- Geometry, in ticks and rows: the edit copy while it is live ----
    int GetRealPos() const;
    int GetPlayPos() const;
    int GetPlayDur() const;
    // Start of the audible window in the song.
    int GetPlayStart() const;
    // End of the audible window in the song.
    int GetTempEnd() const;
    int GetTrackIndex() const;
    // The row of the item's track in the work (never the edit copy's).
    int GetModelTrackIndex() const;
    // Places the item again after a change of its pattern, its edit copy,
    // its row or the scales.
    void RefreshGeometry();
    // The same where the caller knows the row of the item's track in the
    // work (`model_row`), as when it places every item: looking each row up
    // costs a walk of the tracks per item.
    void RefreshGeometryAt(int model_row);

    // ---- Shapes, in item coordinates ----
    double Width() const;
    double Height() const;
    QRectF BodyRect() const;
    QRectF NameRect() const;
    bool InHeadZone(double x) const;
    bool InTailZone(double x) const;

    // ---- Edit copy ----
    // Copies the model into the edit copy and makes it live (nothing while
    // it is live already).
    void BeginTempEdit();
    // Adds under `parent` (never null) the commands that bring the model to
    // the edit copy, naming `parent` when set_text, and ends the copy. A copy
    // on a row of the other kind is dropped whole and the item goes back to
    // the model's place.
    void CommitTempEdit(bool set_text, QUndoCommand* parent);
    // Ends the copy without a change; the item goes back to the model's
    // place.
    void DropTempEdit();
    // The edit copy's row holds a track of the item's track's kind.
    bool IsTempTrackValid() const;
    bool IsTempEditing() const { return is_temp_editing; }
    int GetTempRealPos() const { return temp_real_pos; }
    int GetTempPlayPos() const { return temp_play_pos; }
    void SetTempRealPos(int pos) { temp_real_pos = pos; }
    void SetTempRealDur(int dur) { temp_real_dur = dur; }
    // A negative offset is stored as 0.
    void SetTempPlayPos(int pos) { temp_play_pos = pos < 0 ? 0 : pos; }
    void SetTempPlayDur(int dur) { temp_play_dur = dur; }
    void SetTempTrackIndex(int index) { temp_track_index = index; }
    void SetTempName(QString name) { temp_name = std::move(name); }
    void SetTempMute(bool mute) { temp_is_mute = mute; }

    // ---- Drag state ----
    // Idle, Armed by a left press, or the mode of the drag (a PatternDrag)
    // the track view's gesture host runs for this item.
    PatternDragMode GetDragMode() const;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    // A lost grab (the release will not come here) aborts the item's drag.
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    // The pattern's content inside `body`.
    virtual void PaintContent(const QRectF& body, QPainter* painter, const QStyleOptionGraphicsItem* option,
                              QWidget* widget, bool is_mute) = 0;

    TrackState* track_state;

private:
    // ---- The classification's target ----
    // Armed until the pointer has moved past the drag distance; then the
    // press point decides: head cut, tail cut or move.
    int ClassifyDrag(const QPointF& press_pos, bool past_distance) override;

    bool IsSilent() const;

    DragGesture gesture;
    bool is_temp_editing = false;
    int temp_real_pos = 0;
    int temp_real_dur = 0;
    int temp_play_pos = 0;
    int temp_play_dur = 0;
    int temp_track_index = 0;
    QString temp_name;
    bool temp_is_mute = false;
    std::shared_ptr<PatternTrack> track;
    std::shared_ptr<Pattern> pattern;
    // The extent last placed, for boundingRect between placements.
    double width = 0.0;
    double height = 0.0;
};

}  // namespace vynoa
