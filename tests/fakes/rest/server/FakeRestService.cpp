/*
 * Answers the fake server's requests from built-in defaults that a test can override. Paths under
 * /__fake/ steer the service itself: they queue scripts and QR statuses, read the request log and
 * the transfer records, and reset it all. Any other request is logged, matched against the queued
 * scripts and answered by default, and then the script's keys change that answer. File downloads
 * also leave a record that the connection updates as bytes go out. The log, scripts, transfers and
 * QR statuses last from request to request until a reset, so the order of a test's calls matters.
 */
#include "server/FakeRestService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include "server/OpenApiVerifier.h"

namespace vynoa::fake {
namespace {

// Caps both the request log and the transfer records.
constexpr int kMaxLoggedRequests = 20000;
constexpr qint64 kDefaultFileSize = 1024;

const char kDefaultSingerId[] = "f532206c-47de-4103-9017-cbb91b3f9366";
// The token and phone number are given out twice, in LoginData and in the /account/login redirect,
// and both places take them from here.
const char kRefreshToken[] = "fake-refresh-token";
const char kAccessToken[] = "fake-access-token";
const char kPhone[] = "13800000000";

// A 16 x 16 PNG for every image address the fake hands out.
const char kPngHex[] =
    "89504e470d0a1a0a0000000d494844520000001000000010080200000090916836000000164944415478da63f09af08824c430aa"
    "6154c3f0d5000072d9bc10d9327b060000000049454e44ae426082";

// The singer picture's address names the picture by its MD5 and ".png", as
// the real server's do: the program caches it under that name and checks
// the bytes against it.
QString SingerPictureName() {
    // Hashes the same bytes that /images/ serves, so a change to kPngHex changes the name along
    // with the picture.
    return QString::fromLatin1(
               QCryptographicHash::hash(QByteArray::fromHex(kPngHex), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

// A value that is neither an array nor an object is written as "{}", since toObject() then gives
// an empty object.
FakeHttpResponse Json(int status, const QJsonValue& value) {
    FakeHttpResponse response;
    response.status = status;
    response.SetHeader("Content-Type", "application/json; charset=utf-8");
    response.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return response;
}

FakeHttpResponse Error(int status, const QString& text) {
    return Json(status, QJsonObject{{QStringLiteral("error"), text}});
}

// The music service's envelope.
FakeHttpResponse MusicReply(int code, const QJsonObject& data, const QString& message = QString()) {
    // The outcome travels in "code" while the HTTP status stays 200: a failed signature is HTTP
    // 200 with code 401 and a message. "data" is present only when the code is 200.
    QJsonObject object{{QStringLiteral("code"), code}};
    if (code == 200) {
        object.insert(QStringLiteral("data"), data);
    } else {
        object.insert(QStringLiteral("message"), message);
    }
    return Json(200, object);
}

QString BaseOf(const FakeHttpRequest& request) {
    // Built from the Host header the client sent, so the addresses handed out lead back by the
    // same name, port and scheme.
    return QStringLiteral("%1://%2").arg(request.tls ? QStringLiteral("https") : QStringLiteral("http"),
                                         QString::fromLatin1(request.Header("Host")));
}

// The same JSON with every top-level value of another type.
QJsonValue OtherType(const QJsonValue& value) {
    // The number 200 becomes the string "200", true becomes "true", and null becomes the array
    // [1], so a reader that checks types meets a mismatch in each field.
    switch (value.type()) {
    case QJsonValue::String: return 12345;
    case QJsonValue::Double: return QString::number(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: return QJsonObject{{QStringLiteral("x"), 1}};
    case QJsonValue::Object: return QStringLiteral("object");
    default: return QJsonArray{1};
    }
}

// Damages a body in the way the mode names. An unknown mode returns it unchanged, and a body that
// is not a JSON object counts as an empty one in "missing" and "wrong_types".
QByteArray TransformBody(const QByteArray& body, const QString& mode) {
    if (mode == QLatin1String("non_object")) {
        return "[1, 2, 3]";
    }
    if (mode == QLatin1String("garbage")) {
        static const char kGarbage[] = "\x00\xff<html>502 not json";
        // The size is given outright because the text begins with a NUL, where a plain C string
        // would end at once; the 1 taken off is the closing NUL.
        return QByteArray(kGarbage, sizeof kGarbage - 1);  // the leading NUL included
    }
    if (mode == QLatin1String("empty")) {
        return {};
    }
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    QJsonObject changed;
    if (mode == QLatin1String("missing")) {
        // "code" survives, so a music reply still reads as a success or a failure while its other
        // fields are gone.
        if (object.contains(QLatin1String("code"))) {
            changed.insert(QStringLiteral("code"), object.value(QLatin1String("code")));
        }
    } else if (mode == QLatin1String("wrong_types")) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            changed.insert(it.key(), OtherType(it.value()));
        }
    } else {
        return body;
    }
    return QJsonDocument(changed).toJson(QJsonDocument::Compact);
}

// Splits on the raw "&" and "=" before decoding, so encoded ones inside a value stay part of it.
// When a key is repeated, its last value wins.
QMap<QString, QString> DecodeForm(const QByteArray& body) {
    QMap<QString, QString> form;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // Only the first "=" divides the pair: "sign=ab==" gives the value "ab==". A pair without
        // one becomes a key with an empty value.
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // "+" has to become a space before percent-decoding, or an encoded plus would be lost too:
        // "1%2B2+3" gives "1+2 3".
        key.replace('+', ' ');
        value.replace('+', ' ');
        form.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return form;
}

}  // namespace

// The verifier may be null or hold no key, and the open API then accepts any signature. It is used
// on each open-API request, so it must live as long as the service answers.
FakeRestService::FakeRestService(const OpenApiVerifier* verifier) : verifier_(verifier) {}

FakeHttpResponse FakeRestService::Handle(const FakeHttpRequest& request) {
    // Control calls come before logging and scripts, so they do not show up in the request log and
    // cannot be scripted away.
    if (request.path.startsWith(QLatin1String("/__fake/"))) {
        return Control(request);
    }
    Log(request);
    // Taking the script also uses up one of its turns. The result is an empty object when none
    // matches, and then each key below reads as absent.
    const QJsonObject scripted = TakeScript(request);
    FakeHttpResponse response;
    // Of these forms the first one present wins: close, then raw bytes, then a redirect. The
    // default answer is not computed for any of them.
    if (scripted.value(QLatin1String("close")).toBool()) {
        response.close_without_answer = true;
    } else if (scripted.contains(QLatin1String("raw_base64"))) {
        response.raw = QByteArray::fromBase64(scripted.value(QLatin1String("raw_base64")).toString().toLatin1());
    } else if (scripted.contains(QLatin1String("redirect"))) {
        response.status = scripted.value(QLatin1String("status")).toInt(302);
        response.SetHeader("Location", scripted.value(QLatin1String("redirect")).toString().toUtf8());
        if (scripted.contains(QLatin1String("stream_bytes"))) {  // a redirect with a body
            response.stream_offset = 0;
            // Sizes are read as doubles because toInt() falls back to 0 for a number beyond int,
            // such as 3000000000.
            response.stream_length = static_cast<qint64>(scripted.value(QLatin1String("stream_bytes")).toDouble());
        }
    } else {
        // The default answer is worked out even if its body is replaced below, so its side effects
        // still happen: a file request adds a transfer record and a QR poll moves its list on.
        response = Default(request, scripted);
        if (scripted.contains(QLatin1String("status"))) {
            response.status = scripted.value(QLatin1String("status")).toInt();
        }
        if (scripted.contains(QLatin1String("body"))) {
            // Turns a file answer into a literal one. With the observer removed, the record that
            // File made stays at "waiting".
            response.stream_length = -1;
            response.on_transfer = nullptr;
            response.body = scripted.value(QLatin1String("body")).toString().toUtf8();
        }
        // Comes after "body", so a mode can also damage scripted text.
        if (scripted.contains(QLatin1String("body_mode"))) {
            response.body = TransformBody(response.body, scripted.value(QLatin1String("body_mode")).toString());
        }
        if (scripted.contains(QLatin1String("stream_bytes"))) {
            // The literal body has to go, or the connection would send it in place of generated
            // bytes.
            response.body.clear();
            response.stream_offset = 0;
            response.stream_length = static_cast<qint64>(scripted.value(QLatin1String("stream_bytes")).toDouble());
        }
        if (scripted.value(QLatin1String("chunked")).toBool()) {
            response.chunked = true;
            // With "stream_bytes" the chunked body ends after that many bytes; without it any body
            // chosen above is discarded and chunks go on without end.
            if (!scripted.contains(QLatin1String("stream_bytes"))) {
                response.body.clear();
                response.stream_offset = 0;
                response.stream_length = -1;  // endless
            }
        }
    }
    // Applied after the defaults, so a script can replace a header such as Content-Type. Closed
    // and raw answers are sent without them.
    const QJsonObject headers = scripted.value(QLatin1String("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        response.SetHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    }
    response.delay_ms = scripted.value(QLatin1String("delay_ms")).toInt(0);
    // The key is looked for first because 0 has a meaning: stall before the first body byte.
    // Reading an absent key would give that 0 instead of the -1 that means no stall; drop_after
    // works the same way.
    if (scripted.contains(QLatin1String("stall_after"))) {
        response.stall_after = static_cast<qint64>(scripted.value(QLatin1String("stall_after")).toDouble());
    }
    if (scripted.contains(QLatin1String("drop_after"))) {
        response.drop_after = static_cast<qint64>(scripted.value(QLatin1String("drop_after")).toDouble());
    }
    // These two need no such check, since 0 already means no cap on the chunk size and no
    // extension.
    response.chunk_bytes = static_cast<qint64>(scripted.value(QLatin1String("chunk_bytes")).toDouble());
    response.chunk_extension = static_cast<qint64>(scripted.value(QLatin1String("chunk_extension")).toDouble());
    if (scripted.contains(QLatin1String("rate"))) {
        response.rate = static_cast<qint64>(scripted.value(QLatin1String("rate")).toDouble());
    }
    return response;
}

// ---- control -------------------------------------------------------------------

FakeHttpResponse FakeRestService::Control(const FakeHttpRequest& request) {
    // An empty or malformed body gives a null document, so the script and QR paths fail their
    // isObject() test and end in the 404 below.
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (request.path == QLatin1String("/__fake/requests")) {
        return Json(200, log_);
    }
    if (request.path == QLatin1String("/__fake/transfers")) {
        QJsonArray transfers;
        for (const QJsonObject& transfer : std::as_const(transfers_)) {
            transfers.append(transfer);
        }
        return Json(200, transfers);
    }
    if (request.path == QLatin1String("/__fake/reset")) {
        // Cuts the bodies still being sent. next_transfer_id_ keeps counting across a reset, so a
        // late report from an older answer cannot land on a new record.
        FakeHttpConnection::EndStreams();
        transfers_.clear();
        scripts_.clear();
        log_ = QJsonArray();
        qr_statuses_.clear();
        return Json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (request.path == QLatin1String("/__fake/script") && document.isObject()) {
        const QJsonObject scripted = document.object();
        Script script;
        // An empty method matches any method, while the path is required and must match exactly.
        script.method = scripted.value(QLatin1String("method")).toString().toUpper();
        script.path = scripted.value(QLatin1String("path")).toString();
        // 0, the default, keeps the script until a reset; a positive number is how many requests
        // it answers.
        script.times = scripted.value(QLatin1String("times")).toInt(0);
        // The whole object is kept, and Handle and File read their own keys from it when the
        // script is used.
        script.scripted = scripted;
        if (script.path.isEmpty()) {
            return Error(400, QStringLiteral("script without path"));
        }
        scripts_.append(script);
        return Json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (request.path == QLatin1String("/__fake/qr") && document.isObject()) {
        qr_statuses_.clear();
        // Replaces the earlier list instead of adding to it; OpenApi works through the statuses
        // one poll at a time.
        for (const QJsonValue& status : document.object().value(QLatin1String("statuses")).toArray()) {
            qr_statuses_.append(status.toInt());
        }
        return Json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    return Error(404, QStringLiteral("unknown control path"));
}

// The oldest matching script wins. With times 2 it answers two requests and is removed, and the
// next one for that path takes over; with times 0 it stays and hides later ones that match the
// same requests.
QJsonObject FakeRestService::TakeScript(const FakeHttpRequest& request) {
    const QString method = QString::fromLatin1(request.method).toUpper();
    for (qsizetype i = 0; i < scripts_.size(); ++i) {
        Script& script = scripts_[i];
        if (script.path != request.path || (!script.method.isEmpty() && script.method != method)) {
            continue;
        }
        // Copied before the removal, because script refers into the list and is no longer valid
        // after removeAt().
        const QJsonObject scripted = script.scripted;
        if (script.times > 0 && --script.times == 0) {
            scripts_.removeAt(i);
        }
        return scripted;
    }
    return {};
}

void FakeRestService::Log(const FakeHttpRequest& request) {
    QJsonObject headers;
    for (const auto& [name, value] : request.headers) {
        // Names are lower-cased so a test can look them up in one spelling; of a repeated header
        // the last value is kept.
        headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    }
    // The body is stored twice because decoding it as UTF-8 loses bytes that are not valid text,
    // while the base64 form keeps them. "connection" is the client's port, so two entries from one
    // kept-alive connection carry the same number.
    log_.append(QJsonObject{
        {QStringLiteral("method"), QString::fromLatin1(request.method)},
        {QStringLiteral("path"), request.path},
        {QStringLiteral("target"), QString::fromUtf8(request.target)},
        {QStringLiteral("query"), request.query.toString(QUrl::FullyDecoded)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), QString::fromUtf8(request.body)},
        {QStringLiteral("body_base64"), QString::fromLatin1(request.body.toBase64())},
        {QStringLiteral("connection"), request.peer_port},
    });
    // The oldest entries go first, so a long run keeps its latest requests.
    while (log_.size() > kMaxLoggedRequests) {
        log_.removeFirst();
    }
}

// ---- default answers ---------------------------------------------------------------

QJsonObject FakeRestService::LoginData(const QString& base) const {
    // The picture addresses start with base, so the client fetches them from this same server.
    const QJsonObject singer{
        {QStringLiteral("id"), QString::fromLatin1(kDefaultSingerId)},
        {QStringLiteral("font"), QStringLiteral("fake_font")},
        {QStringLiteral("name"), QStringLiteral("默认歌手")},
        {QStringLiteral("gender"), QStringLiteral("Female")},
        {QStringLiteral("age"), 20},
        {QStringLiteral("track_image_url"), base + QStringLiteral("/images/") + SingerPictureName()},
    };
    // Keyed by the chatter's id, unlike the singer, which carries its id as a field.
    const QJsonObject chatter{
        {QStringLiteral("fake-chatter"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("小助手")},
                     {QStringLiteral("image"), base + QStringLiteral("/images/chatter.png")}}},
    };
    return QJsonObject{
        {QStringLiteral("access_token"), QString::fromLatin1(kAccessToken)},
        {QStringLiteral("refresh_token"), QString::fromLatin1(kRefreshToken)},
        {QStringLiteral("phone_number"), QString::fromLatin1(kPhone)},
        {QStringLiteral("head_image_url"), base + QStringLiteral("/images/head.png")},
        {QStringLiteral("singers"), QJsonArray{singer}},
        {QStringLiteral("chatters"), QJsonArray{chatter}},
    };
}

// Tries each path together with its method and returns at the first match. A known path with
// another method falls through to the 404 at the end. Only File looks at the script; for the rest,
// Handle applies it afterwards.
FakeHttpResponse FakeRestService::Default(const FakeHttpRequest& request, const QJsonObject& scripted) {
    const QString& path = request.path;
    const QByteArray method = request.method.toUpper();
    const QString base = BaseOf(request);
    auto expect = [&](const char* wanted) { return method == wanted; };

    if (path.startsWith(QLatin1String("/files/")) && expect("GET")) {
        return File(request, scripted);
    }
    // Any name under /images/ gives the same picture.
    if (path.startsWith(QLatin1String("/images/")) && expect("GET")) {
        FakeHttpResponse response;
        response.SetHeader("Content-Type", "image/png");
        response.body = QByteArray::fromHex(kPngHex);
        return response;
    }
    if (path.startsWith(QLatin1String("/openapi/")) && expect("POST")) {
        return OpenApi(request);
    }
    if (path == QLatin1String("/account/refresh") && expect("GET")) {
        const QByteArray authorization = request.Header("authorization");
        // 7 is the length of "Bearer ". Any token that is not blank will do; its value is not
        // compared with anything.
        if (!authorization.startsWith("Bearer ") || authorization.mid(7).trimmed().isEmpty()) {
            return Error(401, QStringLiteral("no token"));
        }
        return Json(200, LoginData(base));
    }
    if (path == QLatin1String("/union/login") && expect("POST")) {
        return Json(200, LoginData(base));
    }
    if (path == QLatin1String("/account/login") && expect("GET")) {
        const QString redirect = request.query.queryItemValue(QStringLiteral("redirect"), QUrl::FullyDecoded);
        if (redirect.isEmpty()) {
            return Error(400, QStringLiteral("no redirect"));
        }
        QString location = redirect;
        while (location.endsWith(QLatin1Char('/'))) {
            location.chop(1);
        }
        location += QStringLiteral("/?token=%1&phone=%2").arg(QLatin1String(kRefreshToken), QLatin1String(kPhone));
        if (request.query.hasQueryItem(QStringLiteral("state"))) {
            // Copied in its encoded form since it goes straight into another address, where a
            // decoded "&" would split it into two parameters.
            location += QStringLiteral("&state=") +
                        request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
        }
        FakeHttpResponse response;
        response.status = 302;
        response.SetHeader("Location", location.toUtf8());
        return response;
    }
    if (path == QLatin1String("/version/update") && expect("GET")) {
        // The size in the address and the "size" field are both 1024 and have to change together,
        // or the download will not match what was announced.
        const QJsonObject release{
            {QStringLiteral("title"), QStringLiteral("Vynoa 3.1.4")},
            {QStringLiteral("content"), QStringLiteral("当前已是最新版本")},
            {QStringLiteral("url"), base + QStringLiteral("/files/update.bin?size=1024")},
            {QStringLiteral("date"), QStringLiteral("2024-01-01")},
            {QStringLiteral("size"), QStringLiteral("1024")},
        };
        const QJsonObject latest{
            {QStringLiteral("name"), QStringLiteral("Vynoa 3.1.4")}, {QStringLiteral("os"), QStringLiteral("linux")},
            {QStringLiteral("architecture"), QStringLiteral("x86_64")}, {QStringLiteral("package"), QString()},
            {QStringLiteral("build_id"), 0}, {QStringLiteral("channel"), QStringLiteral("stable")},
            {QStringLiteral("md5"), QString()}, {QStringLiteral("sha256"), QString()},
            {QStringLiteral("release"), release},
        };
        return Json(200, QJsonObject{{QStringLiteral("forced"), false}, {QStringLiteral("latest"), latest}});
    }
    if (path == QLatin1String("/chatter/chat") && expect("POST")) {
        const QJsonObject chat = QJsonDocument::fromJson(request.body).object();
        // The text is sent back as the answer. An empty string is accepted; a missing or
        // non-string text, or a body that is not JSON, gives 400.
        if (!chat.value(QLatin1String("text")).isString()) {
            return Error(400, QStringLiteral("no text"));
        }
        return Json(200, QJsonObject{{QStringLiteral("message"), chat.value(QLatin1String("text"))}});
    }
    if (path == QLatin1String("/admin/user/singer") && expect("GET")) {
        return Json(200, QJsonObject{{QStringLiteral("servers"), QJsonArray()}});
    }
    if (path == QLatin1String("/diag/upload") && expect("POST")) {
        return Upload(request);
    }
    return Error(404, QStringLiteral("not found"));
}

// Describes a generated file of the size named in the query and leaves the bytes to the
// connection, which makes them as the socket drains. An accepted request also gets a transfer
// record.
FakeHttpResponse FakeRestService::File(const FakeHttpRequest& request, const QJsonObject& scripted) {
    bool ok = false;
    qint64 size = request.query.queryItemValue(QStringLiteral("size")).toLongLong(&ok);
    // "size=0" is a valid empty file; a missing, malformed or negative size falls back to 1024.
    if (!ok || size < 0) {
        size = kDefaultFileSize;
    }
    // "honour" answers ranges with 206, and "none" announces that ranges are not supported. Any
    // other value announces them but still sends the whole file with 200.
    const QString range_mode = scripted.value(QLatin1String("range")).toString(QStringLiteral("honour"));
    FakeHttpResponse response;
    response.SetHeader("Content-Type", "application/octet-stream");
    if (range_mode == QLatin1String("none")) {
        response.SetHeader("Accept-Ranges", "none");
    } else {
        response.SetHeader("Accept-Ranges", "bytes");
    }
    if (scripted.contains(QLatin1String("filename"))) {
        response.SetHeader("Content-Disposition",
                           "attachment; filename=" + scripted.value(QLatin1String("filename")).toString().toUtf8());
    }
    response.stream_offset = 0;
    response.stream_length = size;
    // Only the open form "bytes=N-" is recognised, as used to resume a download; any other range
    // gets the whole file.
    static const QRegularExpression range_pattern(QStringLiteral("^bytes=(\\d+)-$"));
    const QRegularExpressionMatch range = range_pattern.match(QString::fromLatin1(request.Header("Range")));
    if (range.hasMatch() && range_mode == QLatin1String("honour")) {
        const qint64 first = range.captured(1).toLongLong();
        // Nothing is left to send from here, and the return comes before the record is made, so a
        // refused range is not listed as a transfer. An empty file refuses even "bytes=0-".
        if (first >= size) {
            FakeHttpResponse refused;
            refused.status = 416;
            refused.SetHeader("Content-Range", "bytes */" + QByteArray::number(size));
            return refused;
        }
        response.status = 206;
        // For size 1000 and "bytes=400-" this reads "bytes 400-999/1000", and the 600 bytes from
        // position 400 are sent. The last position is inclusive, hence size - 1.
        response.SetHeader("Content-Range", QStringLiteral("bytes %1-%2/%3")
                                                .arg(first)
                                                .arg(size - 1)
                                                .arg(size)
                                                .toLatin1());
        response.stream_offset = first;
        response.stream_length = size - first;
    }
    // Makes room before the insert, so the records do not exceed the cap.
    while (transfers_.size() >= kMaxLoggedRequests) {
        transfers_.erase(transfers_.begin());
    }
    const int id = next_transfer_id_++;
    transfers_.insert(id, QJsonObject{
                              {QStringLiteral("target"), QString::fromUtf8(request.target)},
                              {QStringLiteral("path"), request.path},
                              {QStringLiteral("offset"), response.stream_offset},
                              {QStringLiteral("length"), response.stream_length},
                              {QStringLiteral("sent"), 0},
                              {QStringLiteral("state"), QStringLiteral("waiting")},
                          });
    // The callback holds the id and not the record, since a reset may have removed the record by
    // then. It also holds this, so the service has to outlive the connections that carry its
    // answers.
    response.on_transfer = [this, id](qint64 sent, bool ended) { UpdateTransfer(id, sent, ended); };
    return response;
}

void FakeRestService::UpdateTransfer(int id, qint64 sent, bool ended) {
    const auto it = transfers_.find(id);
    if (it == transfers_.end()) {
        return;  // forgotten by a reset
    }
    // Compared with the bytes handed to the socket: of 1024, an end at 1024 is "complete" and an
    // end at 300 is "closed".
    const qint64 length = static_cast<qint64>(it->value(QLatin1String("length")).toDouble());
    it->insert(QStringLiteral("sent"), sent);
    it->insert(QStringLiteral("state"), !ended ? QStringLiteral("running")
                                               : (sent >= length ? QStringLiteral("complete")
                                                                 : QStringLiteral("closed")));
}

// Walks through the multipart body from delimiter to delimiter until it finds the part named
// "dump", then answers with that part's file name and size. The data itself is not kept.
FakeHttpResponse FakeRestService::Upload(const FakeHttpRequest& request) {
    static const QRegularExpression boundary_pattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch boundary_match =
        boundary_pattern.match(QString::fromLatin1(request.Header("Content-Type")));
    if (!request.Header("Content-Type").startsWith("multipart/form-data") || !boundary_match.hasMatch()) {
        return Error(400, QStringLiteral("not multipart"));
    }
    const QByteArray delimiter = "--" + boundary_match.captured(1).toLatin1();
    qsizetype position = request.body.indexOf(delimiter);
    while (position >= 0) {
        // 2 skips the line break that ends the delimiter line.
        const qsizetype part_start = position + delimiter.size() + 2;  // after CRLF
        const qsizetype next = request.body.indexOf(delimiter, part_start);
        // The closing delimiter has no other after it, so the walk ends there and the answer is
        // 400.
        if (next < 0) {
            break;
        }
        const QByteArray part = request.body.mid(part_start, next - part_start);
        const qsizetype header_end = part.indexOf("\r\n\r\n");
        if (header_end >= 0) {
            const QByteArray head = part.left(header_end);
            static const QRegularExpression name_pattern(QStringLiteral("name=\"([^\"]*)\""));
            static const QRegularExpression file_pattern(QStringLiteral("filename=\"([^\"]*)\""));
            const QString head_text = QString::fromUtf8(head);
            if (name_pattern.match(head_text).captured(1) == QLatin1String("dump")) {
                QByteArray data = part.mid(header_end + 4);
                // The line break before the next delimiter belongs to the delimiter: a 10-byte
                // dump arrives here as 12 bytes. Just one is cut, so a dump that itself ends in a
                // line break keeps it.
                if (data.endsWith("\r\n")) {
                    data.chop(2);
                }
                return Json(200, QJsonObject{
                                     {QStringLiteral("result"), QStringLiteral("ok")},
                                     {QStringLiteral("name"), file_pattern.match(head_text).captured(1)},
                                     {QStringLiteral("size"), data.size()},
                                     {QStringLiteral("debug"), request.query.queryItemValue(QStringLiteral("debug"))},
                                 });
            }
        }
        position = next;
    }
    return Error(400, QStringLiteral("no dump part"));
}

// Checks come in a fixed order: required fields, signature type, signature, then the path. Their
// failures use the music envelope under HTTP 200, so a client has to read "code" to notice them.
FakeHttpResponse FakeRestService::OpenApi(const FakeHttpRequest& request) {
    const QMap<QString, QString> form = DecodeForm(request.body);
    for (const char* key : {"appId", "signType", "timestamp", "device", "sign"}) {
        // An empty field counts as missing, and the message names the first one that fails in this
        // order.
        if (form.value(QLatin1String(key)).isEmpty()) {
            return MusicReply(400, {}, QStringLiteral("missing %1").arg(QLatin1String(key)));
        }
    }
    if (form.value(QStringLiteral("signType")) != QLatin1String("RSA_SHA256")) {
        return MusicReply(400, {}, QStringLiteral("unknown signType"));
    }
    // Without a verifier or a key the signature only has to be present.
    if (verifier_ && verifier_->HasKey() && !verifier_->Verify(form)) {
        return MusicReply(401, {}, QStringLiteral("signature check failed"));
    }
    // The call's own parameters are JSON inside one form field; if it is absent or malformed, biz
    // is empty and the checks below see no keys.
    const QJsonObject biz = QJsonDocument::fromJson(form.value(QStringLiteral("bizContent")).toUtf8()).object();
    const QString& path = request.path;
    const bool has_token = !form.value(QStringLiteral("accessToken")).isEmpty();

    if (path == QLatin1String("/openapi/music/basic/oauth2/login/anonymous")) {
        return MusicReply(200, {{QStringLiteral("accessToken"), QStringLiteral("fake-anonymous-token")}});
    }
    if (path == QLatin1String("/openapi/music/basic/user/oauth2/qrcodekey/get/v2")) {
        if (!has_token) {
            return MusicReply(401, {}, QStringLiteral("no access token"));
        }
        return MusicReply(200, {{QStringLiteral("qrCodeUrl"), BaseOf(request) + QStringLiteral("/qr/fake-uni-key")},
                                {QStringLiteral("uniKey"), QStringLiteral("fake-uni-key")}});
    }
    if (path == QLatin1String("/openapi/music/basic/oauth2/device/login/qrcode/get")) {
        if (!has_token || !biz.value(QLatin1String("key")).isString()) {
            return MusicReply(400, {}, QStringLiteral("no key"));
        }
        // Each poll takes the next status, but the last one stays: 801, 802, 803 answers three
        // polls in turn and then 803 for good. With no list the first poll already succeeds.
        const int status = qr_statuses_.isEmpty() ? 803
                                                  : (qr_statuses_.size() > 1 ? qr_statuses_.takeFirst()
                                                                             : qr_statuses_.first());
        QJsonObject data{{QStringLiteral("status"), status}};
        switch (status) {
        case 800: data.insert(QStringLiteral("msg"), QStringLiteral("二维码已过期")); break;
        case 801: data.insert(QStringLiteral("msg"), QStringLiteral("等待扫码")); break;
        case 802: data.insert(QStringLiteral("msg"), QStringLiteral("授权中")); break;
        // Only this status brings a token, nested one level down as refreshToken inside
        // accessToken.
        case 803:
            data.insert(QStringLiteral("msg"), QStringLiteral("授权登录成功"));
            data.insert(QStringLiteral("accessToken"),
                        QJsonObject{{QStringLiteral("refreshToken"), QStringLiteral("fake-openmusic-refresh-token")}});
            break;
        default: data.insert(QStringLiteral("msg"), QString()); break;
        }
        return MusicReply(200, data);
    }
    if (path == QLatin1String("/openapi/music/basic/user/oauth2/token/refresh/v2")) {
        // The client's id and secret must be strings, but their values are not compared with
        // anything.
        if (!biz.value(QLatin1String("clientId")).isString() || !biz.value(QLatin1String("clientSecret")).isString()) {
            return MusicReply(400, {}, QStringLiteral("no client"));
        }
        return MusicReply(200, {{QStringLiteral("accessToken"), QStringLiteral("fake-openmusic-access-token")}});
    }
    if (path == QLatin1String("/openapi/music/basic/user/info/bytoken/get/v2")) {
        return MusicReply(200, {{QStringLiteral("nickname"), QStringLiteral("Fake User")},
                                {QStringLiteral("userId"), QStringLiteral("1")}});
    }
    // An unknown path gets a real HTTP 404 with an "error" text, not the music envelope.
    return Error(404, QStringLiteral("not found"));
}

}  // namespace vynoa::fake
