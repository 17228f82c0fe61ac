#pragma once
// Where a timeline view stands, read exactly (not snapped to whole ticks or
// pixels), for the tests of a view that keeps its place when its size
// changes.

#include <QList>
#include <QString>

namespace vynoa {
class PianoWidget;
class SingPattern;
class VNGraphicsWidget;
}  // namespace vynoa

namespace vynoa::test {

// The tick at the viewport's left edge, and how many ticks one pixel is.
double LeftEdgeTick(const VNGraphicsWidget* view);
double TicksPerPixel(const VNGraphicsWidget* view);

// The pitch at the piano roll's vertical centre.
double CentrePitch(const PianoWidget* view);

// Empty when the piano roll shows `left_tick` at its left edge and
// `centre_pitch` at its vertical centre, each within a pixel; else what it
// shows instead.
QString PianoPlaceMiss(const PianoWidget* view, double left_tick, double centre_pitch);

// The keys of the notes of `pattern` whose bars lie wholly in the piano
// roll's viewport, in ascending order.
QList<int> KeysOfNotesInView(const PianoWidget* view, const SingPattern& pattern);

}  // namespace vynoa::test
