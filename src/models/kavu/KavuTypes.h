#pragma once
// Shared vocabulary of the Kavu HTTP client: body kinds, handler kinds and
// the callable handler types (each a registered metatype, so a handler can
// travel in a QVariant and be matched by its type name).

#include <QAuthenticator>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QSslPreSharedKeyAuthenticator>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace Kavu {

// How the body value of a request is sent.
enum BodyType : int {
    BodyRaw = 0,        // the body value as a byte array
    BodyJson = 2,       // JSON text (QByteArray)
    BodyForm = 3,       // application/x-www-form-urlencoded text (QString)
    BodyFiles = 4,      // multipart, one file part per (part name -> file path)
    BodyMultiPart = 5,  // a QHttpMultiPart the caller prepared
    BodyFormData = 6,   // multipart, one text part per (part name -> value)
};

// The key of a request's handler map: which response signals a handler is
// tried against (HttpResponse lists the overloads of each kind).
enum HandleType : int {
    HandleFinished = 0,
    HandleError = 1,
    HandleDownloadProgress = 2,
    HandleUploadProgress = 3,
    HandleTimeout = 4,
    HandleReadyRead = 5,
    HandleDownloadFileFinished = 6,
    HandleDownloadFileError = 7,
    HandleEncrypted = 8,
    HandleMetaDataChanged = 9,
    HandlePreSharedKeyAuthenticationRequired = 10,
    HandleRedirectAllowed = 11,
    HandleRedirected = 12,
    HandleSslErrors = 13,
    HandleRetried = 14,
    HandleRepeated = 15,
    HandleAuthenticationRequired = 16,
    HandleAuthenticationRequireFailed = 17,
    HandleHead = 18,
    HandleDownloadFileProgress = 19,
    HandleDownloadFileNameChanged = 20,
};

// Callable handlers, one per parameter list of the response's signals.
using HandlerVoid = std::function<void()>;
using HandlerBytes = std::function<void(QByteArray)>;
using HandlerString = std::function<void(QString)>;
using HandlerMap = std::function<void(QVariantMap)>;
using HandlerUrl = std::function<void(QUrl)>;
using HandlerReply = std::function<void(QNetworkReply*)>;
using HandlerAuthenticator = std::function<void(QAuthenticator*)>;
using HandlerPskAuthenticator = std::function<void(QSslPreSharedKeyAuthenticator*)>;
using HandlerNetworkError = std::function<void(QNetworkReply::NetworkError)>;
using HandlerSslErrors = std::function<void(QList<QSslError>)>;
using HandlerHeaderPairs = std::function<void(QList<QNetworkReply::RawHeaderPair>)>;
using HandlerHeaderMap = std::function<void(QMap<QString, QString>)>;
using HandlerProgress = std::function<void(qint64, qint64)>;

// (signature text, handler) pairs by handler kind.
using HandlerList = QList<QPair<QString, QVariant>>;
using HandlerTable = QMap<int, HandlerList>;

// The read buffer of a download with a size limit: what Qt may hold of its
// body before the response has written it to the file.
constexpr qint64 kDownloadReadBufferBytes = 256 * 1024;
// Room a size-limited reply's read buffer keeps past the limit.
constexpr qint64 kReadBufferMarginBytes = 64 * 1024;
// The read buffer of a reply kept in memory with a size limit once its final
// answer's head has come: what Qt may take off the connection before the
// response has counted it.
constexpr qint64 kMemoryReadBufferBytes = 64 * 1024;

// Set (true) on a reply stopped for its size: an announced length or a body
// past the request's limit. A download's partial file goes then.
constexpr auto kBodyLimitAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);

// The file a download writes until it is complete: "<path>.part".
QString PartialPath(const QString& path);

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(const QString& host);

}  // namespace Kavu

Q_DECLARE_METATYPE(Kavu::HandlerVoid)
Q_DECLARE_METATYPE(Kavu::HandlerBytes)
Q_DECLARE_METATYPE(Kavu::HandlerString)
Q_DECLARE_METATYPE(Kavu::HandlerMap)
Q_DECLARE_METATYPE(Kavu::HandlerUrl)
Q_DECLARE_METATYPE(Kavu::HandlerReply)
Q_DECLARE_METATYPE(Kavu::HandlerAuthenticator)
Q_DECLARE_METATYPE(Kavu::HandlerPskAuthenticator)
Q_DECLARE_METATYPE(Kavu::HandlerNetworkError)
Q_DECLARE_METATYPE(Kavu::HandlerSslErrors)
Q_DECLARE_METATYPE(Kavu::HandlerHeaderPairs)
Q_DECLARE_METATYPE(Kavu::HandlerHeaderMap)
Q_DECLARE_METATYPE(Kavu::HandlerProgress)
