/*
 * Converts between track row indices and scene y using a whole-pixel row height and a stored top
 * offset; the two directions agree only when given the same height.
 */
#include "view/common/timeline/TrackScaleYAxis.h"

namespace vynoa {

TrackScaleYAxis::TrackScaleYAxis(QObject* parent, double scale_factor)
    : BaseScale(parent, kUnitSize, scale_factor, kMinRowHeight, kMaxRowHeight) {}

int TrackScaleYAxis::TrackHeight() const {
    return TruncateToInt(unit_size() * scale_factor());
}

double TrackScaleYAxis::IndexToY(int index, int height) const {
    // The row offset in int, the sum in single precision, as the rows are
    // placed everywhere else.
    const int offset = static_cast<int>(static_cast<qint64>(index) * height);
    return static_cast<double>(tracks_top_ + static_cast<float>(offset));
}

double TrackScaleYAxis::IndexToY(int index) const {
    return IndexToY(index, TrackHeight());
}

// With the top at 100 and rows of 76, y 252 gives 2, but y 24 gives -1, so callers must check the
// range.
int TrackScaleYAxis::YToIndex(double y, int height) const {
    if (height <= 0) {
        return 0;
    }
    return TruncateToInt((y - static_cast<double>(tracks_top_)) / static_cast<double>(height));
}

int TrackScaleYAxis::YToIndex(double y) const {
    return YToIndex(y, TrackHeight());
}

void TrackScaleYAxis::SetTracksTop(float y) {
    tracks_top_ = y;
    // Emitted although the row height is unchanged, even when `y` equals the old top.
    emit TrackHeightChanged();
}

}  // namespace vynoa
