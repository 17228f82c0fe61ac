#pragma once
// The playhead overlay of a timeline view: a transparent widget over ruler
// and viewport that paints the playhead (a rounded marker in the ruler with
// a one-pixel stem down through the viewport) and, with the work's
// last-play switch on, a dashed red line where playback last started.
// Every click passes through to the ruler or the viewport beneath. Its
// accessible name is the number of the bar the playhead stands in (as of
// its last paint).
//
// UI thread only.

#include <QWidget>

namespace vynoa {

class ScaledXAxis;

class TimeLineWidget : public QWidget {
    Q_OBJECT
public:
    TimeLineWidget(ScaledXAxis* x_axis, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScaledXAxis* line_x_axis;
};

}  // namespace vynoa
