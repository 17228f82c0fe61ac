#pragma once
// The header of the tempo lane in the lane band of the track header column:
// a caption and an add button on a 30-pixel panel below a 2-pixel margin.
// Its add button asks for a tempo mark at the play position. The row is 32 pixels high while its lane is shown and 0 while it
// is hidden; ControlArea animates it between the two. UI thread only.

#include <QWidget>

#include <memory>

namespace vynoa {

namespace Ui {
class TempoArea;
}

class ControlArea;
class TrackState;

class TempoArea : public QWidget {
    Q_OBJECT
public:
    TempoArea(TrackState* state, ControlArea* parent);
    ~TempoArea() override;

private:
    std::unique_ptr<Ui::TempoArea> ui;
    TrackState* state;
};

}  // namespace vynoa
