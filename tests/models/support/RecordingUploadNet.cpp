/*
 * Answers crash-log uploads without a network. The hub's request signal runs Upload, which records
 * the request, takes the next scripted answer and either replies through the hub's signals or
 * parks the zip's path for ReplyHeld. The script, the parked paths and the records are shared with
 * the test's thread under one mutex, which is released before a reply is emitted.
 */
#include "models/support/RecordingUploadNet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <quazip/quazip.h>

#include "models/ModelsTestSupport.h"

namespace vynoa::test {

ModelProvider::ProviderEntry RecordingUploadNet::Entry(RecordingUploadNet** created) {
    return {ModelProvider::PROVIDER_NETWORK, true, [created] {
                auto* fake = new RecordingUploadNet();
                if (created) {
                    *created = fake;
                }
                return fake;
            }};
}

RecordingUploadNet* RecordingUploadNet::InitProcessHub(const QString& settings_dir) {
    RecordingUploadNet* net = nullptr;
    ModelProvider::GetInstance()->Init({SettingsIn(settings_dir), Entry(&net)});
    return net;
}

void RecordingUploadNet::ReleaseProcessHub() {
    // The settings provider goes with a deferred delete.
    ModelProvider::GetInstance()->SlRelease();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// thread() must already be the provider's own thread here. The deletion is a direct call because a
// queued one would need that thread's event loop, which has ended by then.
void RecordingUploadNet::InitSn(ModelProvider* hub) {
    hub_ = hub;
    // Released with its thread (the hub deletes only the thread).
    connect(
        thread(), &QThread::finished, this, [this] { delete this; }, Qt::DirectConnection);
    connect(hub, &ModelProvider::SnReqUploadCrashLogWithProFileByNet, this, &RecordingUploadNet::Upload);
}

// Adds to the answers still waiting: Script({kFail}) and then Script({kHold}) give fail, hold,
// then success.
void RecordingUploadNet::Script(const QList<Answer>& answers) {
    QMutexLocker lock(&mutex_);
    for (Answer answer : answers) {
        script_.enqueue(answer);
    }
}

void RecordingUploadNet::ReplyHeld(Answer answer) {
    QMetaObject::invokeMethod(this, [this, answer] {
        QString zip_path;
        {
            QMutexLocker lock(&mutex_);
            // With nothing held the answer is dropped, not kept for a later request.
            if (held_.isEmpty()) {
                return;
            }
            zip_path = held_.dequeue();
        }
        Reply(answer, zip_path);
    });
}

QList<RecordingUploadNet::Request> RecordingUploadNet::Requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

int RecordingUploadNet::Count() const {
    return static_cast<int>(Requests().size());
}

void RecordingUploadNet::Upload(bool is_fragment, const QString& zip_path) {
    Request request;
    request.is_fragment = is_fragment;
    request.zip_path = zip_path;
    request.zip_existed = QFileInfo::exists(zip_path);
    QuaZip zip(zip_path);
    // A zip that cannot be opened leaves the entries empty; zip_existed tells a missing file from
    // an unreadable one.
    if (zip.open(QuaZip::mdUnzip)) {
        request.entries = zip.getFileNameList();
        request.entries.sort();
        zip.close();
    }
    Answer answer = kSucceed;
    {
        // Recorded and parked under one lock, so a test that sees the count rise can call
        // ReplyHeld at once.
        QMutexLocker lock(&mutex_);
        requests_ << request;
        if (!script_.isEmpty()) {
            answer = script_.dequeue();
        }
        if (answer == kHold) {
            held_.enqueue(zip_path);
            return;
        }
    }
    Reply(answer, zip_path);
}

void RecordingUploadNet::Reply(Answer answer, const QString& zip_path) {
    const QFileInfo zip(zip_path);
    emit hub_->SnRepUploadProgressChangedByNet(zip.size(), zip.size());
    if (answer == kFail) {
        emit hub_->SnRepUploadCrashLogWithProFileFailByNet(QStringLiteral("{\"code\":500}"));
    } else {
        emit hub_->SnRepUploadCrashLogWithProFileSuccessByNet(QStringLiteral("{\"code\":0}"));
    }
}

}  // namespace vynoa::test
