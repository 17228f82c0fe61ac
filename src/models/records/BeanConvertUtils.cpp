/*
 * Turns JSON reply bodies into records or single values, working in two stages. The text is parsed
 * to its top-level object, with a check of the reply code for music replies, and then a JsonReader
 * per nested object reads the members and remembers type errors. Converters collect results in
 * locals, combine the ok() states of the readers involved, and write their outputs after that
 * check, so a half-read reply is not handed out. Parse and type failures go through
 * LogJsonFailure, which masks the body first. The QR login converter also stores a token and its
 * expiry through ModelProvider.
 */
#include "models/records/BeanConvertUtils.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QThread>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "models/crypto/CryptoUtils.h"
#include "models/kavu/SecretMask.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"

namespace vynoa {
namespace {

// Compared with "status" inside "data"; it is separate from the outer "code", which must be 200
// for the same reply.
constexpr int kQrLoginSucceeded = 803;

constexpr int kMaxLoggedBodyChars = 512;

// A reply body fit for the log: as it came, with the values of its secret
// fields masked (Kavu::SecretMask); a body that is no JSON cut short.
QString LoggableBody(const QString& body) {
    // Masking comes before the length test, so the limit applies to the masked text and a cut
    // can't change what the masking sees.
    const QString masked = Kavu::SecretMask::apply(body);
    if (masked.size() <= kMaxLoggedBodyChars) {
        return masked;
    }
    // The unmasked body decides whether this is JSON. A long object or array is logged whole,
    // while a 600-character text that doesn't parse becomes its first 512 characters plus an
    // ellipsis.
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    return document.isObject() || document.isArray() ? masked
                                                     : masked.left(kMaxLoggedBodyChars) + QStringLiteral("…");
}

void LogJsonFailure(const char* method, int line, const QString& text, const QString& body) {
    // The text and the body go into one two-argument arg() call, which replaces both in a single
    // pass. With chained calls, a "%5" inside the text would be taken for a placeholder. noquote()
    // keeps Qt from quoting and escaping the JSON.
    qWarning().noquote() << QStringLiteral("[LOG_CAT_JSON][vynoa::BeanConvertUtils::%1:%2][ThreadId%3]%4%5")
                                .arg(QLatin1String(method))
                                .arg(line)
                                .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
                                .arg(text, LoggableBody(body));
}

// Reads one member of a reply object. A missing (or null) member gives the
// empty value; a member of another type makes the reader fail, and a failed
// reader stays failed, so a converter checks `ok()` once after its reads.
class JsonReader {
public:
    explicit JsonReader(const QJsonObject& object) : object_(object) {}

    bool ok() const { return ok_; }
    // Also true for a member that is present but null. Callers use this to tell "absent", which
    // they accept, from "null", which a required Object() read then rejects.
    bool Has(const char* key) const { return object_.contains(QLatin1String(key)); }

    QString String(const char* key) {
        const QJsonValue value = Value(key);
        if (value.isString()) {
            return value.toString();
        }
        Check(value);
        return {};
    }

    // JSON numbers arrive as doubles, so 803.0 reads as 803, while 803.5 and 3000000000 fail the
    // reader.
    int Int(const char* key) {
        const QJsonValue value = Value(key);
        if (value.isDouble()) {
            const double number = value.toDouble();
            // The range has to be tested before the cast, because converting an out-of-range
            // double to int is undefined behaviour in C++.
            if (number == std::floor(number) && number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max()) {
                return static_cast<int>(number);
            }
            ok_ = false;
            return 0;
        }
        Check(value);
        return 0;
    }

    // A whole number sent as a decimal string. Lenient: 0, and no failure,
    // when the member is missing, not a string (a JSON number included) or not
    // a number.
    int DecimalString(const char* key) const {
        // Being const, this can't touch ok_. "1024" gives 1024; "12.5" and "3000000000" give 0,
        // since toInt() returns 0 for text it can't convert or that overflows.
        const QJsonValue value = Value(key);
        return value.isString() ? value.toString().toInt() : 0;
    }

    bool Bool(const char* key) {
        const QJsonValue value = Value(key);
        if (value.isBool()) {
            return value.toBool();
        }
        Check(value);
        return false;
    }

    // An array; missing gives an empty one.
    QJsonArray Array(const char* key) {
        const QJsonValue value = Value(key);
        if (value.isArray()) {
            return value.toArray();
        }
        Check(value);
        return {};
    }

    // An array of texts; elements that are not texts read as empty texts.
    QStringList Strings(const char* key) {
        // An odd element keeps its place: ["a", 1, "b"] gives "a", "", "b" without failing. A
        // member that isn't an array does fail, through Array().
        QStringList strings;
        for (const QJsonValue& element : Array(key)) {
            strings.append(element.isString() ? element.toString() : QString());
        }
        return strings;
    }

    // The nested object; with `required`, a missing member fails too.
    QJsonObject Object(const char* key, bool required) {
        const QJsonValue value = Value(key);
        if (value.isObject()) {
            return value.toObject();
        }
        // A required member fails when it is missing, null or of another type; an optional one
        // fails just for another type. Either way the caller gets an empty object, so nested reads
        // can go on and the failure shows up at the later ok() check.
        if (required) {
            ok_ = false;
        } else {
            Check(value);
        }
        return {};
    }

private:
    QJsonValue Value(const char* key) const { return object_.value(QLatin1String(key)); }
    // QJsonObject::value() returns Undefined for an absent key, which is why both Undefined and
    // Null are let through here.
    void Check(const QJsonValue& value) {
        if (!value.isUndefined() && !value.isNull()) {
            ok_ = false;
        }
    }

    // Held by value, so a reader may be built straight from a temporary such as the result of
    // another reader's Object().
    QJsonObject object_;
    bool ok_ = true;
};

// The top-level object of a text, or nothing when it is not a JSON object.
bool ParseObject(const QString& json, QJsonObject* object) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    *object = document.object();
    return true;
}

// A music-service reply whose "code" is the number 200, with its "data"
// object when `data` is given (then "data" must be present).
bool ParseMusicReply(const QString& json, QJsonObject* data) {
    QJsonObject root;
    if (!ParseObject(json, &root)) {
        return false;
    }
    const QJsonValue code = root.value(QLatin1String("code"));
    // The string "200" is rejected, as the type is tested first. The exact comparison works
    // because 200 has an exact double representation.
    if (!code.isDouble() || code.toDouble() != 200.0) {
        return false;
    }
    if (data) {
        JsonReader reader(root);
        *data = reader.Object("data", true);
        return reader.ok();
    }
    return true;
}

// The strings under `keys` in the "data" object of a music reply.
bool ReadDataStrings(const QString& json, std::initializer_list<const char*> keys, QStringList* values) {
    QJsonObject data;
    if (!ParseMusicReply(json, &data)) {
        return false;
    }
    JsonReader reader(data);
    for (const char* key : keys) {
        // One value is appended per key, even when the key is missing or has the wrong type.
        // Positions therefore match the order of `keys`, and callers may use at(0) and at(1) once
        // this has returned true.
        values->append(reader.String(key));
    }
    return reader.ok();
}

// Replies whose "data" is not used: only the code counts.
bool CheckMusicReply(const QString& json, const char* method, const QString& failure_text) {
    if (ParseMusicReply(json, nullptr)) {
        return true;
    }
    // __LINE__ is the same for all callers here, so `method` is what tells the converters apart in
    // the log.
    LogJsonFailure(method, __LINE__, failure_text, json);
    return false;
}

}  // namespace

std::shared_ptr<AppVersionInfo> BeanConvertUtils::JStr2AppVersionInfo(const QString& json) {
    return JStr2AppVersionInfo(json, nullptr);
}

std::shared_ptr<AppVersionInfo> BeanConvertUtils::JStr2AppVersionInfo(const QString& json, bool* ok) {
    bool shaped = false;
    // Gives the one-argument overload a place to write to, so the rest can use `ok` without null
    // checks.
    if (!ok) {
        ok = &shaped;
    }
    *ok = false;
    QJsonObject root;
    if (!ParseObject(json, &root)) {
        LogJsonFailure(__func__, __LINE__, QStringLiteral("更新信息解析失败："), json);
        return std::make_shared<AppVersionInfo>();
    }
    JsonReader top(root);
    // An object without "latest" returns the default record with `ok` false, but without a
    // warning, unlike malformed text.
    if (!top.Has("latest")) {
        return std::make_shared<AppVersionInfo>();
    }
    JsonReader latest(top.Object("latest", true));
    // top.ok() is part of the test because a "latest" of the wrong type reads as an empty object,
    // which has no "release" either. That case must not take this quiet exit; it goes on to the
    // logged failure below.
    if (top.ok() && !latest.Has("release")) {
        return std::make_shared<AppVersionInfo>();
    }
    JsonReader release(latest.Object("release", true));

    auto info = std::make_shared<AppVersionInfo>();
    info->SetForced(top.Bool("forced"));
    info->SetName(latest.String("name"));
    info->SetOs(latest.String("os"));
    info->SetArchitecture(latest.String("architecture"));
    info->SetPackage(latest.String("package"));
    info->SetChannel(latest.String("channel"));
    info->SetMd5(latest.String("md5"));
    info->SetSha256(latest.String("sha256"));
    info->SetBuildId(latest.Int("build_id"));
    info->SetUrl(release.String("url"));
    info->SetTitle(release.String("title"));
    info->SetContent(release.String("content"));
    // Text that doesn't match the format gives an invalid QDateTime and no failure; a "date" that
    // isn't a string does fail the reader.
    info->SetDate(QDateTime::fromString(release.String("date"), QStringLiteral("yyyy-MM-dd")));
    info->SetSize(release.DecimalString("size"));

    // The three readers fail independently, so all are checked after the last read. `info` may be
    // partly filled by then, so a fresh default record is returned in its place.
    if (!top.ok() || !latest.ok() || !release.ok()) {
        LogJsonFailure(__func__, __LINE__, QStringLiteral("更新信息解析失败："), json);
        return std::make_shared<AppVersionInfo>();
    }
    if (!info->GetPackage().isEmpty()) {
        // `url` refers to the record's own field. The new text is fully built before SetUrl()
        // overwrites that field.
        const QString& url = info->GetUrl();
        const int dot = url.lastIndexOf(QLatin1Char('.'));
        // Replaces what follows the last dot with the package value: "files/setup.zip" with
        // package "exe" becomes "files/setup.exe".
        info->SetUrl(url.left(dot + 1) + info->GetPackage());
    }
    *ok = true;
    return info;
}

bool BeanConvertUtils::JStr2ChatInfo(const QString& chat_font_id, const QString& json,
                                     std::shared_ptr<ChatInfo>& info) {
    QJsonObject root;
    // A missing "message" reads as Undefined and is rejected here, but an empty string is
    // accepted.
    if (!ParseObject(json, &root) || !root.value(QLatin1String("message")).isString()) {
        LogJsonFailure(__func__, __LINE__, QStringLiteral("解析对话失败："), json);
        return false;
    }
    auto chat = std::make_shared<ChatInfo>();
    // The picture is optional: with an unknown singer, an empty path or a file no longer on disk,
    // the avatar path stays empty and the message is still delivered.
    if (const auto singer = SingerCenter::GetInstance()->GetSingerById(chat_font_id)) {
        const QString picture = singer->GetLocalImagePath();
        if (!picture.isEmpty() && QFile::exists(picture)) {
            chat->SetAvatarPath(picture);
        }
    }
    chat->SetMessage(root.value(QLatin1String("message")).toString());
    info = chat;
    return true;
}

namespace {

// Errors inside the service are merged into `ok`, but a value that isn't an object is recorded in
// `server` itself. The caller therefore has to check server.ok() after this call.
std::shared_ptr<DebugServiceInfo> ReadService(JsonReader& server, const char* key, bool* ok) {
    if (!server.Has(key)) {
        return nullptr;
    }
    JsonReader reader(server.Object(key, true));
    auto service = std::make_shared<DebugServiceInfo>();
    service->SetEndpoint(reader.String("endpoint"));
    service->SetTypes(reader.Strings("types"));
    service->SetVersion(reader.String("version"));
    service->SetDescription(reader.String("description"));
    service->SetOwners(reader.Strings("owners"));
    *ok = *ok && reader.ok();
    return service;
}

std::shared_ptr<DebugSingerConf> ReadSingerConf(JsonReader& singer, bool* ok) {
    if (!singer.Has("conf")) {
        return nullptr;
    }
    JsonReader conf(singer.Object("conf", true));
    auto result = std::make_shared<DebugSingerConf>();
    if (conf.Has("meta0")) {
        JsonReader reader(conf.Object("meta0", true));
        auto meta0 = std::make_shared<DebugSingerConfMeta0>();
        meta0->SetPhone(reader.String("phone"));
        meta0->SetPitch(reader.String("pitch"));
        result->SetMeta0(meta0);
        *ok = *ok && reader.ok();
    }
    if (conf.Has("meta1")) {
        JsonReader reader(conf.Object("meta1", true));
        auto meta1 = std::make_shared<DebugSingerConfMeta1>();
        meta1->SetPower(reader.String("power"));
        meta1->SetBreath(reader.String("breath"));
        meta1->SetFalsetto(reader.String("falsetto"));
        meta1->SetEnergy(reader.String("energy"));
        result->SetMeta1(meta1);
        *ok = *ok && reader.ok();
    }
    // Unlike "meta0" and "meta1", "wave" is a plain string here, so `conf` reads it directly and
    // its type errors surface in conf.ok().
    if (conf.Has("wave")) {
        auto wave = std::make_shared<DebugSingerConfWave>();
        wave->SetWave(conf.String("wave"));
        result->SetWave(wave);
    }
    *ok = *ok && conf.ok();
    return result;
}

}  // namespace

bool BeanConvertUtils::JStr2DebugServerInfoList(const QString& json, QList<std::shared_ptr<DebugServerInfo>>& list) {
    QJsonObject root;
    // "servers" must be present as an array; missing or null counts as a failure, not as an empty
    // list.
    bool ok = ParseObject(json, &root) && root.value(QLatin1String("servers")).isArray();
    QList<std::shared_ptr<DebugServerInfo>> servers;
    if (ok) {
        for (const QJsonValue& element : root.value(QLatin1String("servers")).toArray()) {
            if (!element.isObject()) {
                ok = false;
                break;
            }
            JsonReader reader(element.toObject());
            auto server = std::make_shared<DebugServerInfo>();
            server->SetDescription(reader.String("description"));
            server->SetSource(reader.String("source"));
            server->SetMeta0(ReadService(reader, "meta0", &ok));
            server->SetMeta1(ReadService(reader, "meta1", &ok));
            server->SetWave(ReadService(reader, "wave", &ok));
            QList<std::shared_ptr<DebugSingerInfo>> singers;
            for (const QJsonValue& singer_value : reader.Array("singers")) {
                if (!singer_value.isObject()) {
                    // Leaves the inner loop only. `ok` stays false through the && below, which
                    // then ends the outer loop too, so one bad voice rejects the whole reply.
                    ok = false;
                    break;
                }
                JsonReader singer_reader(singer_value.toObject());
                auto singer = std::make_shared<DebugSingerInfo>();
                singer->SetName(singer_reader.String("name"));
                singer->SetDescription(singer_reader.String("description"));
                singer->SetExample(singer_reader.String("example"));
                singer->SetConf(ReadSingerConf(singer_reader, &ok));
                ok = ok && singer_reader.ok();
                singers.append(singer);
            }
            server->SetSingers(singers);
            // Must follow the ReadService() calls and the "singers" read, since those can still
            // make `reader` fail.
            ok = ok && reader.ok();
            if (!ok) {
                break;
            }
            servers.append(server);
        }
    }
    if (!ok) {
        LogJsonFailure(__func__, __LINE__, QStringLiteral("解析内部服务列表失败："), json);
        return false;
    }
    list = servers;
    return true;
}

bool BeanConvertUtils::JStr2OpenMusicAnonymous(const QString& json, QString& access_token) {
    QStringList values;
    if (!ReadDataStrings(json, {"accessToken"}, &values)) {
        LogJsonFailure(__func__, __LINE__, QStringLiteral("音乐平台匿名登录失败："), json);
        return false;
    }
    access_token = values.at(0);
    return true;
}

bool BeanConvertUtils::JStr2OpenMusicQRCode(const QString& json, QString& qr_code_url, QString& uni_key) {
    QStringList values;
    if (!ReadDataStrings(json, {"qrCodeUrl", "uniKey"}, &values)) {
        LogJsonFailure(__func__, __LINE__, QStringLiteral("获取音乐平台二维码失败："), json);
        return false;
    }
    qr_code_url = values.at(0);
    uni_key = values.at(1);
    return true;
}

bool BeanConvertUtils::JStr2OpenMusicQRReuslt(const QString& json, QString& message, int& status) {
    QJsonObject data;
    bool ok = ParseMusicReply(json, &data);
    int reply_status = 0;
    QString reply_message;
    QString refresh_token;
    if (ok) {
        JsonReader reader(data);
        reply_status = reader.Int("status");
        reply_message = reader.String("msg");
        // In this reply "accessToken" is an object, whereas the anonymous login has a string under
        // that name. It is read just for a completed login, so its shape doesn't matter for other
        // statuses.
        if (reply_status == kQrLoginSucceeded) {
            JsonReader token(reader.Object("accessToken", false));
            refresh_token = token.String("refreshToken");
            ok = token.ok();
        }
        ok = ok && reader.ok();
    }
    if (!ok) {
        LogJsonFailure(__func__, __LINE__, QStringLiteral("获取音乐平台二维码失败："), json);
        return false;
    }
    // Set before the status test, so a caller still waiting for the login gets the current status
    // and message along with the false result.
    status = reply_status;
    message = reply_message;
    if (reply_status != kQrLoginSucceeded) {
        return false;
    }
    // The refresh token is a secret: stored encrypted like the account tokens.
    ModelProvider* hub = ModelProvider::GetInstance();
    hub->SetValue("account", "account_openmusic_refresh_token", CryptoUtils::EncryptString(refresh_token));
    // Local time, 20 days less 5 seconds ahead: day 1 at 12:00:00 gives day 21 at 11:59:55. The
    // stored text carries no time zone, so code reading it back must use the same format and local
    // time.
    const QDateTime expiry = QDateTime::currentDateTime().addDays(20).addSecs(-5);
    hub->SetValue("account", "account_refresh_token_expire_date",
                  expiry.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    return true;
}

bool BeanConvertUtils::JStr2OpenMusicAccessToken(const QString& json) {
    // The name is spelled out because __func__ inside the helper would give the helper's name. No
    // token is taken from the reply; the result just says whether its code was 200.
    return CheckMusicReply(json, "JStr2OpenMusicAccessToken", QStringLiteral("刷新音乐平台Token失败："));
}

bool BeanConvertUtils::JStr2OpenMusicUserInfo(const QString& json) {
    // As "data" isn't looked at, a reply with code 200 and no "data" also gives true.
    return CheckMusicReply(json, "JStr2OpenMusicUserInfo", QStringLiteral("获取音乐平台账号信息失败："));
}

}  // namespace vynoa
