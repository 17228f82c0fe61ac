#pragma once
// One parameter panel's body under its toolbar: the axis label column
// (LeftWidget, 82 pixels) beside the curve canvas (RightWidget). It carries
// the toolbar's kind and tool choices to both, and hands wheel turns and
// pinches to the piano view's time axis, mapped into that view's viewport,
// so the panels zoom and scroll with the piano roll. UI thread only.

#include <QPointer>
#include <QWidget>

#include "view/piano/params/ParamsTypes.h"

namespace vynoa {

class LeftWidget;
class ParamsToolBar;
class PianoState;
class RightWidget;
class ScaledXAxis;

class ParamsWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelColumnWidth = 82;

    // `toolbar` is the panel's toolbar above this widget (not owned).
    ParamsWidget(PianoState* state, ParamsToolBar* toolbar, QWidget* parent = nullptr);

    LeftWidget* GetLeftWidget() const { return left; }
    RightWidget* GetRightWidget() const { return right; }

public slots:
    void SetEditType(vynoa::CurveType type);
    void SetPreviewType(vynoa::CurveType type);
    void SetToolType(vynoa::ToolType type);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    // Pinches over the two columns come here as well.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pinch handed to the time axis; false for other gestures.
    bool ForwardGesture(QEvent* event);
    // `global` in the piano view's viewport (`fallback` without a view).
    QPointF ViewportPos(QPointF global, QPointF fallback) const;

    ParamsToolBar* toolbar = nullptr;
    LeftWidget* left = nullptr;
    RightWidget* right = nullptr;
    QPointer<PianoState> state;
    ScaledXAxis* x_axis = nullptr;
};

}  // namespace vynoa
