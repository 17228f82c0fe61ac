/*
 * Turns events into envelopes, stores them as files and posts them to the report service in queue
 * order. Open checks the settings, sets up the store and flushes what is left from before; Capture
 * adds one event and flushes again. Flush walks the pending files and has Post send them, blocking
 * its thread in a local event loop until an answer, the timeout or an abort. Stop and AbortRequest
 * come from other threads and reach this work through the atomic stopping_ and the fields under
 * abort_mutex_.
 */
#include "models/diagnostics/ReportClient.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include "common/FileUtils.h"
#include "models/diagnostics/ReportEnvelope.h"
#include "models/diagnostics/ReportStore.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/kavu/SecretMask.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"

namespace vynoa {
namespace {

// The texts quote the report address and the reply's error text.
void Warn(std::string_view method, int line, const QString& text) {
    qWarning().noquote() << AppLogLine("LOG_CAT_NETWORK", method, line, Kavu::SecretMask::apply(text));
}

// 2xx: taken. 4xx but 429: refused for good (malformed, unknown project,
// revoked key); sending it again would only be refused again.
bool IsSettled(int status) {
    // So 200 and 400 remove the event, while 302, 429, 503 and 0 (no answer) keep it.
    return (status >= 200 && status < 300) || (status >= 400 && status < 500 && status != 429);
}

}  // namespace

ReportClient::ReportClient() = default;
ReportClient::~ReportClient() = default;

void ReportClient::Open(const Settings& settings) {
    // Closed first, so that a refused address or a missing folder also ends sending to the service
    // of an earlier Open.
    open_ = false;
    const ReportDsn dsn = ReportDsn::Parse(settings.dsn);
    if (!dsn.IsAllowed()) {
        Warn(APP_FUNCTION_NAME, __LINE__,
             QStringLiteral("report address refused (%1)%2; no event will be sent")
                 .arg(dsn.Error(), dsn.IsValid() ? QStringLiteral(": ") + dsn.Origin() : QString()));
        return;
    }
    if (settings.database_dir.isEmpty()) {
        Warn(APP_FUNCTION_NAME, __LINE__, QStringLiteral("no folder for the report queue; nothing is sent"));
        return;
    }
    dsn_ = dsn;
    extra_cas_.clear();
    if (!settings.extra_ca_file.isEmpty()) {
        extra_cas_ = QSslCertificate::fromPath(settings.extra_ca_file, QSsl::Pem);
        // Not fatal: the client still opens, with the system's certificates alone.
        if (extra_cas_.isEmpty()) {
            Warn(APP_FUNCTION_NAME, __LINE__,
                 QStringLiteral("no certificate read from %1").arg(settings.extra_ca_file));
        }
    }
    // Opening again with the same folder keeps the store; a new one is made only for a changed
    // folder.
    if (!store_ || store_->Dir() != settings.database_dir) {
        store_ = std::make_unique<ReportStore>(settings.database_dir);
    }
    // From here on store_ is set, which Capture and Flush rely on without a check of their own.
    open_ = true;
    Flush();
}

void ReportClient::Close() {
    open_ = false;
}

void ReportClient::Capture(const SentryEvent& event) {
    if (!open_) {
        return;
    }
    // The current user goes into the envelope now, so a later SetUser or RemoveUser does not alter
    // events already queued.
    const QString event_id = ReportEnvelope::NewEventId();
    const QJsonObject object =
        ReportEnvelope::BuildEvent(event, event_id, QDateTime::currentDateTimeUtc(), user_);
    store_->Add(ReportEnvelope::Pack(event_id, object));
    Flush();
}

void ReportClient::Stop() {
    stopping_.store(true);
}

void ReportClient::AbortRequest() {
    QMutexLocker lock(&abort_mutex_);
    // Never reset: a request begun after this call finds the flag in Post and ends without
    // waiting.
    abort_requested_ = true;
    if (waiting_) {
        // Queued, because the loop belongs to another thread and may not have entered exec yet; a
        // direct quit before exec would be lost, while a posted one is handled once it runs. The
        // lock keeps the loop alive meanwhile, as Post clears waiting_ under it before the loop is
        // destroyed.
        QMetaObject::invokeMethod(waiting_, &QEventLoop::quit, Qt::QueuedConnection);
    }
}

void ReportClient::Flush() {
    if (stopping_.load()) {
        return;  // kept for the next start
    }
    const QStringList pending = store_->Pending();
    if (pending.isEmpty()) {
        return;
    }
    QNetworkAccessManager manager;
    // A redirect is not followed, so the event and its key go to no other address; the 3xx status
    // comes back as unsettled.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    for (const QString& path : pending) {
        if (stopping_.load()) {
            return;
        }
        // The careful reader: never more than the folder's bound in memory,
        // whatever lies there, and a FIFO never opened.
        QByteArray body;
        QString why;
        const FileUtils::ReadResult read = FileUtils::ReadRegularFile(path, ReportStore::kMaxBytes, &body, &why);
        if (read != FileUtils::ReadResult::kRead) {
            // Gone meanwhile, unreadable, or larger than any event: it would
            // block the queue forever.
            WarnInLog(AppLogLine("LOG_CAT_NETWORK", APP_FUNCTION_NAME, __LINE__,
                                 QStringLiteral("queued report \"%1\" not read (%2); dropped").arg(path, why)));
            store_->Remove(path);
            continue;
        }
        if (!ReportEnvelope::IsWellFormed(body)) {
            // Damaged, or not written by us: the service would refuse it, and
            // it may hold anything.
            Warn(APP_FUNCTION_NAME, __LINE__, QStringLiteral("%1 is not an event; dropped").arg(path));
            store_->Remove(path);
            continue;
        }
        const int status = Post(&manager, body);
        // With three files waiting and a 503 for the second, the first is already removed and the
        // third is not tried.
        if (!IsSettled(status)) {
            return;  // kept, in order, for the next event or the next Open
        }
        store_->Remove(path);
    }
}

int ReportClient::Post(QNetworkAccessManager* manager, const QByteArray& body) {
    QNetworkRequest request(dsn_.EnvelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("vynoa-report/3.1.4"));
    request.setRawHeader(QByteArrayLiteral("X-Sentry-Auth"), dsn_.AuthHeader());
    if (request.url().scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra_cas_);
        request.setSslConfiguration(tls);
    }

    std::unique_ptr<QNetworkReply> reply(manager->post(request, body));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool aborted = false;
    {
        // Reading the flag and publishing the loop under one lock leaves no gap: an abort comes
        // either before, and is seen here, or after, and finds the loop to quit.
        QMutexLocker lock(&abort_mutex_);
        aborted = abort_requested_;
        waiting_ = &loop;
    }
    // A reply that has already finished would not emit the signal again, and the loop would then
    // run until the timeout.
    if (!aborted && !reply->isFinished()) {
        timer.start(kRequestTimeoutMs);
        loop.exec();
    }
    {
        QMutexLocker lock(&abort_mutex_);
        waiting_ = nullptr;
    }
    // Reached by a timeout or an abort alike.
    if (!reply->isFinished()) {
        reply->abort();
        Warn(APP_FUNCTION_NAME, __LINE__,
             QStringLiteral("no answer from %1; the event stays queued").arg(dsn_.Origin()));
        return 0;
    }
    // Without an HTTP answer, as when the connection fails, the attribute is unset and toInt gives
    // 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
        Warn(APP_FUNCTION_NAME, __LINE__,
             QStringLiteral("sending to %1 failed: %2").arg(dsn_.Origin(), reply->errorString()));
    }
    return status;
}

}  // namespace vynoa
