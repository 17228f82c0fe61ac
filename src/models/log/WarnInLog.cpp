/*
 * Sends the line to both Qt's message handler and glog; any type other than QtCriticalMsg goes out
 * as a warning.
 */
#include "models/log/WarnInLog.h"

#include <QDebug>

#include <glog/logging.h>

namespace vynoa {

void WarnInLog(const QString& line, QtMsgType type) {
    if (type == QtCriticalMsg) {
        qCritical().noquote() << line;
        LOG(ERROR) << line.toStdString();
    } else {
        qWarning().noquote() << line;
        LOG(WARNING) << line.toStdString();
    }
}

}  // namespace vynoa
