/*
 * Filters the whole application's events and acts only on ShortcutOverride, which Qt sends to the
 * focused widget before it matches a key against the shortcuts. The decision goes by the focused
 * widget, not by the watched object: first whether that widget wants the key, then whether it
 * belongs to the guarded window. Other events pass through untouched.
 */
#include "view/create/TextFieldKeyGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "view/common/ButtonKeys.h"
#include "view/common/EditorKeys.h"

namespace vynoa {

namespace {

// `widget` is `window` or sits in it (floating docks included).
bool BelongsTo(const QWidget* widget, const QWidget* window) {
    // Parents are followed across window borders, so a floating dock still leads to its main
    // window; a null widget gives false.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == window) {
            return true;
        }
    }
    return false;
}

}  // namespace

TextFieldKeyGuard::TextFieldKeyGuard(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

TextFieldKeyGuard::~TextFieldKeyGuard() {
    qApp->removeEventFilter(this);
}

bool TextFieldKeyGuard::IsTextField(const QWidget* widget) {
    if (const auto* view = qobject_cast<const QGraphicsView*>(widget)) {
        const QGraphicsScene* scene = view->scene();
        const auto* proxy =
            scene ? qgraphicsitem_cast<const QGraphicsProxyWidget*>(scene->focusItem()) : nullptr;
        const QWidget* embedded = proxy ? proxy->widget() : nullptr;
        if (!embedded) {
            return false;
        }
        // The embedded widget's focused child is judged, or the widget itself when no child has
        // the focus.
        const QWidget* inner = embedded->focusWidget();
        return IsTextField(inner ? inner : embedded);
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool TextFieldKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const QWidget* focus = QApplication::focusWidget();
    const QKeyCombination typed = key->keyCombination();
    const bool space = typed == QKeyCombination(Qt::Key_Space);
    // Modifiers are part of the combination, so Ctrl+Space does not equal Key_Space and is never
    // kept for a toggle.
    const bool kept = IsTextField(focus) ? EditorKeys::IsSingleKey(typed) : space && TogglesOnSpace(focus);
    if (!kept || !BelongsTo(focus, window_)) {
        return QObject::eventFilter(watched, event);
    }
    // Accepted, the check tells the shortcuts to stand back; the key then
    // comes to the field (or the toggle) as a key press.
    key->accept();
    // Returning true ends delivery here: the watched object does not get the check and cannot
    // change the answer.
    return true;
}

}  // namespace vynoa
