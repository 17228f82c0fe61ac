#include "view/create/BarBeatField.h"

#include <QLineEdit>

namespace vynoa {

namespace {

constexpr QChar kSeparator = QLatin1Char('|');
// The digits of the bar section.
constexpr int kBarDigits = 3;

}  // namespace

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

}  // namespace vynoa
