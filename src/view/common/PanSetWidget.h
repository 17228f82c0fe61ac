#pragma once
// The round stereo-position knob of a track header, 22 × 22. It owns no
// model object: a horizontal drag (100 pixels per unit) or a typed value
// is reported through CommitValue, and the track header records it; each
// gesture (a press and its drag, or a typed value) opens with Pressed, so
// that the header runs it as one gesture from there to the commit, and
// ends the knob's drag with EndDrag when it aborts it.
// Values are shown and reported ten times their stored size: −10.0 (fully
// left) to 10.0 (fully right).

#include <QWidget>

#include "view/common/ControlValueParts.h"

namespace vynoa {

class PanSetWidget : public QWidget {
    Q_OBJECT
public:
    explicit PanSetWidget(QWidget* parent = nullptr);
    // Typing still open is dropped: its box loses the focus while this
    // control is half destroyed.
    ~PanSetWidget() override;

    // Stores the pan (−1 … 1) and repaints; reports nothing.
    void SetValue(float pan);
    double Value() const { return value; }
    // Between a press and its release (or EndDrag).
    bool IsDragging() const { return dragging; }
    // The gesture was ended elsewhere (Escape, a press on another control):
    // the rest of the press moves nothing and reports nothing, and the
    // label goes. The value shown stays until the owner sets the track's.
    void EndDrag();

signals:
    // A press, or a typed value about to be reported: the reports up to the
    // next commit are one gesture. Emitted before the knob reads the press,
    // so that an owner aborting a gesture whose release never came puts its
    // value back first.
    void Pressed();
    // `curValue` and `downValue` (the value at the last press) × 10;
    // isCommit is false for every movement of a drag and true at release
    // and for an accepted typed value.
    void CommitValue(bool isCommit, double curValue, double downValue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Return or Enter: the typing box, as a double-click opens it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Report(bool isCommit);
    void PlaceIndicator(const QPointF& globalPos);
    void CommitTyped(const QString& text);

    ControlValueParts parts;
    double value = 0.0;
    double downValue = 0.0;
    double downX = 0.0;
    bool dragging = false;
};

}  // namespace vynoa
