/*
 * Runs the application's event loop just long enough for a queued quit to end it, and remembers
 * that in a process-wide flag.
 */
#include "view/support/AppQuit.h"

#include <QCoreApplication>
#include <QTimer>

namespace vynoa::test {

namespace {

bool& LoopEnded() {
    static bool ended = false;
    return ended;
}

}  // namespace

void QuitApplicationLoop() {
    LoopEnded() = true;
    // Queued before exec(), since a quit without a running loop has no effect.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

bool ApplicationLoopEnded() {
    return LoopEnded();
}

}  // namespace vynoa::test
