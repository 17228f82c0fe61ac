#include "view/create/NumberField.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QValidator>

namespace vynoa {

void ReturnClearsFocus(QWidget* field) {
    // Every binding of the standard key (Return and keypad Enter): a
    // QKeySequence made from it would hold only the first one.
    auto* shortcut = new QShortcut(QKeySequence::InsertParagraphSeparator, field);
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, field, [field] { field->clearFocus(); });
}

void SetUpNumberField(QLineEdit* field, QValidator* validator, int max_length) {
    QLocale typed = QLocale::c();
    typed.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(typed);
    field->setValidator(validator);
    field->setMaxLength(max_length);
    ReturnClearsFocus(field);
}

}  // namespace vynoa
