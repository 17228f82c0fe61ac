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

#include <functional>

class QAbstractItemView;
class QAbstractScrollArea;
class QWidget;

namespace vynoa::AccessibleChildren {

// `view`'s children on the tree are the widgets of its rows, in row order
// (rows without one are left out), and each such widget that is a plain
// QWidget underneath is a group whose parent is `view`. A view that makes
// its rows' widgets only as they come into view passes `make_row`: the tree
// asks it for the widget of a row that shows none yet (null: the row has
// none), so a reader finds every row, in view or not. Called again without
// it, the view's maker is forgotten (a view being taken down).
void ShowRowWidgets(QAbstractItemView* view, std::function<QWidget*(int row)> make_row = {});

// `area`'s children on the tree are all its child widgets: the viewport, the
// bars' containers and whatever else it places beside them.
void ShowChildWidgets(QAbstractScrollArea* area);

}  // namespace vynoa::AccessibleChildren
