#pragma once
// The header list of the track header column. Its rows: the song lanes'
// headers (row 0, as high as the band above the track rows), one track head
// per track of the open work in track order, and a blank row. The list
// shows no scroll bars and follows the track view's vertical scroll bar
// pixel for pixel, so each head stays level with its track row; a wheel
// turned over it scrolls the track view.
//
// Dragging a head onto another reorders the tracks as one undo step; the
// dragged row's index is checked against the open work before anything
// moves. While the list has the keyboard focus the clipboard acts on the
// selected tracks. A right release on empty space offers new tracks and
// the track paste.
//
// Rows are rebuilt on SnSyncTracksToSingerList and edited one by one as
// track commands add, remove or move tracks. Every track has its row (its
// height, its track) at once; a row's head is made when the row first comes
// near the view, so a work of a thousand tracks opens at about the cost of
// the heads on screen. Heads that left the view are kept for their return,
// up to a bound; beyond it the farthest go. A control of a row that takes
// the focus is scrolled into sight (through the track view). Screen readers are handed every
// head, made when they ask. UI thread only.

#include <QListWidget>
#include <QPoint>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMimeData;

namespace vynoa {

class SingerHeadItem;
class Track;
class TrackScaleYAxis;
class TrackState;

class TrackSingerList : public QListWidget {
    Q_OBJECT
public:
    TrackSingerList(TrackState* state, QWidget* parent = nullptr);
    ~TrackSingerList() override;

    // The widget of row 0 (the lanes' ControlArea); null before SyncTracks.
    QWidget* LaneHeader() const { return lane_header; }
    // The head of track `index` of the open work, made now if it was not
    // yet (null past the end). Valid until the list next scrolls, resizes or
    // changes its rows.
    SingerHeadItem* HeadAt(int index);
    // The head of track `index` if it is made, else null.
    SingerHeadItem* MadeHeadAt(int index) const;
    // How many heads are made (in view or kept).
    int MadeHeadCount() const;
    // Heads kept out of view beyond those near it.
    static constexpr int kMaxKeptHeads = 32;
    // The reorder drag: the hovered head's track index (-1: none) and
    // whether the cursor is in its upper half.
    int DropIndex() const { return drop_index; }
    bool DropAbove() const { return drop_above; }

    // The new-track menu at `at` (global: under the new-track button, or
    // where the right button was released): a singing and an audio track,
    // and with `with_paste` the clipboard's paste, enabled only while it
    // holds tracks. Runs modally through the state's menu seam.
    void RunTrackMenu(bool with_paste, QPoint at);

public slots:
    void SyncTracks();
    void UpdateHeight();
    void ChangedItemIndex(int before, int after);
    void AddItem(int index, std::shared_ptr<vynoa::Track> track);
    void RemoveItem(int index, std::shared_ptr<vynoa::Track> track);

protected:
    // The viewport shown or resized: heads for what is in view.
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The dragged track's index carried by `data`: decimal text naming a
    // track of the open work. Anything else (another format, stale or
    // foreign data) gives nothing.
    std::optional<int> DraggedIndex(const QMimeData* data) const;
    // A track row's height.
    int RowHeight() const;
    // A new row of `track`, without its head.
    QListWidgetItem* NewTrackRow(const std::shared_ptr<Track>& track) const;
    // Makes the head of list row `row` (a track's) and puts it in the row.
    // Heads are made on the viewport, where the row puts them: moving a
    // head there afterwards would polish all its parts again.
    SingerHeadItem* MakeHead(int row);
    // Makes the missing heads of the rows in or near the view, then drops
    // the heads farthest from it. Nothing while the list is not visible:
    // its viewport's show places them.
    void PlaceHeads();
    // Deletes the heads farthest from rows `first` to `last` (the rows near
    // the view) beyond kMaxKeptHeads.
    void DropFarHeads(int first, int last);
    // The first and last list rows in or near the view (first > last: none).
    std::pair<int, int> RowsNearView() const;
    // Every made head.
    QList<SingerHeadItem*> Heads() const;
    void ClearDropHint();
    // Scrolls the track view (which this list follows) up or down to show
    // `control`, a widget of a row, whole.
    void ShowControl(QWidget* control);

    QWidget* lane_header = nullptr;
    TrackState* state;
    TrackScaleYAxis* y_axis;
    int drop_index = -1;
    bool drop_above = false;
    // The rows whose head was made, in the order they were made; a row whose
    // head has gone since (moved, dropped) is left out when next read.
    std::vector<QListWidgetItem*> made_rows;
    bool placing = false;
    bool place_again = false;
};

}  // namespace vynoa
