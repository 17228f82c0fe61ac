#pragma once
// The typed number fields of the editor's dialogs and top toolbar. UI thread.

class QLineEdit;
class QValidator;
class QWidget;

namespace vynoa {

// Return and Enter in `field` only take its focus away, so that leaving the
// field normalises or commits what was typed: a shortcut on the standard
// key, child of the field and limited to it.
void ReturnClearsFocus(QWidget* field);

// Gives `field` the validator (its range set by the caller), at most
// `max_length` characters and the Return key above. The validator reads the
// C locale without group separators, as QString::toInt and toDouble read the
// text back: a decimal comma or a thousands separator is refused as typed.
void SetUpNumberField(QLineEdit* field, QValidator* validator, int max_length);

}  // namespace vynoa
