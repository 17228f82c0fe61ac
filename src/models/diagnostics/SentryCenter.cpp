/*
 * Runs the report client's work as tasks on a pool with a single thread. PostEvent wraps each
 * record in a SentryTask, whose run method picks the client call by the record's kind. The tasks
 * share the configuration and the client with the center, while the calls that stop or abort
 * sending go to the client directly, from the caller's thread, without queuing behind the tasks.
 */
#include "models/diagnostics/SentryCenter.h"

#include <QDeadlineTimer>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <vector>

#include "common/Constants.h"
#include "common/FileUtils.h"
#include "models/diagnostics/ReportClient.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {

// Owns a copy of the event and shared references to the rest, so a task still running after the
// center is destroyed keeps its client and configuration alive.
class SentryCenter::SentryTask : public QRunnable {
public:
    SentryTask(const SentryEvent& event, std::shared_ptr<const Config> config, std::shared_ptr<ReportClient> client)
        : event_(event), config_(std::move(config)), client_(std::move(client)) {
        setAutoDelete(true);
    }

    void run() override {
        switch (event_.GetKind()) {
        case SentryEvent::KIND_INIT: {
            ReportClient::Settings settings;
            // A function left unset in Config gives an empty string; calling an empty
            // std::function would throw.
            settings.dsn = config_->dsn ? config_->dsn() : QString();
            settings.extra_ca_file = config_->extra_ca_file ? config_->extra_ca_file() : QString();
            settings.database_dir = config_->database_dir ? config_->database_dir() : QString();
            client_->Open(settings);
            break;
        }
        case SentryEvent::KIND_CLOSE:
            client_->Close();
            break;
        case SentryEvent::KIND_REMOVE_USER:
            client_->RemoveUser();
            break;
        case SentryEvent::KIND_USAGE_EVENT:
            client_->Capture(event_);
            break;
        default:
            break;
        }
    }

private:
    SentryEvent event_;
    std::shared_ptr<const Config> config_;
    std::shared_ptr<ReportClient> client_;
};

SentryCenter::Config SentryCenter::ProgramConfig() {
    Config config;
    config.dsn = [] {
        const QString dsn = ModelProvider::GetInstance()->GetStringValue(
            SETTING_GROUP_APP, SETTING_KEY_REPORT_DSN, REPORT_DSN);
        // A setting that reads as empty also falls back to the built-in value.
        return dsn.isEmpty() ? REPORT_DSN : dsn;
    };
    config.extra_ca_file = [] {
        return ModelProvider::GetInstance()->GetStringValue(SETTING_GROUP_APP, SETTING_KEY_EXTRA_CA_FILE,
                                                            QString());
    };
    config.database_dir = [] { return FileUtils::GetSentryDatabaseDir(); };
    return config;
}

SentryCenter::SentryCenter() : SentryCenter(ProgramConfig()) {}

SentryCenter::SentryCenter(Config config)
    : config_(std::make_shared<const Config>(std::move(config))),
      client_(std::make_shared<ReportClient>()),
      pool_(std::make_unique<QThreadPool>()) {
    // One thread, together with the equal priority of all tasks, makes them run in posting order.
    // The negative expiry below keeps that thread alive while idle.
    pool_->setMaxThreadCount(1);
    pool_->setExpiryTimeout(-1);
}

SentryCenter::~SentryCenter() {
    // Waiting tasks are dropped first, or the pool would start the next one as soon as the running
    // one ended.
    pool_->clear();
    client_->Stop();
    // Most of the time for the running task to end on its own; then its send
    // is cut short (the event stays in the folder) and it ends at once.
    constexpr int kAbortGraceMs = 250;
    // The first wait gets 2000 - 250 = 1750 ms, which leaves 250 ms for the task to end after the
    // abort.
    if (pool_->waitForDone(kExitWaitMs - kAbortGraceMs)) {
        return;
    }
    client_->AbortRequest();
    if (pool_->waitForDone(kAbortGraceMs)) {
        return;
    }
    // Stuck (a hung disk): abandoned with the process. Kept reachable, and
    // not deleted, since deleting a pool waits for its tasks.
    qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("report task still running; abandoned"));
    static std::vector<QThreadPool*>* const abandoned = new std::vector<QThreadPool*>();
    // release() keeps the unique_ptr from deleting the pool, whose destructor would block on the
    // stuck task.
    abandoned->push_back(pool_.release());
}

void SentryCenter::PostEvent(const SentryEvent& event) {
    pool_->start(new SentryTask(event, config_, client_), 0);
}

void SentryCenter::HoldSending() {
    // Stop comes before the abort so that no new request can start once the current one has been
    // cut off.
    client_->Stop();
    client_->AbortRequest();
}

bool SentryCenter::FinishForExit(int timeout_ms) {
    HoldSending();
    return pool_->waitForDone(timeout_ms);
}

bool SentryCenter::WaitForIdle(int timeout_ms) {
    // Shared with the queued task because this call may time out and return before the task runs;
    // a semaphore on the stack would be gone by then. Tasks posted later don't prolong the wait,
    // unlike waitForDone in FinishForExit.
    auto done = std::make_shared<QSemaphore>(0);
    pool_->start([done] { done->release(); }, 0);
    return done->tryAcquire(1, timeout_ms);
}

}  // namespace vynoa
