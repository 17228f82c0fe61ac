#include "models/diagnostics/AppMessageHandler.h"

#include <QDebug>

#include "models/module/ToolsModuleService.h"

namespace vynoa {

void AppMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Q_UNUSED(context);
    if (message.contains(QLatin1String("LOG_CAT_RENDERING"), Qt::CaseSensitive)) {
        emit ToolsModuleService::GetInstance()->SnSendRenderingLog(message);
    }
    // Written again without a source context. Qt does not enter a handler
    // that is already running on this thread: while the default category is
    // on, this write goes straight to standard error.
    const QMessageLogger logger;
    switch (type) {
        case QtDebugMsg:
            logger.debug().nospace() << message;
            break;
        case QtWarningMsg:
            logger.warning().nospace() << message;
            break;
        case QtCriticalMsg:
            logger.critical().nospace() << message;
            break;
        default:
            logger.info().nospace() << message;
            break;
    }
}

}  // namespace vynoa
