#pragma once
// The scene item of one pattern on its track's row in the track view: it
// places and sizes itself from the pattern's ticks and its track's row, and
// paints what every pattern shows: a rounded block in the track's colour
// (grey while the pattern or its track is silent), a white outline when
// selected, the pattern's name and the mute mark. What lies inside the block
// is painted by the subclasses (PaintContent).
//
// An audio pattern keeps its place in seconds, so its ticks are derived
// from its times through the work's tempo map at every read.
//
// A right press selects the item (alone, unless it is already selected);
// the release moves the playhead while stopped, commits the items' pending
// edit copies as one undo step and, for the right button, opens the pattern
// menu. Nothing happens while a rendering pass reads the model.
//
// Created by TrackState, which adds it to the scene and places it. UI
// thread only.

#include <QGraphicsItem>
#include <QString>

#include <memory>

class QUndoCommand;

namespace vynoa {

class Pattern;
class PatternTrack;
class TrackState;

class BasePatternItem : public QGraphicsItem {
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

    // ---- Geometry, in ticks and rows ----
    int GetRealPos() const;
    int GetPlayPos() const;
    int GetPlayDur() const;
    // Start of the audible window in the song.
    int GetPlayStart() const;
    // End of the audible window in the song.
    int GetTempEnd() const;
    int GetTrackIndex() const;
    // The row of the item's track in the work.
    int GetModelTrackIndex() const;
    // Places the item again after a change of its pattern, its row or the
    // scales.
    void RefreshGeometry();

    // ---- Shapes, in item coordinates ----
    double Width() const;
    double Height() const;
    QRectF BodyRect() const;
    QRectF NameRect() const;
    bool InHeadZone(double x) const;
    bool InTailZone(double x) const;

    // Adds under `parent` the commands of a pending edit copy and ends it.
    // Without a live edit copy there is nothing to add.
    void CommitTempEdit(bool set_text, QUndoCommand* parent);
    bool IsTempEditing() const { return is_temp_editing; }
    PatternDragMode GetDragMode() const { return drag_mode; }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    // The pattern's content inside `body`.
    virtual void PaintContent(const QRectF& body, QPainter* painter, const QStyleOptionGraphicsItem* option,
                              QWidget* widget, bool is_mute) = 0;

    TrackState* track_state;

private:
    bool IsSilent() const;

    PatternDragMode drag_mode = Idle;
    bool is_temp_editing = false;
    std::shared_ptr<PatternTrack> track;
    std::shared_ptr<Pattern> pattern;
    // The extent last placed, for boundingRect between placements.
    double width = 0.0;
    double height = 0.0;
};

}  // namespace vynoa
