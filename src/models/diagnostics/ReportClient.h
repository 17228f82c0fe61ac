#pragma once
// The report service's client: turns usage records into envelopes, keeps
// them in the queue folder and sends them over HTTPS, one request at a time.
//
// Every call but Stop and AbortRequest is made on the report queue's one
// thread (SentryCenter), one at a time; sending blocks that thread, never
// its posters. An event is written to the folder before it is sent and
// removed after a 2xx answer or a 4xx other than 429 (the service will never
// take it); any other outcome keeps it for the next event or the next Open.

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QString>

#include <atomic>
#include <memory>

#include "models/diagnostics/ReportDsn.h"

class QEventLoop;
class QNetworkAccessManager;

namespace vynoa {

class ReportStore;
class SentryEvent;

class ReportClient {
public:
    struct Settings {
        QString dsn;            // the service's address with its key
        QString extra_ca_file;  // PEM certificates trusted besides the system's; may be empty
        QString database_dir;   // the queue folder
    };

    static constexpr int kRequestTimeoutMs = 10000;

    ReportClient();
    ~ReportClient();
    ReportClient(const ReportClient&) = delete;
    ReportClient& operator=(const ReportClient&) = delete;

    // Starts sending to the settings' service and sends what waits in the
    // folder. A DSN that is not HTTPS (or HTTP to this machine) is refused
    // with one warning: the client stays closed and sends nothing.
    void Open(const Settings& settings);
    // Stops sending: events captured until the next Open are dropped.
    void Close();
    bool IsOpen() const { return open_; }

    // The user attached to later events; RemoveUser forgets it.
    void SetUser(const QJsonObject& user) { user_ = user; }
    void RemoveUser() { user_ = QJsonObject(); }

    // Writes the event to the folder and sends everything waiting, oldest
    // first. Dropped while closed.
    void Capture(const SentryEvent& event);

    // ---- any thread ----
    // The program is ending: no request starts from now on (no proxy lookup,
    // no connection). Events captured from now on are still written to the
    // folder; the next start's Open sends them.
    void Stop();
    // The request in progress, if any, ends now unanswered.
    void AbortRequest();

private:
    void Flush();
    // The HTTP status of the answer; 0 when there was none.
    int Post(QNetworkAccessManager* manager, const QByteArray& body);

    bool open_ = false;
    ReportDsn dsn_;
    QList<QSslCertificate> extra_cas_;
    std::unique_ptr<ReportStore> store_;
    QJsonObject user_;

    std::atomic<bool> stopping_{false};
    QMutex abort_mutex_;
    bool abort_requested_ = false;     // guarded by abort_mutex_
    QEventLoop* waiting_ = nullptr;     // the loop of the request in progress; guarded
};

}  // namespace vynoa
