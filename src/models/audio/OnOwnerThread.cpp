/*
 * Compares the calling thread with the one the owner lives in now, so an object moved to another
 * thread is checked against its new one.
 */
#include "models/audio/OnOwnerThread.h"

#include <QDebug>
#include <QObject>
#include <QThread>

#include "models/log/AppLogLine.h"

namespace vynoa {

bool OnOwnerThread(const QObject* owner, std::string_view method) {
    if (QThread::currentThread() == owner->thread()) {
        return true;
    }
    qCritical().noquote() << AppLogLine("LOG_CAT_CREATE", method, 0,
                                        QStringLiteral("called off the UI thread, refused"));
    return false;
}

}  // namespace vynoa
