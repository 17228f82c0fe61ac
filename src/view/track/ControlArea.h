#pragma once
// The headers of the song-lane band, row 0 of the track header column: the
// tempo, time-signature and key rows stacked in that order, level with the
// lanes the track scene paints above the track rows.
//
// Its height is always the tracks top of the track view's y axis, which is
// the band's height: opening or closing the band (the header column's band
// button) and showing or hiding a lane animate that one value for 150 ms,
// and the scene, the header list and this widget follow it. A right release
// opens the lane menu, which shows or hides single lanes; hiding the last
// shown lane closes the band instead and leaves that lane's setting on.
// UI thread only.

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

#include "view/track/ControlAreaHeight.h"

class QVariantAnimation;

namespace vynoa {

namespace Ui {
class ControlArea;
}

class BeatArea;
class TempoArea;
class ToneArea;
class TrackScaleYAxis;
class TrackState;

class ControlArea : public QWidget {
    Q_OBJECT
public:
    // The animations' length.
    static constexpr int kAnimationMs = 150;

    ControlArea(TrackState* state, QWidget* parent = nullptr);
    ~ControlArea() override;

    // The current width and the height of three lanes.
    QSize sizeHint() const override;

    // The header row of a lane.
    QWidget* Row(SongLane lane) const;

    // Moves the tracks top from `from` to `to` in 150 ms (cubic ease-in).
    // A move still running stops where it is first.
    void AnimateTracksTop(int from, int to);
    // Grows `row` from 0 to a lane's height when it becomes shown, shrinks
    // it to 0 when it becomes hidden.
    void AnimateRowHeight(SongLane lane, bool shown);
    // Shows or hides `lane`, given the lanes shown when the lane menu
    // opened. Hiding the only shown lane asks the header column to close the
    // band instead.
    void ToggleLane(SongLane lane, const std::array<bool, kLaneCount>& shown);

    // For a row 0 about to be replaced: ends the running animations at their
    // end values and stops following the state and the y axis.
    void Retire();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The lane menu at the cursor (right release).
    void RunLaneMenu();
    // An animation of `from` to `to` owned by this widget, not started.
    QVariantAnimation* MakeAnimation(int from, int to);

    std::unique_ptr<Ui::ControlArea> ui;
    TempoArea* tempo_area = nullptr;
    BeatArea* beat_area = nullptr;
    ToneArea* tone_area = nullptr;
    TrackState* state;
    TrackScaleYAxis* y_axis;
    // The animations running now; each deletes itself when it stops.
    QPointer<QVariantAnimation> top_animation;
    std::array<QPointer<QVariantAnimation>, kLaneCount> row_animations;
};

}  // namespace vynoa
