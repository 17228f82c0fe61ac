#pragma once
// The report queue: every call into the report client runs here, on one
// thread, one at a time, in posting order. Callers anywhere build a
// SentryEvent, post it and return at once; the queue opens the client at
// start-up (KIND_INIT), closes it at shut-down (KIND_CLOSE), forgets the user
// at logout and sends usage events to the report service.
//
//     SentryCenter::GetInstance()->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
//
// PostEvent only copies the record and queues the task: reading the
// settings, writing the queue folder and talking to the service all happen
// on the queue's thread, so no poster waits for the disk or the network.
// The process's queue reads the DSN from app_setting_report_dsn, the extra
// certificates from app_setting_extra_ca_file and keeps its folder in the
// data folder's sentry_data_base; tests build queues of their own with other
// settings.
//
// Nothing is sent once the program's end has begun (HoldSending): tasks
// still run in order, but a usage event posted from then on (the exit event)
// is only written to the folder, and the next start sends it. Before the
// objects the queue's thread uses go (the application object, Qt's and the
// process's static objects), the end waits for that thread (FinishForExit,
// bounded); a thread still busy then is not left running under the static
// destructors: the caller ends the process at once.
//
// At destruction tasks not started are dropped and the running one gets up
// to 2000 ms in all; a send still in progress then ends unanswered, its
// event stays in the folder for the next start.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "models/diagnostics/SentryEvent.h"
#include "models/module/ProcessSingleton.h"

class QThreadPool;

namespace vynoa {

class ReportClient;

class SentryCenter : public QObject {
    Q_OBJECT
public:
    // Where KIND_INIT finds its settings; each is read on the queue's thread
    // when the task runs.
    struct Config {
        std::function<QString()> dsn;
        std::function<QString()> extra_ca_file;
        std::function<QString()> database_dir;
    };

    static constexpr int kExitWaitMs = 2000;

    static SentryCenter* GetInstance() { return ProcessSingleton<SentryCenter>::Get(); }
    // The settings store and the data folder of this process.
    static Config ProgramConfig();

    explicit SentryCenter(Config config);
    ~SentryCenter() override;

    // Any thread. Copies the event and queues its task; returns at once.
    void PostEvent(const SentryEvent& event);

    // Waits until every task posted before the call has run; false on
    // timeout. For shut-down paths and tests.
    bool WaitForIdle(int timeout_ms);

    // Any thread. The program's end has begun: no request starts from now
    // on and the one in progress ends unanswered (its event stays in the
    // folder); usage events are written to the folder for the next start.
    void HoldSending();
    // The end, before what the queue's thread uses goes: HoldSending, then
    // waits at most `timeout_ms` for every task posted so far (they only
    // write to the folder now). False when one still runs: its thread must
    // not outlive the process's objects, the caller ends the process.
    bool FinishForExit(int timeout_ms);

private:
    class SentryTask;
    friend class ProcessSingleton<SentryCenter>;
    SentryCenter();

    std::shared_ptr<const Config> config_;
    std::shared_ptr<ReportClient> client_;
    std::unique_ptr<QThreadPool> pool_;
};

}  // namespace vynoa
