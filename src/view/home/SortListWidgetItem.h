#pragma once
// A list item ordered by its Qt::UserRole data read as T (the works lists
// sort their rows by modification time this way).

#include <QListWidgetItem>
#include <QVariant>

namespace vynoa {

template <class T>
class SortListWidgetItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;

    bool operator<(const QListWidgetItem& other) const override {
        return data(Qt::UserRole).template value<T>() < other.data(Qt::UserRole).template value<T>();
    }
};

}  // namespace vynoa
