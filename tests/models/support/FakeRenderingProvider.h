#pragma once
// A stand-in for the rendering provider (provider 0), for tests that put it
// into a hub on its own thread, the process-wide one included:
//
//     FakeRenderingProvider* rendering = nullptr;
//     ModelProvider::GetInstance()->Init({FakeRenderingProvider::Entry(&rendering)});
//
// It records every request it receives (type and parameters, in order) and
// answers from a script that follows the real provider's protocol, emitting
// the replies on its own thread through the hub, so receivers on the UI
// thread get them queued exactly as in the program:
//
//   request                      reply
//   5 release                    3 released
//   0 singing pass               0 started, then 1 prepared
//   1 parameter pass             1 prepared
//   0 with "export_audio"        nothing until FinishExportPass(): 6 all done
//   4 interrupt, code 1          2 interrupted by the user
//   4 interrupt, other code      8 failed, with kFailureText
//   2 seek, 3 endpoint change    nothing
//
// HoldPasses(true) keeps the "prepared" replies of passes (0 and 1) back
// until ReleaseHeldPasses(), so a test can look at the editing gate while a
// pass is in progress; an interrupt answers and drops the held passes and
// the pending export passes, as the real provider drops its pending work.
// SetSilentOnRelease(true) leaves release requests unanswered. Post() sends any reply a test
// wants (fragment done, a failure notice...).
//
// The test thread may call every public function at any time: scripts and
// records are guarded by a mutex, and replies are always emitted from the
// provider's thread. The fake deletes itself when its thread ends (the hub
// releases it through ModelProvider::SlRelease).

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/provider/ModelProviderInterface.h"

namespace vynoa::test {

class FakeRenderingProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    // Request types.
    enum RequestType { kSinging = 0, kParameter = 1, kSeek = 2, kEndpoint = 3, kInterrupt = 4, kRelease = 5 };
    // Reply types.
    enum ReplyType {
        kStarted = 0,
        kPrepared = 1,
        kInterrupted = 2,
        kReleased = 3,
        kSingingFragmentDone = 4,
        kParameterFragmentDone = 5,
        kAllSingingDone = 6,
        kFailed = 8,
    };
    // The user text of reply 8.
    static const QString kFailureText;

    // One request as received.
    struct Request {
        int type = -1;
        QVariantMap params;
        bool IsExportPass() const { return type == kSinging && params.value("export_audio").toBool(); }
    };

    // A hub entry that creates the fake on a thread of its own and stores it
    // in *created.
    static ModelProvider::ProviderEntry Entry(FakeRenderingProvider** created);

    void InitSn(ModelProvider* hub) override;

    // ---- Script (any thread) ----
    void HoldPasses(bool hold);
    // With true, release requests are recorded but never answered (a
    // rendering thread that hangs).
    void SetSilentOnRelease(bool silent);
    // Sends the held "prepared" replies now (in request order).
    void ReleaseHeldPasses();
    // Answers the pending export passes with 6 (one reply per pass).
    void FinishExportPass();
    // Emits `reply` from the provider's thread.
    void Post(const WorkRenderingResponseEvent& reply);

    // ---- Records (any thread) ----
    QList<Request> Requests() const;
    QList<Request> Requests(int type) const;
    int Count(int type) const;
    // The most recent request of that type (type -1 when there was none).
    Request Last(int type) const;
    // Replies emitted so far, by type, in order.
    QList<int> Replies() const;
    int HeldPasses() const;
    int PendingExportPasses() const;
    // Returns once every request sent before the call has been received.
    void Drain();
    // Forgets the requests and replies so far, after Drain: requests still
    // on their way when a test case ends do not count for the next one.
    void Clear();

private slots:
    void SlRendering(vynoa::WorkRenderingRequestEvent event);

private:
    // Provider thread.
    void Reply(int type, const QString& text = QString());
    // Answers each of the `pending` requests with `type` on the provider's
    // thread (any thread may call it).
    void ReplyToPending(int FakeRenderingProvider::*pending, int type);

    ModelProvider* hub_ = nullptr;
    mutable QMutex mutex_;
    QList<Request> requests_;
    QList<int> replies_;
    bool hold_ = false;
    bool silent_release_ = false;
    int held_ = 0;
    int pending_exports_ = 0;
};

}  // namespace vynoa::test
