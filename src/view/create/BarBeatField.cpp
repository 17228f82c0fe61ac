#include "view/create/BarBeatField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vynoa {

namespace {

constexpr QChar kSeparator = QLatin1Char('|');
// The digits of the bar section.
constexpr int kBarDigits = 3;

}  // namespace

BarBeatField::BarBeatField(QWidget* parent) : QTimeEdit(parent) {
    // A click lands on the field's own line edit.
    lineEdit()->installEventFilter(this);
}

QString BarBeatField::Part(const QString& text, bool bar) {
    const qsizetype separator = text.indexOf(kSeparator);
    if (separator < 0) {
        return bar ? text.trimmed() : QString();
    }
    return (bar ? text.left(separator) : text.mid(separator + 1)).trimmed();
}

QString BarBeatField::TypedBar() const {
    return Part(lineEdit()->displayText(), true);
}

QString BarBeatField::TypedBeat() const {
    return Part(lineEdit()->displayText(), false);
}

void BarBeatField::fixup(QString& input) const {
    // A short bar gets its leading zeros, which the section's own fixing
    // would add after it, as to a fraction.
    const qsizetype separator = input.indexOf(kSeparator);
    const QString bar = Part(input, true);
    bool number = false;
    bar.toInt(&number);
    if (separator > 0 && number && bar.size() < kBarDigits) {
        input = bar.rightJustified(kBarDigits, QLatin1Char('0')) + QLatin1Char(' ') + input.mid(separator);
    }
    QTimeEdit::fixup(input);
}

QDateTimeEdit::Section BarBeatField::SectionAtCaret() const {
    const QLineEdit* line = lineEdit();
    const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    const qsizetype separator = line->text().indexOf(kSeparator);
    return separator < 0 || at <= separator ? MSecSection : SecondSection;
}

void BarBeatField::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool digit = text.size() == 1 && text.at(0).isDigit() &&
                       (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
    const bool edit = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (digit && !typing_) {
        // A new number: the section's text goes, whatever else was selected
        // or wherever the caret stood.
        setSelectedSection(SectionAtCaret());
    }
    if (digit || edit) {
        typing_ = true;
    } else if (event->key() != Qt::Key_Shift) {
        // The caret moved (arrows, Home, End, Tab to the next section) or
        // the field acts (Return): the next digit starts anew.
        typing_ = false;
    }
    QTimeEdit::keyPressEvent(event);
}

void BarBeatField::focusInEvent(QFocusEvent* event) {
    typing_ = false;
    QTimeEdit::focusInEvent(event);
}

bool BarBeatField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        typing_ = false;
    }
    return QTimeEdit::eventFilter(watched, event);
}

}  // namespace vynoa
