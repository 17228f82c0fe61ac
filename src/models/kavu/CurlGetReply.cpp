#include "models/kavu/CurlGetReply.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <limits>

#include "models/kavu/CurlMulti.h"
#include "models/kavu/KavuTypes.h"
#include "models/kavu/RedirectRule.h"

namespace Kavu {
namespace {

// What the unread body may hold when the reader set no read buffer size.
constexpr qint64 kDefaultBodyBufferBytes = 64 * 1024;

// What a transfer may read past its body limit (head, chunk framing and
// extensions, trailers) before it is refused as a body past the limit is.
// An honest answer stays well within it: its head and trailers are bounded
// by HttpHead (kMaxHeadBytes) and a chunk costs its size line and two line
// ends, 5 bytes for a chunk of under 16 bytes and a dozen at most for any
// other. So twice the head's bound (the head and trailers, and the framing
// of a small body: behind a short head, some 28 KiB of body even in 1-byte
// chunks) plus half the body limit (the framing of any body in chunks of 10
// bytes or more; servers send kilobytes, a fraction of a percent of framing)
// never refuses one. A peer that frames a small body with endless chunk
// extensions is ended once it passes about one and a half times the limit
// (at the next body byte, or after the reads of one turn of libcurl's, some
// 1.6 MB, when none comes), not after the whole time-out.
constexpr qint64 kFramingAllowanceFixedBytes = 2 * HttpHead::kMaxHeadBytes;
constexpr qint64 kFramingAllowanceBodyDivisor = 2;

// The most bytes a transfer with that body limit reads in all.
qint64 WireBound(qint64 max_body) {
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    if (max_body > (kMost - kFramingAllowanceFixedBytes) / 2) {
        return kMost;
    }
    return max_body + kFramingAllowanceFixedBytes + max_body / kFramingAllowanceBodyDivisor;
}

// Request headers libcurl writes itself, or that would change how the
// connection is read.
bool IsOwnHeader(const QByteArray& name) {
    static const QList<QByteArray> own{"host", "connection", "content-length", "transfer-encoding",
                                       "keep-alive", "upgrade", "proxy-connection", "te", "expect"};
    return own.contains(name.toLower());
}

// Headers that carry the user's credentials: dropped when a redirect
// leaves the origin.
bool IsCredentialHeader(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    return lower == "authorization" || lower == "cookie" || lower == "proxy-authorization";
}

bool IsHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Every value of a field of the final head libcurl read last.
QList<QByteArray> FieldValues(CURL* easy, const char* name) {
    QList<QByteArray> values;
    curl_header* field = nullptr;
    for (size_t index = 0; curl_easy_header(easy, name, index, CURLH_HEADER, -1, &field) == CURLHE_OK; ++index) {
        values.append(QByteArray(field->value));
        if (index + 1 >= field->amount) {
            break;
        }
    }
    return values;
}

// The error Qt's HTTP replies give a status of 400 or more.
QNetworkReply::NetworkError ErrorForStatus(int status) {
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError ErrorForCurl(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QNetworkReply::ProxyNotFoundError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QNetworkReply::ProtocolUnknownError;
    case CURLE_FILESIZE_EXCEEDED:
        return QNetworkReply::UnknownContentError;
    default:
        return QNetworkReply::ProtocolFailure;
    }
}

// The proxy Qt's settings give for the address, in libcurl's form; empty
// for none (libcurl then reads no environment of its own either).
QByteArray ProxyFor(const QUrl& url, QNetworkProxy* proxy) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    *proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    QByteArray scheme;
    switch (proxy->type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        scheme = "http://";
        break;
    case QNetworkProxy::Socks5Proxy:
        scheme = "socks5h://";  // the proxy resolves the name
        break;
    default:
        return QByteArray();
    }
    QByteArray host = QUrl::toAce(proxy->hostName());
    if (QHostAddress(proxy->hostName()).protocol() == QAbstractSocket::IPv6Protocol) {
        host = '[' + proxy->hostName().toLatin1() + ']';
    }
    return scheme + host + ':' + QByteArray::number(proxy->port());
}

}  // namespace

CurlGetReply::CurlGetReply(const QNetworkRequest& request, const Options& options, CurlMulti* multi,
                           QObject* parent)
    : QNetworkReply(parent),
      request_(request),
      options_(options),
      redirect_rule_(RedirectRule::PolicyOf(request), options.secure_transport),
      multi_(multi),
      ssl_configuration_(request.sslConfiguration()),
      current_url_(request.url()) {
    if (options_.max_body > 0) {
        wire_bound_ = WireBound(options_.max_body);
    }
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly);
    connect(this, &QNetworkReply::redirectAllowed, this, [this] {
        if (awaiting_redirect_) {
            awaiting_redirect_ = false;
            start(pending_redirect_);
        }
    });
    // As Qt's replies, it starts on the next turn: its user connects first.
    QMetaObject::invokeMethod(this, [this] { start(current_url_); }, Qt::QueuedConnection);
}

CurlGetReply::~CurlGetReply() {
    stopTransfer();
}

// ---- the transfer --------------------------------------------------------------------

void CurlGetReply::start(const QUrl& url) {
    if (ended_) {
        return;
    }
    stopTransfer();
    current_url_ = url;
    head_ = HttpHead();
    head_seen_ = false;
    fields_.clear();
    announced_length_ = -1;
    redirect_.clear();
    body_received_ = 0;
    wire_received_ = 0;
    fresh_connection_ = false;
    if (!multi_) {
        fail(QNetworkReply::UnknownNetworkError, QStringLiteral("The client that sent the request is gone"));
        return;
    }
    if (multi_->takePlace(this, url)) {
        launch();
    } else {
        setWaiting(true);  // launched by the multi once a transfer to that host has ended
    }
}

void CurlGetReply::launch() {
    easy_ = curl_easy_init();
    if (!easy_ || !configure(easy_, current_url_) || !multi_->add(easy_)) {
        const QString text = error_text_[0] ? QString::fromUtf8(error_text_.data()) : QStringLiteral("Request refused");
        fail(QNetworkReply::ProtocolUnknownError, text);
        return;
    }
    setWaiting(false);
}

void CurlGetReply::setWaiting(bool waiting) {
    if (waiting_ != waiting) {
        waiting_ = waiting;
        emit waitingChanged(waiting);
    }
}

void CurlGetReply::relaunchOnNewConnection() {
    // Nothing of this transfer was sent or read: it starts again as it was.
    multi_->remove(easy_);
    curl_easy_cleanup(easy_);
    easy_ = nullptr;
    curl_slist_free_all(header_list_);
    header_list_ = nullptr;
    paused_ = false;
    unclean_connection_ = false;
    fresh_connection_ = true;
    launch();
}

bool CurlGetReply::configure(CURL* easy, const QUrl& url) {
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    error_text_[0] = '\0';
    set(CURLOPT_ERRORBUFFER, error_text_.data());
    set(CURLOPT_PRIVATE, this);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, url.toEncoded(QUrl::RemoveFragment).constData());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked here (followRedirect)
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // libcurl looks the host name up on a thread of its own; a transfer ended
    // mid-lookup (an abort, a time-out) would wait for that thread, on the
    // client's thread, for as long as the resolver takes. Let it go instead:
    // the lookup's thread cleans up after itself when the lookup returns.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy's tunnel answer is no head of ours
    // A kept connection carries the request only when it is clean (see
    // onPrerequest); a transfer sent again after an unclean one takes a new
    // connection.
    ok = ok && multi_->trackSockets(easy);
    set(CURLOPT_PREREQFUNCTION, &CurlGetReply::onPrerequest);
    set(CURLOPT_PREREQDATA, this);
    set(CURLOPT_FRESH_CONNECT, fresh_connection_ ? 1L : 0L);
    set(CURLOPT_HEADERFUNCTION, &CurlGetReply::onHeaderLine);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &CurlGetReply::onBody);
    set(CURLOPT_WRITEDATA, this);

    // The request's headers, but for those libcurl writes itself.
    bool user_agent = false;
    bool accept_encoding = false;
    for (const QByteArray& name : request_.rawHeaderList()) {
        const QByteArray value = request_.rawHeader(name);
        if (IsOwnHeader(name) || name.contains('\r') || name.contains('\n') || name.contains(':') ||
            value.contains('\r') || value.contains('\n') || value.contains('\0')) {
            continue;
        }
        user_agent = user_agent || name.compare("user-agent", Qt::CaseInsensitive) == 0;
        accept_encoding = accept_encoding || name.compare("accept-encoding", Qt::CaseInsensitive) == 0;
        header_list_ = curl_slist_append(header_list_, QByteArray(name + ": " + value).constData());
    }
    if (!accept_encoding) {
        header_list_ = curl_slist_append(header_list_, "Accept-Encoding: identity");  // taken as it comes
    }
    set(CURLOPT_HTTPHEADER, header_list_);
    if (!user_agent) {
        set(CURLOPT_USERAGENT, "Mozilla/5.0");  // what Qt sends by default
    }

    // TLS: the peer and its name checked, against the request's CA list.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, long(ssl_configuration_.protocol() == QSsl::TlsV1_3OrLater ? CURL_SSLVERSION_TLSv1_3
                                                                                       : CURL_SSLVERSION_TLSv1_2));
    ok = ok && multi_->applyTrust(easy);  // the client's CA certificates, read once for all its connections

    QNetworkProxy proxy;
    const QByteArray proxy_address = ProxyFor(url, &proxy);
    set(CURLOPT_PROXY, proxy_address.constData());
    if (!proxy_address.isEmpty() && !proxy.user().isEmpty()) {
        set(CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
        set(CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
    }

    if (options_.max_body > 0 && options_.refuse_announced) {
        set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options_.max_body));
    }
    if (wire_bound_ > 0) {
        // Every byte read is counted: libcurl's debug callback hears of each
        // read as it came off the connection (CURLINFO_HEADER_IN for the
        // head and trailer lines, CURLINFO_DATA_IN for the rest, TLS removed,
        // chunk framing kept), which needs its verbose mode (checked against
        // libcurl 7.88.1, Debian 12's; should a libcurl stop telling of the
        // data read, onBody counts the body at least); the progress callback
        // ends a transfer that passed the bound.
        set(CURLOPT_DEBUGFUNCTION, &CurlGetReply::onDebug);
        set(CURLOPT_DEBUGDATA, this);
        set(CURLOPT_VERBOSE, 1L);  // to the callback only: nothing is written to stderr
        set(CURLOPT_XFERINFOFUNCTION, &CurlGetReply::onProgress);
        set(CURLOPT_XFERINFODATA, this);
        set(CURLOPT_NOPROGRESS, 0L);
    }
    return ok;
}

void CurlGetReply::stopTransfer() {
    if (easy_) {
        if (multi_) {
            multi_->remove(easy_);
        }
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }
    if (multi_) {
        multi_->leavePlace(this);
    }
    curl_slist_free_all(header_list_);
    header_list_ = nullptr;
    paused_ = false;
}

// ---- libcurl's callbacks ----------------------------------------------------------------

size_t CurlGetReply::onHeaderLine(char* data, size_t size, size_t count, void* self_data) {
    auto* self = static_cast<CurlGetReply*>(self_data);
    const size_t bytes = size * count;
    const HttpHead::Line line = self->head_.addLine(QByteArrayView(data, static_cast<qsizetype>(bytes)));
    if (line == HttpHead::Line::kRefused) {
        self->refuse(QNetworkReply::ProtocolFailure, self->head_.errorText());
        return 0;
    }
    if (line == HttpHead::Line::kStatus) {
        self->fields_.clear();  // of an interim head before
    }
    if (line == HttpHead::Line::kField) {
        // For the reply's users (libcurl's own list costs a walk of all
        // fields per field in 7.88): the name before the colon, the value
        // trimmed, as libcurl reads them.
        const QByteArrayView text = QByteArrayView(data, static_cast<qsizetype>(bytes)).trimmed();
        const qsizetype colon = text.indexOf(':');
        self->fields_.append({text.first(colon).trimmed().toByteArray(), text.sliced(colon + 1).trimmed().toByteArray()});
    }
    if (line != HttpHead::Line::kEnd) {
        return bytes;  // more of the head to come, or a trailer
    }
    // A head ended: its status and fields as libcurl read them.
    CURL* easy = self->easy_;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const bool final = status >= 200;  // an interim head's fields say nothing of the body
    const QList<QByteArray> codings = final ? FieldValues(easy, "Transfer-Encoding") : QList<QByteArray>();
    const QList<QByteArray> lengths = final ? FieldValues(easy, "Content-Length") : QList<QByteArray>();
    if (!self->head_.endHead(static_cast<int>(status), codings, lengths)) {
        self->refuse(QNetworkReply::ProtocolFailure, self->head_.errorText());
        return 0;
    }
    if (!self->head_.isComplete()) {
        return bytes;  // an interim head: the answer follows
    }
    self->head_seen_ = true;
    self->status_ = static_cast<int>(status);
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    self->announced_length_ = length;
    const QByteArray location = FieldValues(easy, "Location").value(0);
    if (IsRedirectStatus(self->status_) && !location.isEmpty() &&
        RedirectRule::PolicyOf(self->request_) != QNetworkRequest::ManualRedirectPolicy) {
        self->redirect_ = self->current_url_.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        if (self->redirect_.isEmpty()) {
            self->redirect_ = QUrl(QStringLiteral("invalid:"));  // refused when followed
        }
        return 0;  // nothing more of this answer is read
    }
    self->queueDelivery();
    return bytes;
}

size_t CurlGetReply::onBody(char* data, size_t size, size_t count, void* self_data) {
    auto* self = static_cast<CurlGetReply*>(self_data);
    const qint64 bytes = static_cast<qint64>(size * count);
    const qint64 limit = self->options_.max_body;
    if (limit > 0 && self->body_received_ > limit) {
        self->refusePastTheLimit();
    }
    if (self->refusal_code_ != QNetworkReply::NoError) {
        return 0;  // refused: the transfer ends
    }
    if (self->heldBytes() > 0 && bytes > self->bodyRoom()) {
        self->paused_ = true;  // all of it comes again once the reader made room
        return CURL_WRITEFUNC_PAUSE;
    }
    if (self->body_pos_ > 0) {
        self->body_.remove(0, self->body_pos_);
        self->body_pos_ = 0;
    }
    self->body_.append(data, static_cast<qsizetype>(bytes));
    self->body_received_ += bytes;
    self->wire_received_ = qMax(self->wire_received_, self->body_received_);
    self->body_news_ = self->body_news_ || bytes > 0;
    self->queueDelivery();
    return static_cast<size_t>(bytes);
}

int CurlGetReply::onDebug(CURL*, curl_infotype type, char*, size_t size, void* self_data) {
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_DATA_IN) {
        return 0;
    }
    auto* self = static_cast<CurlGetReply*>(self_data);
    self->wire_received_ += static_cast<qint64>(size);
    if (self->wire_received_ > self->wire_bound_) {
        self->refusePastTheLimit();
    }
    return 0;
}

int CurlGetReply::onProgress(void* self_data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* self = static_cast<const CurlGetReply*>(self_data);
    return self->refusal_code_ != QNetworkReply::NoError ? 1 : 0;  // non-zero ends the transfer
}

int CurlGetReply::onPrerequest(void* self_data, char* peer_ip, char* local_ip, int peer_port, int local_port) {
    auto* self = static_cast<CurlGetReply*>(self_data);
    // Every connection is looked at (a new one is clean, and counts as used
    // from now on).
    if (!self->multi_ || self->multi_->connectionIsClean(peer_ip, peer_port, local_ip, local_port)) {
        return CURL_PREREQFUNC_OK;
    }
    // What waits on it would be read as this answer. Ended before anything
    // is sent, the transfer takes the connection with it (libcurl closes
    // the connection of a transfer ended early) and goes out again.
    self->unclean_connection_ = true;
    return CURL_PREREQFUNC_ABORT;
}

// The body, or the bytes read in all, passed the limit: the reply fails as
// for a body past it (transferDone).
void CurlGetReply::refusePastTheLimit() {
    refuse(QNetworkReply::UnknownContentError, QStringLiteral("Url: %1 body passed the limit of %2 bytes")
                                                   .arg(request_.url().toString())
                                                   .arg(options_.max_body));
}

void CurlGetReply::refuse(QNetworkReply::NetworkError code, const QString& text) {
    if (refusal_code_ == QNetworkReply::NoError) {
        refusal_code_ = code;
        refusal_text_ = text;
    }
}

// ---- telling the users ----------------------------------------------------------------------

void CurlGetReply::queueDelivery() {
    if (!delivery_queued_) {
        delivery_queued_ = true;
        QMetaObject::invokeMethod(this, &CurlGetReply::deliver, Qt::QueuedConnection);
    }
}

void CurlGetReply::deliver() {
    delivery_queued_ = false;
    if (ended_) {
        return;
    }
    const QPointer<CurlGetReply> self(this);
    if (head_seen_ && !head_reported_ && redirect_.isEmpty()) {
        head_reported_ = true;
        reportHead();
        if (!self || ended_) {
            return;
        }
    }
    if (body_news_) {
        body_news_ = false;
        emit readyRead();
        if (!self || ended_) {
            return;
        }
        emit downloadProgress(body_received_, announced_length_);
    }
}

void CurlGetReply::reportHead() {
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status_);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(head_.reason()));
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, IsHttps(current_url_));
    // Each field once, its values joined as Qt joins a repeated field.
    QList<QByteArray> names;
    QHash<QByteArray, QByteArray> values;
    for (const auto& [name, value] : std::as_const(fields_)) {
        const QByteArray lower = name.toLower();
        if (lower == "location" && IsRedirectStatus(status_)) {
            setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl(QString::fromUtf8(value)));
        }
        auto found = values.find(lower);
        if (found == values.end()) {
            names.append(name);
            values.insert(lower, value);
        } else {
            *found += ", " + value;
        }
    }
    for (const QByteArray& name : std::as_const(names)) {
        setRawHeader(name, values.value(name.toLower()));
    }
    setUrl(current_url_);
    emit metaDataChanged();
}

void CurlGetReply::transferDone(CURLcode code) {
    if (ended_) {
        return;
    }
    if (unclean_connection_ && easy_) {
        relaunchOnNewConnection();
        return;
    }
    const QPointer<CurlGetReply> self(this);
    deliver();  // what came before the end is told first
    if (!self || ended_) {
        return;
    }
    if (!redirect_.isEmpty()) {
        followRedirect();
    } else if (refusal_code_ != QNetworkReply::NoError) {
        setAttribute(kBodyLimitAttribute, refusal_code_ == QNetworkReply::UnknownContentError);
        fail(refusal_code_, refusal_text_);
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        setAttribute(kBodyLimitAttribute, true);
        fail(QNetworkReply::UnknownContentError, QStringLiteral("Url: %1 file announced past the limit of %2 bytes")
                                                     .arg(request_.url().toString())
                                                     .arg(options_.max_body));
    } else if (code != CURLE_OK) {
        fail(ErrorForCurl(code),
             error_text_[0] ? QString::fromUtf8(error_text_.data()) : QString::fromUtf8(curl_easy_strerror(code)));
    } else if (!head_reported_) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("No HTTP answer"));
    } else {
        complete();
    }
}

void CurlGetReply::followRedirect() {
    const QUrl target = std::exchange(redirect_, QUrl());
    stopTransfer();
    const RedirectRule::Verdict verdict = redirect_rule_.check(current_url_, target);
    if (verdict != RedirectRule::Verdict::kFollow) {
        fail(RedirectRule::ErrorOf(verdict), RedirectRule::TextOf(verdict));
        return;
    }
    if (redirects_ >= request_.maximumRedirectsAllowed()) {
        fail(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
        return;
    }
    redirects_ += 1;
    if (!RedirectRule::SameOrigin(target, current_url_)) {
        for (const QByteArray& name : request_.rawHeaderList()) {
            if (IsCredentialHeader(name)) {
                request_.setRawHeader(name, QByteArray());
            }
        }
    }
    if (RedirectRule::PolicyOf(request_) == QNetworkRequest::UserVerifiedRedirectPolicy) {
        pending_redirect_ = target;
        awaiting_redirect_ = true;  // redirectAllowed goes on
        emit redirected(target);
        return;
    }
    const QPointer<CurlGetReply> self(this);
    emit redirected(target);
    if (self && !ended_) {
        start(target);
    }
}

// ---- reading ----------------------------------------------------------------------------

qint64 CurlGetReply::bodyRoom() const {
    const qint64 limit = readBufferSize() > 0 ? readBufferSize() : kDefaultBodyBufferBytes;
    return limit - bytesAvailable();
}

qint64 CurlGetReply::bytesAvailable() const {
    return QNetworkReply::bytesAvailable() + heldBytes();
}

qint64 CurlGetReply::readData(char* data, qint64 max_size) {
    const qint64 held = heldBytes();
    if (held <= 0) {
        return ended_ ? -1 : 0;
    }
    const qint64 count = qMin(max_size, held);
    memcpy(data, body_.constData() + body_pos_, static_cast<size_t>(count));
    body_pos_ += count;
    if (body_pos_ == body_.size()) {
        body_.clear();
        body_pos_ = 0;
    }
    queueResume();  // room was made
    return count;
}

void CurlGetReply::setReadBufferSize(qint64 size) {
    QNetworkReply::setReadBufferSize(size);
    queueResume();
}

void CurlGetReply::queueResume() {
    if (paused_ && !resume_queued_ && !ended_) {
        resume_queued_ = true;
        QMetaObject::invokeMethod(this, &CurlGetReply::resume, Qt::QueuedConnection);
    }
}

void CurlGetReply::resume() {
    resume_queued_ = false;
    if (!easy_ || !paused_ || ended_) {
        return;
    }
    paused_ = false;
    // libcurl hands over what it kept before it returns (and may pause again).
    const CURLcode result = curl_easy_pause(easy_, CURLPAUSE_CONT);
    if (result != CURLE_OK) {
        transferDone(result);
    }
}

// ---- ending ------------------------------------------------------------------------------

void CurlGetReply::complete() {
    if (ended_) {
        return;
    }
    ended_ = true;
    stopTransfer();
    const QPointer<CurlGetReply> self(this);
    const int status = status_;
    if (status >= 400) {
        const QNetworkReply::NetworkError code = ErrorForStatus(status);
        setError(code, QStringLiteral("Error transferring %1 - server replied: %2")
                           .arg(current_url_.toString(), QString::fromLatin1(head_.reason())));
        emit errorOccurred(code);
        if (!self) {
            return;
        }
    }
    setFinished(true);
    emit finished();
}

void CurlGetReply::fail(QNetworkReply::NetworkError code, const QString& text) {
    if (ended_) {
        return;
    }
    ended_ = true;
    awaiting_redirect_ = false;
    stopTransfer();
    const QPointer<CurlGetReply> self(this);
    setError(code, text);
    emit errorOccurred(code);
    if (!self) {
        return;
    }
    setFinished(true);
    emit finished();
}

void CurlGetReply::abort() {
    if (ended_) {
        return;
    }
    QNetworkReply::close();  // what it held is gone, as with Qt's replies
    body_.clear();
    body_pos_ = 0;
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void CurlGetReply::close() {
    if (ended_) {
        QNetworkReply::close();
        return;
    }
    abort();
}

// ---- TLS --------------------------------------------------------------------------------

void CurlGetReply::sslConfigurationImplementation(QSslConfiguration& configuration) const {
    configuration = ssl_configuration_;
}

void CurlGetReply::setSslConfigurationImplementation(const QSslConfiguration& configuration) {
    ssl_configuration_ = configuration;
}

}  // namespace Kavu
