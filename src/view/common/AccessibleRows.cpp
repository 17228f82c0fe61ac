/*
 * Gathers the label texts of a row widget, orders them by position and stores the joined string on
 * the list item.
 */
#include "view/common/AccessibleRows.h"

#include <QLabel>
#include <QLayout>
#include <QListWidgetItem>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace vynoa::AccessibleRows {

void ReadAsShown(QListWidgetItem* item, QWidget* row) {
    // Laid out now, so the labels stand where they will show.
    if (row->layout()) {
        row->layout()->activate();
    }
    QList<QLabel*> labels;
    for (QLabel* label : row->findChildren<QLabel*>()) {
        // isHidden is true only for a label hidden explicitly, so a row not yet on screen still
        // gives its texts.
        if (!label->isHidden() && !label->text().trimmed().isEmpty()) {
            labels << label;
        }
    }
    std::stable_sort(labels.begin(), labels.end(), [row](const QLabel* a, const QLabel* b) {
        // Labels may sit in nested containers, so x is compared in the row's coordinates.
        return a->mapTo(row, QPoint(0, 0)).x() < b->mapTo(row, QPoint(0, 0)).x();
    });
    QStringList texts;
    for (const QLabel* label : std::as_const(labels)) {
        texts << label->text().trimmed();
    }
    item->setData(Qt::AccessibleTextRole, texts.join(QStringLiteral("，")));
}

}  // namespace vynoa::AccessibleRows
