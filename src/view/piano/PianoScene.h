#pragma once
// The scene of the piano roll: key rows and the notes of the other singing
// patterns behind the note items; in front of them, the keys outside the
// supported range and what lies outside the open pattern shaded. 128 key
// rows high. UI thread only.

#include "view/common/timeline/VNGraphicsScene.h"

namespace vynoa {

class PianoScaleYAxis;
class PianoState;

class PianoScene : public VNGraphicsScene {
    Q_OBJECT
public:
    PianoScene(PianoState* state, QObject* parent);
    ~PianoScene() override;

    double SceneHeight() override;
    PianoState* GetState() const { return state; }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void DrawOtherPatterns(QPainter* painter, const QRectF& rect) const;

    PianoState* state;
    PianoScaleYAxis* y_axis;
};

}  // namespace vynoa
