#pragma once
// The application's log line: "[" category "]" "[" qualified method ":" line
// "]" "[ThreadId" id "]" text, with no blanks between the parts. The message
// handler recognises a category by the tag in the first brackets (for
// example LOG_CAT_RENDERING), so every line of the program's own code is
// written through this one format:
//
//     qDebug().noquote() << AppLogLine("LOG_CAT_WORK", "vynoa::UserWorkCenter::OpenWork", __LINE__, text);

#include <QString>
#include <QThread>

namespace vynoa {

inline QString AppLogLine(const char* category, const char* method, int line, const QString& text) {
    return QStringLiteral("[%1][%2:%3][ThreadId%4]%5")
        .arg(QLatin1String(category), QLatin1String(method))
        .arg(line)
        .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
        .arg(text);
}

}  // namespace vynoa
