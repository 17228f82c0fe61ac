#pragma once
// The vertical axis of the track view: track rows of 76 pixels at factor 1,
// between 76 and 160 pixels. The rows begin at tracks_top(), the scene y
// below the song-lane band.

#include "view/common/timeline/BaseScale.h"

namespace vynoa {

class TrackScaleYAxis : public BaseScale {
    Q_OBJECT
public:
    static constexpr double kUnitSize = 76.0;
    static constexpr double kMinRowHeight = 76.0;
    static constexpr double kMaxRowHeight = 160.0;

    TrackScaleYAxis(QObject* parent, double scale_factor);

    // Row height in whole pixels (truncated).
    int TrackHeight() const;
    // Top of row `index` for rows `height` pixels high.
    double IndexToY(int index, int height) const;
    double IndexToY(int index) const;
    // The row a scene y lies in, truncated toward zero and not clamped to
    // the rows that exist: a y just above the first row gives 0.
    int YToIndex(double y, int height) const;
    int YToIndex(double y) const;

    float tracks_top() const { return tracks_top_; }
    void SetTracksTop(float y);

signals:
    void TrackHeightChanged();

private:
    float tracks_top_ = 0.0f;
};

}  // namespace vynoa
