#include "models/kavu/HttpDownloader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpResponse.h"

namespace Kavu {
namespace {

constexpr int kProbeTimeoutMs = 30000;
// What Qt may take off the connection for the probe: the head and what came
// along with it. The probe is stopped at its head, before its body is read.
constexpr qint64 kProbeReadBufferBytes = 16 * 1024;

// A file name the server announced, reduced to a plain name: no folder part
// (it may not steer the download elsewhere), no quotation marks.
QString PlainFileName(QString name) {
    while (!name.isEmpty() && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\''))) {
        name.remove(0, 1);
    }
    while (!name.isEmpty() && (name.back() == QLatin1Char('"') || name.back() == QLatin1Char('\'') ||
                               name.back() == QLatin1Char(';'))) {
        name.chop(1);
    }
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        return QString();
    }
    return name;
}

}  // namespace

HttpDownloader::HttpDownloader(const HttpRequest& request, QObject* parent) : QObject(parent), request_(request) {
    file_name_ = request.url().fileName(QUrl::FullyDecoded);
    if (file_name_.isEmpty()) {
        file_name_ = request.url().host();
    }
}

HttpResponse* HttpDownloader::start() {
    placeholder_ = new HttpResponse(request_, nullptr);
    if (!needsProbe()) {
        proceed();
        return placeholder_;
    }

    HttpRequest probe = request_.client()->get(request_.url().toString());
    // The download's clocks (on the placeholder) bound the probe too.
    probe.timeout(kProbeTimeoutMs)
        .block(request_.isBlocking())
        .attribute(QNetworkRequest::RedirectPolicyAttribute, true)
        .secureTransport(request_.isSecureTransport())
        .maxBodySize(request_.maxBodySizeValue())
        .readBufferSize(kProbeReadBufferBytes);
    probe.download_probe_ = true;
    const QVariant self = QVariant::fromValue<QObject*>(this);
    probe.bind(HandleHead, QStringLiteral("1onHead(QList<QNetworkReply::RawHeaderPair>)"), self);
    probe.bind(HandleHead, QStringLiteral("1onHead(QMap<QString, QString>)"), self);
    probe.bind(HandleReadyRead, QStringLiteral("1onReadyRead(QNetworkReply * )"), self);
    probe.bind(HandleError, QStringLiteral("1onResponse(QNetworkReply::NetworkError)"), self);
    const QPointer<HttpDownloader> guard(this);
    probe.bind(HandleMetaDataChanged, QVariant::fromValue(HandlerVoid([guard] {
                   if (guard) {
                       guard->onProbeHead();
                   }
               })));
    // A probe of an empty file brings no data and no error: it ends here.
    probe.bind(HandleFinished, QVariant::fromValue(HandlerVoid([guard] {
                   if (guard && guard->probe_) {
                       guard->decide(guard->probe_->reply());
                       guard->proceed();
                   }
               })));
    probe_ = qobject_cast<HttpResponse*>(probe.exec());
    if (probe_) {
        placeholder_->followWaits(probe_->reply());  // the download's clocks start with the probe's transfer
    } else {
        QTimer::singleShot(0, this, &HttpDownloader::proceed);
    }
    return placeholder_;
}

bool HttpDownloader::needsProbe() const {
    const QString path = request_.downloadPath();
    return path.isEmpty() ||
           (request_.isResume() && (QFileInfo::exists(path) || QFileInfo::exists(PartialPath(path))));
}

void HttpDownloader::cancel() {
    stop(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void HttpDownloader::stop(QNetworkReply::NetworkError code, const QString& text) {
    if (proceeded_ || stop_code_ != QNetworkReply::NoError) {
        return;
    }
    stop_code_ = code;
    stop_text_ = text;
    if (probe_ && probe_->reply() && probe_->reply()->isRunning()) {
        probe_->abortReply();  // onResponse ends the download
    }
}

void HttpDownloader::onProbeHead() {
    QNetworkReply* reply = probe_ ? probe_->reply() : nullptr;
    if (!reply) {
        return;
    }
    placeholder_->noteActivity();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        return;  // a redirect on its way; the next head (or the end) decides
    }
    // The head tells all the probe is for: the download goes on and the probe
    // ends with its reply, before its body (an error page is not read
    // either; the real request reports its own outcome). On the next turn:
    // Qt is still handling the head while it reports it. Deleting the reply,
    // not aborting it, closes its connection without a second error report
    // on a reply whose error status Qt is about to report.
    decide(reply);
    const QPointer<HttpDownloader> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard] {
            if (guard && guard->probe_ && guard->probe_->reply()) {
                QNetworkReply* probe_reply = guard->probe_->reply();
                guard->proceed();
                probe_reply->deleteLater();
            }
        },
        Qt::QueuedConnection);
}

void HttpDownloader::onHead(QList<QNetworkReply::RawHeaderPair> headerForPair) {
    header_pairs_ = headerForPair;
}

void HttpDownloader::onHead(QMap<QString, QString> headerForMap) {
    header_map_ = headerForMap;
}

void HttpDownloader::onReadyRead(QNetworkReply* reply) {
    placeholder_->noteActivity();
    decide(reply);  // the head came first: onProbeHead ends the probe
    if (!reply->isRunning()) {
        proceed();
    }
}

void HttpDownloader::onResponse(QNetworkReply::NetworkError) {
    // A probe refused at its head (an announced length over the limit) still
    // tells the length: nothing is fetched then.
    if (probe_ && probe_->reply()) {
        decide(probe_->reply());
    }
    proceed();
}

void HttpDownloader::readHeaders(const QList<QNetworkReply::RawHeaderPair>& pairs) {
    header_pairs_ = pairs;
    header_map_.clear();
    for (const auto& [name, value] : pairs) {
        header_map_.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    static const QRegularExpression disposition(QStringLiteral("attachment;\\s*filename=([\\S]+)"));
    bool content_range = false;
    bool ranges_offered = false;
    bool ranges_refused = false;
    for (auto it = header_map_.cbegin(); it != header_map_.cend(); ++it) {
        const QString name = it.key().toLower();
        if (name.contains(QLatin1String("content-disposition"))) {
            const QRegularExpressionMatch match = disposition.match(it.value());
            const QString plain = match.hasMatch() ? PlainFileName(match.captured(1)) : QString();
            if (!plain.isEmpty()) {
                file_name_ = plain;
            }
        }
        if (name.contains(QLatin1String("content-length"))) {
            bool ok = false;
            const qint64 length = it.value().trimmed().toLongLong(&ok);
            has_length_ = ok && length >= 0;
            announced_length_ = has_length_ ? length : 0;
        }
        if (name.contains(QLatin1String("content-range"))) {
            content_range = true;
        }
        if (name.contains(QLatin1String("accept-ranges"))) {
            if (it.value().trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
                ranges_refused = true;
            } else {
                ranges_offered = true;
            }
        }
    }
    accepts_ranges_ = content_range || (ranges_offered && !ranges_refused);
}

void HttpDownloader::decide(QNetworkReply* probe_reply) {
    if (decided_) {
        return;
    }
    decided_ = true;
    const int status = probe_reply ? probe_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    if (status >= 200 && status < 300) {
        readHeaders(probe_reply->rawHeaderPairs());
    }
    EnsurePath();
    const qint64 limit = request_.maxBodySizeValue();
    if (limit > 0 && has_length_ && announced_length_ > limit) {
        // Nothing of it is fetched; a partial file of an earlier try goes too.
        too_large_ = true;
        QFile::remove(PartialPath(request_.downloadPath()));
        return;
    }
    request_.total_size_ = has_length_ ? announced_length_ : 0;
    request_.accepts_ranges_ = accepts_ranges_;
    request_.bytes_in_file_ = 0;
    if (!request_.isResume() || !accepts_ranges_ || !has_length_ || announced_length_ <= 0) {
        return;  // the partial file, if any, starts over
    }

    const QString path = request_.downloadPath();
    const QString partial = PartialPath(path);
    const QFileInfo final_file(path);
    if (final_file.isFile() && final_file.size() == announced_length_) {
        QFile::remove(partial);
        request_.bytes_in_file_ = announced_length_;
        complete_ = true;
        return;
    }
    if (final_file.isFile() && !QFileInfo::exists(partial)) {
        QFile::rename(path, partial);  // a file left at the path itself is continued
    }
    QFile file(partial);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const qint64 size = file.size();
    file.close();
    if (size == announced_length_) {
        if ((!QFileInfo::exists(path) || QFile::remove(path)) && QFile::rename(partial, path)) {
            request_.bytes_in_file_ = size;
            complete_ = true;
        }
    } else if (size > announced_length_) {
        QFile::resize(partial, 0);  // longer than the file: fetch it all again
    } else if (size > 0) {
        request_.bytes_in_file_ = size;
        request_.header(QStringLiteral("Range"), QStringLiteral("bytes=%1-").arg(size));
    }
}

void HttpDownloader::EnsurePath() {
    if (request_.download_path_.isEmpty()) {
        request_.download_path_ = file_name_;
        emit placeholder_->downloadFileNameChanged(file_name_);
    }
}

void HttpDownloader::proceed() {
    if (proceeded_) {
        return;
    }
    proceeded_ = true;
    EnsurePath();
    placeholder_->request_ = request_;
    if (stop_code_ != QNetworkReply::NoError) {
        placeholder_->failWithoutReply(stop_code_, stop_text_);
        return;
    }
    if (too_large_) {
        placeholder_->failWithoutReply(QNetworkReply::UnknownContentError,
                                       QStringLiteral("file of %1 bytes is over the limit of %2 bytes")
                                           .arg(announced_length_)
                                           .arg(request_.maxBodySizeValue()));
        return;
    }
    if (complete_) {
        placeholder_->downloader_header_pairs_ = header_pairs_;
        placeholder_->downloader_header_map_ = header_map_;
        placeholder_->finishWithoutReply();
        return;
    }
    if (!request_.send(placeholder_)) {
        placeholder_->failWithoutReply(QNetworkReply::ProtocolUnknownError, QStringLiteral("request not sent"));
    }
}

}  // namespace Kavu
