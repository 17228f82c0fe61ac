/*
 * Plays scripted rendering replies to the requests that arrive through the hub. A request is
 * recorded in SlRendering, the script flags are read under the same lock, and the answer goes out
 * through Reply once that lock is released. Passes that get no immediate final answer are kept
 * only as two counters, which ReplyToPending later turns into replies. The test thread changes
 * flags and reads records under the mutex, while replies are posted to the fake's own thread.
 */
#include "models/support/FakeRenderingProvider.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

namespace vynoa::test {

const QString FakeRenderingProvider::kFailureText = QStringLiteral("合成失败");

// The pointer is written when the returned factory runs, not when Entry returns, so the variable
// behind created must still exist then. Null is accepted and skips the store.
ModelProvider::ProviderEntry FakeRenderingProvider::Entry(FakeRenderingProvider** created) {
    return {ModelProvider::PROVIDER_WORK_RENDERING, true, [created] {
                auto* fake = new FakeRenderingProvider();
                if (created) {
                    *created = fake;
                }
                return fake;
            }};
}

// thread() is read during this call, so the fake must already live on the thread whose end should
// delete it. The finished signal comes after that thread's event loop has stopped, hence the
// direct connection.
void FakeRenderingProvider::InitSn(ModelProvider* hub) {
    hub_ = hub;
    // Released with its thread (the hub deletes only the thread), so tests
    // stay clean under the leak checker.
    connect(
        thread(), &QThread::finished, this, [this] { delete this; }, Qt::DirectConnection);
    connect(hub, &ModelProvider::SnReqRenderingByWorkRendering, this, &FakeRenderingProvider::SlRendering);
}

void FakeRenderingProvider::SlRendering(vynoa::WorkRenderingRequestEvent event) {
    Request request;
    request.type = event.GetType();
    request.params = event.GetParams();
    bool hold = false;
    bool silent_release = false;
    {
        // Recording and copying the flags under one lock fixes the answer: once a test sees a
        // request in Requests(), a later HoldPasses cannot change how it is handled.
        QMutexLocker lock(&mutex_);
        requests_ << request;
        hold = hold_;
        silent_release = silent_release_;
        // Export passes leave here whatever hold_ says, so they get no "started" reply and never
        // count in held_.
        if (request.IsExportPass()) {
            ++pending_exports_;
            return;
        }
        if ((request.type == kSinging || request.type == kParameter) && hold) {
            ++held_;
        }
        if (request.type == kInterrupt) {
            held_ = 0;  // the pending passes are dropped
            pending_exports_ = 0;
        }
    }
    switch (request.type) {
        case kRelease:
            if (!silent_release) {
                Reply(kReleased);
            }
            break;
        // With hold set, reply 0 still goes out now and only reply 1 waits.
        case kSinging:
            Reply(kStarted);
            if (!hold) {
                Reply(kPrepared);
            }
            break;
        case kParameter:
            if (!hold) {
                Reply(kPrepared);
            }
            break;
        case kInterrupt:
            // A missing code reads as 0 and so takes the failure branch.
            if (request.params.value("wr_error_code").toInt() == 1) {
                Reply(kInterrupted);
            } else {
                Reply(kFailed, kFailureText);
            }
            break;
        default:
            break;  // seek and endpoint change: no reply
    }
}

void FakeRenderingProvider::Reply(int type, const QString& text) {
    WorkRenderingResponseEvent reply(type);
    reply.SetUserText(text);
    {
        // This takes mutex_ itself, so callers must not hold it: QMutex is not recursive by
        // default. The type is stored before the emit, so a receiver already finds it in
        // Replies().
        QMutexLocker lock(&mutex_);
        replies_ << type;
    }
    emit hub_->SnRepRenderingByWorkRendering(reply);
}

void FakeRenderingProvider::HoldPasses(bool hold) {
    QMutexLocker lock(&mutex_);
    hold_ = hold;
}

void FakeRenderingProvider::SetSilentOnRelease(bool silent) {
    QMutexLocker lock(&mutex_);
    silent_release_ = silent;
}

void FakeRenderingProvider::ReleaseHeldPasses() {
    ReplyToPending(&FakeRenderingProvider::held_, kPrepared);
}

void FakeRenderingProvider::FinishExportPass() {
    ReplyToPending(&FakeRenderingProvider::pending_exports_, kAllSingingDone);
}

// The member pointer picks the counter, which is read when the queued call runs, not when it is
// posted. Two held passes give count 2, leave held_ at 0 and send reply 1 twice; if an interrupt
// was handled first, count is 0 and nothing is sent.
void FakeRenderingProvider::ReplyToPending(int FakeRenderingProvider::*pending, int type) {
    QMetaObject::invokeMethod(
        this,
        [this, pending, type] {
            int count = 0;
            {
                QMutexLocker lock(&mutex_);
                count = std::exchange(this->*pending, 0);
            }
            for (int i = 0; i < count; ++i) {
                Reply(type);
            }
        },
        Qt::QueuedConnection);
}

// The reply is captured by value, so the caller's object may go away before the queued call runs.
// It appears in Replies() only from then on.
void FakeRenderingProvider::Post(const WorkRenderingResponseEvent& reply) {
    QMetaObject::invokeMethod(
        this,
        [this, reply] {
            {
                QMutexLocker lock(&mutex_);
                replies_ << reply.GetType();
            }
            emit hub_->SnRepRenderingByWorkRendering(reply);
        },
        Qt::QueuedConnection);
}

QList<FakeRenderingProvider::Request> FakeRenderingProvider::Requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

QList<FakeRenderingProvider::Request> FakeRenderingProvider::Requests(int type) const {
    QList<Request> matching;
    for (const Request& request : Requests()) {
        if (request.type == type) {
            matching << request;
        }
    }
    return matching;
}

int FakeRenderingProvider::Count(int type) const {
    return static_cast<int>(Requests(type).size());
}

FakeRenderingProvider::Request FakeRenderingProvider::Last(int type) const {
    const QList<Request> matching = Requests(type);
    return matching.isEmpty() ? Request() : matching.last();
}

QList<int> FakeRenderingProvider::Replies() const {
    QMutexLocker lock(&mutex_);
    return replies_;
}

int FakeRenderingProvider::HeldPasses() const {
    QMutexLocker lock(&mutex_);
    return held_;
}

int FakeRenderingProvider::PendingExportPasses() const {
    QMutexLocker lock(&mutex_);
    return pending_exports_;
}

void FakeRenderingProvider::Drain() {
    // Events reach the provider in the order they were posted: once this
    // empty call has run on its thread, every request posted before it has
    // been recorded (and answered).
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [] {}, Qt::BlockingQueuedConnection);
    }
}

void FakeRenderingProvider::Clear() {
    // Must come before the lock: the requests being drained need mutex_ in SlRendering. The script
    // flags and both pending counters keep their values.
    Drain();
    QMutexLocker lock(&mutex_);
    requests_.clear();
    replies_.clear();
}

}  // namespace vynoa::test
