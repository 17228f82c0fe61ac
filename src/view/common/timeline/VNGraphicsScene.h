#pragma once
// The scene base of the piano roll and the track view. Its rectangle is as
// long as the song at the current zoom (recomputed on every zoom of the
// axis), with the room a derived scene keeps past the song's end, and as
// high as the derived scene's content; its background is the
// timeline grid: bar and beat lines solid, grid-unit lines dashed, white at
// low opacity, thinned to at least 20 pixels apart; lines and dashes keep
// their pixel sizes in a view that scales the scene's rows (the piano roll).
//
// Qt's item index is off (NoIndex): the editors move and reshape many items
// on every drag, which a BSP tree would have to rebuild each time. The piano
// scene turns it back on for its many notes (PianoScene).
//
// UI thread only.

#include <QGraphicsScene>
#include <QPointer>

namespace vynoa {

class ScaledXAxis;

class VNGraphicsScene : public QGraphicsScene {
    Q_OBJECT
public:
    VNGraphicsScene(ScaledXAxis* x_axis, QObject* parent);

    // Height of the scene's content in pixels.
    virtual double SceneHeight() = 0;

    ScaledXAxis* x_axis() const;
    int left_margin() const { return scene_left_margin; }
    int right_margin() const { return scene_right_margin; }

public slots:
    // x from −left_margin(), as wide as the song and right_margin() (0
    // without a work or with a song shorter than a tick), SceneHeight()
    // high. Derived scenes call it
    // when their height or the song's duration changes.
    void SyncSceneRect();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

    // Null once the axis (its view) is gone.
    QPointer<ScaledXAxis> scene_x_axis;
    // Pixels of scene space left of tick 0.
    int scene_left_margin = 0;
    // Pixels of scene space past the song's end.
    int scene_right_margin = 0;
};

}  // namespace vynoa
