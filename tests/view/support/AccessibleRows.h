#pragma once
// What a screen reader reads for the rows of a list: the names of the
// list's children on the accessibility tree, in row order.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace vynoa::test {

// The accessible name of each child of `list`'s interface (for an item view
// without a header, one cell a row); empty when Qt has no interface for it.
// With a screen reader present, Qt drops a view's cached cells when its rows
// move (a sort); the offscreen platform has no reader, so the list's
// interface is made anew for each read, as a reader would find it then.
inline QStringList AccessibleRowNames(QWidget* list) {
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(list)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }
    QStringList names;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    if (!view) {
        return names;
    }
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* row = view->child(i);
        names << (row ? row->text(QAccessible::Name) : QString());
    }
    return names;
}

}  // namespace vynoa::test
