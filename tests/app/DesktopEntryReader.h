#pragma once
// Reads back what the association writer wrote, the way desktop launchers
// read it, independently of the writer's code: a key of the
// "[Desktop Entry]" group, and an Exec value split into its arguments
// (string escapes undone first, then the double-quote quoting, then "%%").

#include <QString>
#include <QStringList>

namespace vynoa::test {

// The raw value of `key` in the entry file; a null string when absent.
QString DesktopEntryValue(const QString& path, const QString& key);

// The arguments of an Exec value; field codes such as %f stay as they are.
QStringList ExecArguments(const QString& value);

}  // namespace vynoa::test
