#include "models/module/ThreadStarter.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace vynoa {

namespace {

// One thread at most: jobs run one at a time, first posted first. Never
// deleted, so a job posted while the process ends still finds it.
QThreadPool* Pool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool();
        made->setObjectName(QStringLiteral("ThreadStarter"));
        made->setMaxThreadCount(1);
        // Idle after start-up: the thread goes after a few seconds.
        made->setExpiryTimeout(5000);
        return made;
    }();
    return pool;
}

}  // namespace

void ThreadStarter::Post(std::function<void()> job) {
    Pool()->start(std::move(job));
}

void ThreadStarter::WaitForPosted() {
    auto done = std::make_shared<QSemaphore>(0);
    Pool()->start([done] { done->release(); });
    done->acquire();
}

}  // namespace vynoa
