#pragma once
// What a screen reader reads for a list row that a widget shows
// (QListWidget::setItemWidget): the widget is not on the accessibility
// tree, the row's list item is, and an item without text reads as an empty
// row. UI thread only.

class QListWidgetItem;
class QWidget;

namespace vynoa::AccessibleRows {

// `item`'s accessible text (Qt::AccessibleTextRole) becomes what `row`, the
// widget shown over it, shows: the texts of its labels, left to right,
// joined by "，" (labels hidden or without text are left out). Called again
// when what the row shows changes.
void ReadAsShown(QListWidgetItem* item, QWidget* row);

}  // namespace vynoa::AccessibleRows
