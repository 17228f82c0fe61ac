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

    HttpRequest probe = request_.client()->get(request_.url().toString());
    const int stall = request_.stallTimeoutMs();
    probe.timeout(stall > 0 ? qMin(stall, kProbeTimeoutMs) : kProbeTimeoutMs)
        .block(request_.isBlocking())
        .attribute(QNetworkRequest::RedirectPolicyAttribute, true)
        .secureTransport(request_.isSecureTransport());
    const QVariant self = QVariant::fromValue<QObject*>(this);
    probe.bind(HandleHead, QStringLiteral("1onHead(QList<QNetworkReply::RawHeaderPair>)"), self);
    probe.bind(HandleHead, QStringLiteral("1onHead(QMap<QString, QString>)"), self);
    probe.bind(HandleReadyRead, QStringLiteral("1onReadyRead(QNetworkReply * )"), self);
    probe.bind(HandleError, QStringLiteral("1onResponse(QNetworkReply::NetworkError)"), self);
    // A probe of an empty file brings no data and no error: it ends here.
    const QPointer<HttpDownloader> guard(this);
    probe.bind(HandleFinished, QVariant::fromValue(HandlerVoid([guard] {
                   if (guard && guard->probe_) {
                       guard->decide(guard->probe_->reply());
                       guard->proceed();
                   }
               })));
    probe_ = qobject_cast<HttpResponse*>(probe.exec());
    if (!probe_) {
        QTimer::singleShot(0, this, &HttpDownloader::proceed);
    }
    return placeholder_;
}

void HttpDownloader::cancel() {
    cancelled_ = true;
    if (probe_ && probe_->reply() && probe_->reply()->isRunning()) {
        probe_->reply()->abort();  // onResponse ends the download
    }
}

void HttpDownloader::onHead(QList<QNetworkReply::RawHeaderPair> headerForPair) {
    header_pairs_ = headerForPair;
}

void HttpDownloader::onHead(QMap<QString, QString> headerForMap) {
    header_map_ = headerForMap;
}

void HttpDownloader::onReadyRead(QNetworkReply* reply) {
    decide(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->isRunning()) {
        proceed();
    } else if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        reply->abort();  // the probe has told what it can; onResponse goes on
    }
    // An error page runs to its end: its error (onResponse) goes on.
}

void HttpDownloader::onResponse(QNetworkReply::NetworkError) {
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
    if (cancelled_) {
        placeholder_->failWithoutReply(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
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
