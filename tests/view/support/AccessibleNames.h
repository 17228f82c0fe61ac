#pragma once
// What a screen reader is told: the names of a list's rows, and the
// widgets it is told have the focus as Tab goes round a window.

#include <QStringList>

class QWidget;

namespace vynoa::test {

// The accessible name of each child of `list`'s interface (for an item view
// without a header, one cell a row); empty when Qt has no interface for it.
// With a screen reader present, Qt drops a view's cached cells when its rows
// move (a sort); the offscreen platform has no reader, so the list's
// interface is made anew for each read, as a reader would find it then.
QStringList AccessibleRowNames(QWidget* list);

// The widgets of `window` that say they have the focus (the focus widget
// and each widget that hands its focus on to it: a reader is told of all of
// them as focused) and have no accessible name, by object name (class name
// for none). A field's own line edit stands for its field.
QStringList NamelessFocused(QWidget* window);

// Presses Tab (real key events) from the focus `window` has until the focus
// comes back round to it, at most `max_tabs` times; NamelessFocused at each
// stop, each name once.
QStringList NamelessAroundTheTabRing(QWidget* window, int max_tabs = 64);

}  // namespace vynoa::test
