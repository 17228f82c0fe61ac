#include "view/common/ButtonKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "view/common/KeyboardFocusStyle.h"

namespace vynoa {

void ReturnClicks(QAbstractButton* button) {
    // Two shortcuts on one key would only be ambiguous.
    if (button->findChild<QShortcut*>(QLatin1String(kReturnClicksName), Qt::FindDirectChildrenOnly)) {
        return;
    }
    // Every binding of the standard key (Return and keypad Enter): a
    // QKeySequence made from it would hold only the first one.
    auto* shortcut = new QShortcut(QKeySequence::InsertParagraphSeparator, button);
    shortcut->setObjectName(QLatin1String(kReturnClicksName));
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

void ReturnClicksAll(QWidget* root) {
    const QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->focusPolicy() & Qt::TabFocus) {
            ReturnClicks(button);
        }
    }
}

bool TogglesOnSpace(const QWidget* focus) {
    if (!focus || !focus->isEnabled() || !KeyboardFocusStyle::ShowsKeyboardFocus(focus)) {
        return false;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus)) {
        return button->isCheckable();
    }
    const auto* list = qobject_cast<const QAbstractItemView*>(focus);
    const QModelIndex current = list ? list->currentIndex() : QModelIndex();
    return current.isValid() && (current.flags() & Qt::ItemIsUserCheckable);
}

}  // namespace vynoa
