#pragma once
// A stand-in for the network provider (provider 1) that serves the crash-log
// upload only, on a thread of its own in a test's hub:
//
//     RecordingUploadNet* net = nullptr;
//     hub->Init({test::SettingsIn(dir), RecordingUploadNet::Entry(&net)});
//
// or, for code that uses the process's hub, InitProcessHub(dir).
//
// It records every upload request with the names of the files in the zip
// (read when the request arrives, before any reply can delete it) and
// answers as scripted: with success (the default), with failure, or not at
// all until the test calls ReplyHeld. Replies go out through the hub from
// the provider's thread, as the real provider's do.

#include <QList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QStringList>

#include "models/provider/ModelProvider.h"
#include "models/provider/ModelProviderInterface.h"

namespace vynoa::test {

class RecordingUploadNet : public ModelProviderInterface {
    Q_OBJECT
public:
    enum Answer { kSucceed, kFail, kHold };

    struct Request {
        bool is_fragment = true;
        QString zip_path;
        bool zip_existed = false;
        QStringList entries;  // sorted
    };

    static ModelProvider::ProviderEntry Entry(RecordingUploadNet** created);
    // Initialises the process's hub with a settings store in `settings_dir`
    // and this provider, which it returns; ReleaseProcessHub undoes it.
    static RecordingUploadNet* InitProcessHub(const QString& settings_dir);
    static void ReleaseProcessHub();

    void InitSn(ModelProvider* hub) override;

    // Answers of the next requests in turn; kSucceed once they are used.
    void Script(const QList<Answer>& answers);
    // Answers the oldest held request (any thread).
    void ReplyHeld(Answer answer);

    QList<Request> Requests() const;
    int Count() const;

private:
    void Upload(bool is_fragment, const QString& zip_path);
    void Reply(Answer answer, const QString& zip_path);

    ModelProvider* hub_ = nullptr;
    mutable QMutex mutex_;
    QQueue<Answer> script_;
    QQueue<QString> held_;
    QList<Request> requests_;
};

}  // namespace vynoa::test
