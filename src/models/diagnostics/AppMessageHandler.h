#pragma once
// The process's Qt message handler (installed by start-up with
// qInstallMessageHandler). A line that carries the rendering tag
// LOG_CAT_RENDERING goes, whole, to ToolsModuleService::SnSendRenderingLog
// for the rendering-log window; every message is then written again through
// Qt's default category at its own level (fatal as info).
//
// Start-up switches the default category off for every level first, so in a
// normal run the program's own lines (all of the default category) never
// reach this handler and the second write is dropped: the handler sees the
// messages of Qt's named categories and fatal messages only. Any thread.

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

namespace vynoa {

void AppMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

}  // namespace vynoa
