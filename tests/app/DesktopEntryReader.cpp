/*
 * Looks up one key's undecoded value in a file, and splits such a value into arguments in
 * successive passes. Each pass reads the output of the one before, so a backslash meant for the
 * quoting has to be doubled in the file. Malformed input is not reported: an unclosed quote or a
 * trailing backslash still yields arguments.
 */
#include "app/DesktopEntryReader.h"

#include <QFile>

namespace vynoa::test {

QString DesktopEntryValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    bool in_entry = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header clears the flag, so the same key in a later group is not
            // taken.
            in_entry = line == QLatin1String("[Desktop Entry]");
        } else if (in_entry && line.startsWith(key + QLatin1Char('='))) {
            return line.mid(key.size() + 1);
        }
    }
    return QString();
}

QStringList ExecArguments(const QString& value) {
    // String escapes: \s \n \t \r \\.
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // Advancing past the escaped character keeps the second backslash of a pair from
            // starting another escape.
            const QChar next = value.at(++i);
            if (next == QLatin1Char('s')) {
                text += QLatin1Char(' ');
            } else if (next == QLatin1Char('n')) {
                text += QLatin1Char('\n');
            } else if (next == QLatin1Char('t')) {
                text += QLatin1Char('\t');
            } else if (next == QLatin1Char('r')) {
                text += QLatin1Char('\r');
            } else {
                text += next;  // "\\" and anything else
            }
        } else {
            text += c;
        }
    }
    // Arguments: blanks separate, double quotes group, and inside them a
    // backslash escapes " ` $ and itself.
    QStringList arguments;
    QString current;
    // Tells an empty quoted argument from none: a "" b gives three arguments.
    bool started = false;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                QStringLiteral("\"`$\\").contains(text.at(i + 1))) {
                // Four backslashes in the file are two here and add one.
                current += text.at(++i);
            } else if (c == QLatin1Char('"')) {
                // The argument stays open: "a b"c is the single argument a bc.
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (started) {
                arguments << current;
                current.clear();
                started = false;
            }
        } else {
            started = true;
            if (c == QLatin1Char('"')) {
                quoted = true;
            } else {
                current += c;
            }
        }
    }
    if (started) {
        arguments << current;
    }
    // A doubled percent sign is a literal one; field codes stay.
    for (QString& argument : arguments) {
        // Replaced text is not scanned again, so %%%%u becomes %%u.
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

}  // namespace vynoa::test
