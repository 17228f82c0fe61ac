#include "models/module/ThreadHandOff.h"

#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <utility>

namespace vynoa {
namespace {

// Takes the hand-off through its own address, which reaches run() without a
// read of anything the giving thread wrote.
class HandedJob : public QRunnable {
public:
    explicit HandedJob(std::function<void()> job) : job_(std::move(job)) {}
    void run() override {
        ThreadHandOff::Take(static_cast<QRunnable*>(this));
        job_();
    }

private:
    std::function<void()> job_;
};

}  // namespace

void ThreadHandOff::Start(QThreadPool* pool, std::function<void()> job, int priority) {
    QRunnable* runnable = new HandedJob(std::move(job));
    Give(runnable);
    pool->start(runnable, priority);
}

void ThreadHandOff::Post(QObject* receiver, std::function<void()> call) {
    Give(receiver);
    QMetaObject::invokeMethod(
        receiver,
        [receiver, call = std::move(call)] {
            Take(receiver);
            call();
        },
        Qt::QueuedConnection);
}

}  // namespace vynoa
