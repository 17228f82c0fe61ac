#include "view/support/AppQuit.h"

#include <QCoreApplication>
#include <QTimer>

namespace vynoa::test {

void QuitApplicationLoop() {
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

}  // namespace vynoa::test
