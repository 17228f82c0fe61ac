#pragma once
// The anchor tool of the pitch mode (the palette's control point): the user
// places anchors over the open singing pattern, drags them, deletes them
// with the right button, and then applies them, which writes a smooth curve
// through them into the pattern's pitch curve, or cancels them. The pitch
// line editor makes the layer and hands it the mouse and the painting while
// its tool is the control point.
//
// An anchor is a song tick and a pitch (AnchorState); the scene positions
// are derived at every paint and hit test, so the anchors keep their pitch
// at every zoom. The dots, the panel's margins and buttons and the reach of
// a press keep their pixel sizes at every key height. Between two neighbouring anchors a and b the curve is the
// cubic from a to b with both control points at their middle tick, one at
// a's pitch and one at b's.
//
// Each press and release of the tool is one gesture in the piano roll's
// gesture host and one undo step "编辑锚点" (AnchorCommand from the anchors
// shown at the press to those at the release), a press on the cancel button
// included; Escape, a rendering pass about to start and the next press of a
// gesture whose release never came give the anchors of the press back. A
// second button pressed during a press joins it. The apply button writes
// the curve over the ticks of the pattern between the first and the last
// anchor, pitches kept in 0..127, and clears the anchors, as one step
// "提交锚点" (the anchors and the curve together, a CurveStroke), then asks
// for rendering; with nothing to write (fewer than two anchors, all on one
// tick, or no tick of the pattern between them) it acts as the cancel
// button. PianoState::SnClearState (tool and transport changes) clears the
// anchors outside the undo stack. UI thread only.

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <memory>

#include "view/piano/AnchorState.h"
#include "view/undo/AnchorView.h"

class QGraphicsScene;
class QGraphicsSceneMouseEvent;
class QPainter;

namespace vynoa {

class PianoScaleYAxis;
class PianoState;
class ScaledXAxis;

class AnchorLayer : public QObject, public AnchorView {
    Q_OBJECT
public:
    // `parent` is the piano scene.
    AnchorLayer(QObject* parent, PianoState* state, ScaledXAxis* x, PianoScaleYAxis* y);
    ~AnchorLayer() override;

    void Paint(QPainter* painter);
    void MousePress(QGraphicsSceneMouseEvent* event);
    void MouseMove(QGraphicsSceneMouseEvent* event);
    void MouseRelease(QGraphicsSceneMouseEvent* event);
    // A press of the tool waits for its release.
    bool IsPressing() const;
    // Scene position `pos` lies on an anchor or on a button of the panel.
    bool IsOverControl(QPointF pos);

    // Clears the anchors outside the undo stack (a press of the tool that
    // is on ends first, without a step).
    void ClearAnchors();

    // The shown anchors.
    const AnchorState& Anchors() const { return live; }
    // The anchor within 5 screen pixels of scene position `pos` (the first
    // in tick order), null when none.
    std::shared_ptr<QPointF> AnchorAt(QPointF pos);
    // The panel around the anchors (30 px past them, at least 64 x 32 px;
    // invalid without anchors) and its two buttons (24 px, 4 px below its
    // top, 30 and 54 px left of its right edge), in scene coordinates.
    QRectF PanelRect() const;
    QRectF CancelRect() const;
    QRectF ApplyRect() const;

    // AnchorView: the undo stack's road back to the anchors.
    void ShowAnchors(const AnchorState& anchors) override;

    // ---- Operations on an anchor set ----
    // A deep copy: a new point object per anchor, the path and the axes.
    static AnchorState CopyAnchorState(const AnchorState& anchors);
    // Empties the points and rebuilds the (then empty) path.
    static void ClearAnchorState(AnchorState& anchors);
    // The path through the points at the axes' current scales: empty with
    // fewer than two anchors.
    static void RebuildAnchorPath(AnchorState& anchors);
    // Inserts `point` after the anchors of smaller tick and before those of
    // equal or greater tick, rebuilds the path and returns its index.
    static int InsertAnchor(AnchorState& anchors, std::shared_ptr<QPointF> point);
    // Removes `point` (by identity) and rebuilds the path.
    static void RemoveAnchor(AnchorState& anchors, const std::shared_ptr<QPointF>& point);
    // The pitch of the curve through the anchors at `tick`, which lies
    // between the first and the last anchor's tick (both included); the
    // pitch of the anchor itself at an anchor's tick.
    static double PitchOnCurve(const AnchorState& anchors, int tick);

private:
    // A press of the tool, its drag and its release: one "编辑锚点".
    class Edit;
    // The anchors written into the pitch curve: one "提交锚点".
    class Apply;

    QGraphicsScene* Scene() const;
    // The scene height of a screen pixel at the current key height.
    double ScenePerPixel() const;
    // A button `from_right` pixels left of the panel's right edge.
    QRectF ButtonRect(double from_right) const;
    void UpdateScene() const;
    void SetViewportCursor(Qt::CursorShape shape) const;
    // The apply button's work.
    void ApplyAnchors();
    // Empties the shown anchors.
    void ClearLive();
    // Moves the held anchor `dragged` to scene position `pos`, strictly
    // inside the pattern.
    void DragAnchor(const std::shared_ptr<QPointF>& dragged, QPointF pos);

    QPixmap cancel_pixmap;
    QPixmap apply_pixmap;
    AnchorState live;
    ScaledXAxis* x_axis;
    PianoScaleYAxis* y_axis;
    PianoState* state;
};

}  // namespace vynoa
