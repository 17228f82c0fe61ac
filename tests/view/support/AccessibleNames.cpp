/*
 * Reads from Qt's accessibility interfaces what names widgets carry, and reports focused widgets
 * that have none. The Tab walk asks the one-window check again at each stop and merges the
 * answers, while the row reader works on its own with a rebuilt interface.
 */
#include "view/support/AccessibleNames.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace vynoa::test {

namespace {

QString NameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

}  // namespace

QStringList AccessibleRowNames(QWidget* list) {
    // The query makes an interface if none is cached, so this drops whichever one exists; the
    // second query then builds one without old children.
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
        // A null child still adds an empty string, so entry i of the result stays child i.
        names << (row ? row->text(QAccessible::Name) : QString());
    }
    return names;
}

QStringList NamelessFocused(QWidget* window) {
    QStringList nameless;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // hasFocus() follows the focus proxy, so an inner editor that hands its focus to its
        // parent would be reported besides that parent.
        const bool own_line_edit = widget->focusProxy() && widget->focusProxy() == widget->parentWidget();
        if (widget->window() != window || !widget->hasFocus() || own_line_edit) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
            nameless << NameOf(widget);
        }
    }
    return nameless;
}

QStringList NamelessAroundTheTabRing(QWidget* window, int max_tabs) {
    QStringList nameless;
    // The key press may delete the window; the loop then ends before touching it again.
    QPointer<QWidget> alive(window);
    QWidget* first = QApplication::focusWidget();
    for (int tab = 0; tab < max_tabs && alive; ++tab) {
        QWidget* focus = QApplication::focusWidget();
        // The first stop is equal to `first` by definition, so the comparison counts only from the
        // second stop on.
        if (!focus || (tab > 0 && focus == first)) {
            break;
        }
        for (const QString& name : NamelessFocused(window)) {
            if (!nameless.contains(name)) {
                nameless << name;
            }
        }
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return nameless;
}

}  // namespace vynoa::test
