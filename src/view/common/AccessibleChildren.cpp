/*
 * Replaces the accessibility interface Qt would give to marked views and scroll areas and to plain
 * widgets in a marked view's rows. The two public functions set dynamic properties on the widget
 * and install one factory; Factory reads those marks when Qt asks for an interface and picks the
 * type. RowsInterface leads from the view down to its row widgets, RowInterface from a row back
 * up. Qt keeps an interface once made, so a mark set after the first query comes too late.
 */
#include "view/common/AccessibleChildren.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QVariant>

#include <utility>

namespace vynoa::AccessibleChildren {

namespace {

constexpr char kRowWidgetsKey[] = "vynoa_accessible_row_widgets";
constexpr char kChildWidgetsKey[] = "vynoa_accessible_child_widgets";
constexpr char kRowMakerKey[] = "vynoa_accessible_row_maker";

// What a view makes its missing row widgets with.
struct RowMaker {
    std::function<QWidget*(int row)> make;
};

// The marked view that shows `widget` in one of its rows, or null.
QAbstractItemView* RowViewOf(const QWidget* widget) {
    QWidget* port = widget->parentWidget();
    auto* view = port ? qobject_cast<QAbstractItemView*>(port->parentWidget()) : nullptr;
    // Only a direct child of the viewport counts; a widget nested deeper in a row has another
    // parent and gives null.
    if (!view || view->viewport() != port || !view->property(kRowWidgetsKey).toBool()) {
        return nullptr;
    }
    return view;
}

QList<QWidget*> RowWidgets(const QAbstractItemView* view) {
    QList<QWidget*> widgets;
    const QAbstractItemModel* model = view->model();
    if (!model) {
        return widgets;
    }
    const QModelIndex root = view->rootIndex();
    const int rows = model->rowCount(root);
    const RowMaker maker = view->property(kRowMakerKey).value<RowMaker>();
    for (int row = 0; row < rows; ++row) {
        QWidget* widget = view->indexWidget(model->index(row, 0, root));
        if (!widget && maker.make) {
            widget = maker.make(row);
        }
        if (widget) {
            widgets << widget;
        }
    }
    return widgets;
}

// A widget of our own made directly on QWidget (a track head, the lanes'
// headers): Qt knows nothing better to show for it than a plain widget.
bool IsPlainWidget(const QWidget* widget) {
    const QMetaObject* meta = widget->metaObject();
    // One step up only: a class derived straight from QWidget passes, one derived from QLabel does
    // not and keeps Qt's own interface.
    return meta == &QWidget::staticMetaObject || meta->superClass() == &QWidget::staticMetaObject;
}

// Collects the row widgets afresh for each query, so no list can go stale, but a mere count may
// create widgets through the maker. Indexes count widgets, not model rows: if row 1 of three has
// none, row 2 is child 1.
class RowsInterface : public QAccessibleWidget {
public:
    explicit RowsInterface(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return static_cast<int>(Rows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> rows = Rows();
        return index >= 0 && index < rows.size() ? QAccessible::queryAccessibleInterface(rows.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* row = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        return row ? static_cast<int>(Rows().indexOf(row)) : -1;
    }

private:
    QList<QWidget*> Rows() const { return RowWidgets(static_cast<QAbstractItemView*>(widget())); }
};

class RowInterface : public QAccessibleWidget {
public:
    explicit RowInterface(QWidget* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    // By default the parent would be the viewport, which RowsInterface does not list as a child.
    // The view is looked up on each call, so a row widget moved out of it falls back to the
    // default.
    QAccessibleInterface* parent() const override {
        if (QAbstractItemView* view = RowViewOf(widget())) {
            return QAccessible::queryAccessibleInterface(view);
        }
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface* Factory(const QString& class_name, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Answered for the object's own class only: the classes it derives from
    // are asked after it, and by then it is settled.
    if (!widget || class_name != QLatin1String(widget->metaObject()->className())) {
        return nullptr;
    }
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    // Tested before the scroll-area mark, since an item view is a scroll area too: with both marks
    // the row widgets win.
    if (view && view->property(kRowWidgetsKey).toBool()) {
        return new RowsInterface(view);
    }
    if (qobject_cast<QAbstractScrollArea*>(widget) && widget->property(kChildWidgetsKey).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::Client);
    }
    if (IsPlainWidget(widget) && RowViewOf(widget)) {
        return new RowInterface(widget);
    }
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

void InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace

void ShowRowWidgets(QAbstractItemView* view, std::function<QWidget*(int row)> make_row) {
    InstallFactory();
    view->setProperty(kRowWidgetsKey, true);
    // An invalid QVariant removes the dynamic property, so a call without a maker drops the
    // earlier one while the row mark stays.
    view->setProperty(kRowMakerKey, make_row ? QVariant::fromValue(RowMaker{std::move(make_row)}) : QVariant());
}

void ShowChildWidgets(QAbstractScrollArea* area) {
    InstallFactory();
    area->setProperty(kChildWidgetsKey, true);
}

}  // namespace vynoa::AccessibleChildren
