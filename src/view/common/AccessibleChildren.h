#pragma once
// Puts on the accessibility tree the widgets Qt leaves off it, so that a
// screen reader or a UI automation tool reaches them from the window:
// - an item view shows only its cells there, never the widgets it shows in
//   its rows (a header column's track heads);
// - a scroll area shows only its viewport, bars and corner, never its other
//   children (a timeline view's ruler and playhead overlay).
// The interfaces are made by one factory installed on the first call; a
// widget is marked before anything asks for its interface (in its
// constructor). UI thread only.

class QAbstractItemView;
class QAbstractScrollArea;

namespace vynoa::AccessibleChildren {

// `view`'s children on the tree are the widgets of its rows, in row order
// (rows without one are left out), and each such widget that is a plain
// QWidget underneath is a group whose parent is `view`.
void ShowRowWidgets(QAbstractItemView* view);

// `area`'s children on the tree are all its child widgets: the viewport, the
// bars' containers and whatever else it places beside them.
void ShowChildWidgets(QAbstractScrollArea* area);

}  // namespace vynoa::AccessibleChildren
