#pragma once
// The scene of the track view. It holds the pattern items (made by
// TrackState), paints the selected tracks' rows under the grid and the drop
// hint over the items, selects a row on a press on its empty space, turns
// the item selection into the selected tracks and the pattern the piano
// roll shows, creates a pattern on a double click in a singing row (an
// audio row asks for an audio file to import there), opens the empty-row
// menu on a right release, takes dropped files (a MIDI or audio file is
// imported at the drop's row and tick, a project file opens in the editor
// window) and lengthens the song when something is placed behind its end.
// One empty row stays below the last track as a target for new tracks. The
// song lanes (ControlAreaOp) paint over the items and take the presses and
// double-clicks in the band above the rows, and every move and release.
//
// Presses and releases do nothing while a rendering pass reads the model
// (the state's gesture host takes no gesture then); a press first aborts a
// gesture whose release never came. UI thread only.

#include <QString>

#include <memory>

#include "view/common/timeline/VNGraphicsScene.h"

class QGraphicsSceneMouseEvent;

namespace vynoa {

class ControlAreaOp;
class Track;
class TrackState;

class TrackScene : public VNGraphicsScene {
    Q_OBJECT
public:
    // What is being dragged over the scene.
    enum DropKind { kDropAudio = 0, kDropMidi = 1, kDropProject = 2, kDropNone = 3 };

    TrackScene(TrackState* state, QObject* parent);
    ~TrackScene() override;

    double SceneHeight() override;
    TrackState* GetState() const { return state; }
    // The song lanes, painted over the items and given the band's events.
    ControlAreaOp* GetLanes() const { return lanes; }

    int GetDropKind() const { return drop_kind; }
    QString GetDropPath() const { return drop_path; }
    int GetDropTick() const { return drop_tick; }
    int GetDropRow() const { return drop_row; }

public slots:
    // When the song ends before `end` (ticks), it becomes `end` plus 3 bars
    // of 4/4 long.
    void ExpandWorksDurationWhenNeed(int end);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private slots:
    void UpdateSelectTracks();
    void SelectPatternToPiano();

private:
    // Scene y in the lane band above the track rows.
    static bool InLaneBand(double y);
    bool HasItemAt(const QPointF& pos) const;
    // The track of the row under `pos`; null below the last track (and
    // without a work or axes).
    std::shared_ptr<Track> TrackAt(const QPointF& pos) const;
    void ShowEmptyRowMenu(QGraphicsSceneMouseEvent* event);
    void FollowDrag(const QPointF& pos);

    TrackState* state;
    ControlAreaOp* lanes = nullptr;
    int drop_kind = kDropNone;
    QString drop_path;
    int drop_tick = 0;
    int drop_row = 0;
};

}  // namespace vynoa
