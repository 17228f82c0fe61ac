#pragma once
// The timeline view base of the piano roll and the track view: a
// BaseGraphicsWidget with a time axis (ScaledXAxis), the ruler above the
// viewport and the transparent playhead overlay over both. It zooms with
// Ctrl+wheel about the pointer and with a pinch about the viewport's centre,
// keeps the playhead in view while playing (paused for 1800 ms after the user
// scrolls) and when a position typed into the top bar moved it, and moves the play position on a plain click on empty scene
// space.
//
// It keeps its place when its size changes (a dock opened or closed, a
// maximise): the time at the viewport's left edge and, up and down, what the
// derived view keeps (by default the scene y at the top). The place is taken
// after every scroll and zoom that is not part of a resize; a resize puts the
// view back there as far as the new size allows and keeps the place, so that
// a view made so large that it had to scroll elsewhere comes back to it.
//
// Keyboard focus shows: a view that the Tab key brought the focus to draws
// a frame round its viewport until the focus goes elsewhere (a click's
// focus draws none; a window switch or a menu that borrows the focus gives
// back what was shown).
//
// A derived view sets a VNGraphicsScene, provides UseBeatGrid and
// WheelScaleY, installs its own horizontal bar with SetHorScrollBar, and
// ends its constructor with ForceResize.
//
// UI thread only.

#include "view/common/timeline/BaseGraphicsWidget.h"

class QNativeGestureEvent;

namespace vynoa {

class ScaledXAxis;
class TimeLineWidget;
class TimeScaleWidget;

class VNGraphicsWidget : public BaseGraphicsWidget {
public:
    static constexpr double kMaxScaleX = 30.0;
    static constexpr int kFollowResumeMs = 1800;

    explicit VNGraphicsWidget(QWidget* parent);

    // True: grid and snapping follow the beats (track view); false: the
    // work's snap division (piano roll).
    virtual bool UseBeatGrid() = 0;
    // After a scroll, a zoom or a resize; the base repaints the ruler and
    // the overlay.
    // Overrides call the base.
    virtual void SyncScroll();
    // On the transport's position signal: repaints the overlay and keeps
    // the playhead in view while playing.
    virtual void OnPlayPosChanged();
    // Ctrl+Shift+wheel; true when it zoomed (consumed the wheel).
    virtual bool WheelScaleY(double angle, QPointF pos) = 0;

    ScaledXAxis* GetScaledXAxis() const { return x_axis; }
    QWidget* GetTimeScaleWidget() const;
    TimeLineWidget* GetTimeLineWidget() const { return time_line_widget; }

    void SetClickMovesPlayhead(bool on) { click_moves_playhead = on; }
    bool IsClickMovesPlayhead() const { return click_moves_playhead; }
    bool IsFollowPlayhead() const { return follow_playhead; }
    void SetFollowPlayhead(bool on) { follow_playhead = on; }
    QTimer* GetFollowResumeTimer() const { return follow_resume_timer; }

    // Clamps the factor between the one at which the whole song (with the
    // scene's room beside it) fills the viewport and 30 (30 wins), applies
    // it; true when `factor` lay inside. A song shorter than a tick counts
    // as one tick.
    bool SetScaleX(double factor);
    // Zoom by a wheel angle (120: ×1.2, −120: ×0.8) keeping the tick under
    // viewport position `pos` in place; always true.
    bool ScaleXByWheel(double angle, QPointF pos);
    // Scrolls so that `tick` stands at viewport x `view_x`.
    void ScrollTickToViewX(int tick, int view_x);
    // Pinch zoom by (1 + value) about the viewport's centre; false for any
    // other gesture.
    bool OnNativeGesture(QNativeGestureEvent* event);
    // A page turn when the playing position has left the viewport.
    void FollowPlayhead();
    // The user scrolled: following pauses (for 1800 ms while playing).
    void OnUserWheel();

    // Scrolls as little as it takes to show scene rectangle `rect` whole,
    // `margin` pixels clear of the edge it was past where the viewport has
    // the room (less where it has not); a rectangle wider or higher than the
    // viewport shows its start; a rectangle without width (or height)
    // leaves the view as it stands across (or up and down). What takes the
    // keyboard's focus in the view, or beside it in step with it, is shown
    // by it. As far as the scene reaches.
    void ShowSceneRect(const QRectF& rect, double margin = kShownMargin);
    // The room ShowSceneRect leaves by default.
    static constexpr double kShownMargin = 20.0;
    // Scrolls across as little as it takes to show the play position,
    // kShownMargin clear of the edge (a position typed into the top bar).
    void ShowPlayhead();

    double SceneXToViewX(double x) const;
    double ViewXToSceneX(double x) const;
    double ViewYToSceneY(double y) const;

    // The view's height when its viewport is `viewport_height` high (the
    // ruler above it and the frame added), known before it is laid out.
    int HeightForViewport(int viewport_height) const;

    // Takes the place the view shows as the one to keep; nothing while a
    // resize runs or while the viewport is empty.
    void KeepPlace();
    // A resize is being handled: scrolls and zooms are not the user's.
    bool IsResizing() const { return resizing > 0; }

protected:
    // The vertical half of the kept place, taken and given back; by default
    // the scene y at the viewport's top. Called with the viewport not empty.
    virtual void KeepVerticalPlace();
    virtual void RestoreVerticalPlace();
    // Scrolls so that scene x `x` stands at viewport x `view_x`, or scene y
    // `y` at viewport y `view_y` (to the nearest pixel).
    void ScrollSceneXToViewX(double x, double view_x);
    void ScrollSceneYToViewY(double y, double view_y);

    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The scene, then the focus frame over it.
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    ScaledXAxis* x_axis;
    TimeScaleWidget* time_scale_widget = nullptr;
    TimeLineWidget* time_line_widget = nullptr;
    bool follow_playhead = true;
    QTimer* follow_resume_timer = nullptr;
    bool click_moves_playhead = true;

private:
    void RestorePlace();
    // The viewport's width less the scene's room beside the song.
    int SongWidthAtLeastZoom() const;
    // The focus frame is drawn: the view has the focus, which came by Tab.
    bool IsFocusFrameShown() const;

    // The kept place: the exact tick at the left edge, the scene y at the top.
    bool has_place = false;
    double kept_left_tick = 0.0;
    double kept_top_y = 0.0;
    int resizing = 0;
    // The focus came by Tab or Backtab (kept while it is only lent to a
    // popup or another window).
    bool tab_focus = false;
};

}  // namespace vynoa
