#pragma once
// A warning that must reach the program's log file and the terminal: the
// running program switches Qt's own messages off (its message handler never
// sees them), so the line goes to the engine's log (glog, its file and the
// terminal) as well as to Qt's message handler (the log monitor, the tests).
// For what the user may ask about later: a file of the program that was not
// used, a setting not saved.
//
//     WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS", text));
//     WarnInLog(APP_LOG_LINE("LOG_CAT_DATABASE", text), QtCriticalMsg);   // an error
//
// Any thread.

#include <QString>
#include <QtGlobal>

namespace vynoa {

// `type`: QtWarningMsg (a glog warning) or QtCriticalMsg (a glog error).
void WarnInLog(const QString& line, QtMsgType type = QtWarningMsg);

}  // namespace vynoa
