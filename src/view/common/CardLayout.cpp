/*
 * Keeps layout items in a list it owns and, in setGeometry, gives them one common size with a
 * growing offset. The size methods take the largest item and add room for the fan, using the same
 * Shift, so spacing affects measuring and placing alike.
 */
#include "view/common/CardLayout.h"

#include <algorithm>

namespace vynoa {

CardLayout::CardLayout(QWidget* parent) : QLayout(parent) {}

CardLayout::~CardLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void CardLayout::addItem(QLayoutItem* item) {
    item_list_.append(item);
}

QLayoutItem* CardLayout::itemAt(int index) const {
    return index >= 0 && index < item_list_.size() ? item_list_.at(index) : nullptr;
}

QLayoutItem* CardLayout::takeAt(int index) {
    // Hands the item over to the caller; the null for an empty list is what stops the destructor's
    // loop.
    return index >= 0 && index < item_list_.size() ? item_list_.takeAt(index) : nullptr;
}

int CardLayout::count() const {
    return static_cast<int>(item_list_.size());
}

int CardLayout::Shift() const {
    return std::max(0, spacing());
}

QSize CardLayout::sizeHint() const {
    if (item_list_.isEmpty()) {
        return QSize(0, 0);
    }
    // A floor of 100 by 70 for items whose hints are smaller or invalid.
    QSize hint(100, 70);
    for (const QLayoutItem* item : item_list_) {
        hint = hint.expandedTo(item->sizeHint());
    }
    const int fan = Shift() * count();
    return hint + QSize(fan, fan);
}

QSize CardLayout::minimumSize() const {
    QSize size(0, 0);
    for (const QLayoutItem* item : item_list_) {
        size = size.expandedTo(item->minimumSize());
    }
    const int fan = Shift() * count();
    return size + QSize(fan, fan);
}

void CardLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int n = count();
    if (n == 0) {
        return;
    }
    const int s = Shift();
    // Three cards with a shift of 10 in a width of 130 are 110 wide and start 0, 10 and 20 in, so
    // the last ends at the right edge.
    const int w = rect.width() - s * (n - 1);
    const int h = rect.height() - s * (n - 1);
    for (int i = 0; i < n; ++i) {
        item_list_.at(i)->setGeometry(QRect(rect.x() + i * s, rect.y() + i * s, w, h));
    }
}

}  // namespace vynoa
