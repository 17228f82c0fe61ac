#pragma once
// The graphics view of the piano roll: the shared timeline view with a pitch
// axis, vertical zoom, its own painted horizontal bar and the clipboard
// focus of the piano roll. It remembers the shown range in the open pattern
// after every scroll and zoom. UI thread only.

#include <QPointF>

#include "view/common/timeline/VNGraphicsWidget.h"

namespace vynoa {

class PianoScaleYAxis;
class PianoScene;
class PianoState;

class PianoWidget : public VNGraphicsWidget {
    Q_OBJECT
public:
    PianoWidget(PianoState* state, QWidget* parent = nullptr);
    ~PianoWidget() override;

    PianoScaleYAxis* GetYAxis() const { return y_axis; }
    PianoScene* GetPianoScene() const { return piano_scene; }
    PianoState* GetState() const { return state; }

    int ScrollBarBottomMargin() override { return bottom_margin; }
    // The grid and snapping follow the snap division, not the beats.
    bool UseBeatGrid() override { return false; }
    void SyncScroll() override;
    // Ctrl+Shift+wheel: zooms the keys about the pitch under `pos`.
    bool WheelScaleY(double angle, QPointF pos) override;
    // Space kept free under the horizontal bar for the parameter area.
    void SetBottomMargin(int margin);

public slots:
    // Scrolls vertically so that `pitch` lies at viewport y `y`.
    void AlignPitchToY(double pitch, double y);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    PianoScaleYAxis* y_axis = nullptr;
    int bottom_margin = 0;
    PianoState* state;
    PianoScene* piano_scene = nullptr;
};

}  // namespace vynoa
