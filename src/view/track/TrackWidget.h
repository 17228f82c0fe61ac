#pragma once
// The graphics view of the track view: the shared timeline view over the
// track scene, with the track-row scale, the overview bar whose edge grips
// zoom, the clipboard focus of the track view (2 while it has the keyboard
// focus, 0 when it leaves), a rubber band that starts only in the track
// rows, and the keys of the song lanes' marks (the band's walk). UI thread
// only.

#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/VNGraphicsWidget.h"

namespace vynoa {

class TrackScaleYAxis;
class TrackScene;
class TrackState;

class TrackWidget : public VNGraphicsWidget {
    Q_OBJECT
public:
    TrackWidget(TrackState* state, QWidget* parent = nullptr);
    ~TrackWidget() override;

    TrackScaleYAxis* GetYAxis() const { return y_axis; }
    TrackScene* GetTrackScene() const { return track_scene; }
    TrackState* GetState() const { return state; }

    // The grid and snapping follow the beats.
    bool UseBeatGrid() override { return true; }
    // No vertical zoom by wheel in the track view.
    bool WheelScaleY(double angle, QPointF pos) override;

    // The overview bar's grips: the zoom starts on the grip press and keeps
    // the viewport edge on the grip's side in place.
    void OnGripScaleBegin(BaseScrollbar::UserScaleChangeAnchor anchor);
    void OnGripScale(double ratio);

public slots:
    void SyncScroll() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab and Backtab walk the song lanes' marks before the focus leaves
    // the view (Backtab into the view starts at the last mark); Return and
    // Enter open the value editor of the mark reached.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TrackScaleYAxis* y_axis = nullptr;
    TrackState* state;
    TrackScene* track_scene = nullptr;
    double scale_at_grip_press = 1.0;
    int grip_anchor_tick = 0;
    int grip_anchor_x = 0;
};

}  // namespace vynoa
