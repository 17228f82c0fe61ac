// Feeds arbitrary bytes, as a reply body, to every converter of the network
// provider's replies (update check, chat, internal server list and the music
// service's open API). Whatever the body:
//  - a converter that fails leaves its outputs as they were, and the update
//    check always answers a record (the empty one, build 0, when the reply
//    has not the update's shape);
//  - a converter that succeeds gives what the body holds;
//  - the failure log never shows the text of a token, secret or signature
//    member of a JSON body.
//
// Seed corpus: a few reply bodies, e.g.
//   mkdir -p corpus/replies
//   echo '{"code":200,"data":{"accessToken":"abcdefgh"}}' > corpus/replies/anonymous
//   echo '{"code":200,"data":{"status":803,"msg":"ok","accessToken":{"refreshToken":"r1234567"}}}' > corpus/replies/qr
//   echo '{"latest":{"build_id":7,"package":"p.deb","release":{"url":"https://h/a.zip"}}}' > corpus/replies/update
//   echo '{"servers":[{"name":"a"}]}' > corpus/replies/servers
//   build-fuzz/tools/fuzz/fuzz_network_replies -max_total_time=180 corpus/replies
// Bodies at and past the reply limit (NetworkProvider::kJsonReplyLimitBytes,
// 1 MiB): the network layer refuses longer ones before any converter sees
// them, but the converters must hold at the limit too:
//   python3 -c "print('{\"servers\":[\"' + 'a' * 1048560 + '\"]}')" > corpus/replies/at_limit
//   build-fuzz/tools/fuzz/fuzz_network_replies -max_len=1048577 -max_total_time=180 corpus/replies

#include "models/records/BeanConvertUtils.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QString g_log;

void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log += message;
    g_log += QLatin1Char('\n');
}

bool IsSecretKey(const QString& key) {
    static const QRegularExpression secret(QStringLiteral("token|secret|sign|password"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(key).hasMatch();
}

// The texts a log may show (keys, and values not under a secret key), and
// the texts it must not (values of secret members).
void Collect(const QJsonValue& value, bool under_secret, QStringList* shown, QStringList* hidden) {
    if (value.isString()) {
        (under_secret ? hidden : shown)->append(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            Collect(element, under_secret, shown, hidden);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            shown->append(it.key());
            // A secret member that is an object or array is walked: only its
            // leaves are blanked.
            const bool secret_leaf = IsSecretKey(it.key()) && !it.value().isObject() && !it.value().isArray();
            Collect(it.value(), secret_leaf, shown, hidden);
        }
    }
}

// The log line without its fixed prefix: what follows the first full-width
// colon (every failure text ends with one).
QString LoggedBodies(const QString& log) {
    QString bodies;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QChar(0xFF1A));
        bodies += colon < 0 ? line : line.mid(colon + 1);
        bodies += QLatin1Char('\n');
    }
    return bodies;
}

void CheckNoSecretLogged(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if ((!document.isObject() && !document.isArray()) || g_log.isEmpty()) {
        return;
    }
    QStringList shown;
    QStringList hidden;
    Collect(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), false, &shown,
            &hidden);
    static const QRegularExpression structural(QStringLiteral("[\"{}\\[\\],:\\\\*\\x00-\\x1f]"));
    const QString bodies = LoggedBodies(g_log);
    for (const QString& secret : hidden) {
        // Short or structural texts may show up through JSON syntax or other
        // members; only a text found nowhere else in the body is checked.
        if (secret.size() < 6 || secret.contains(structural)) {
            continue;
        }
        bool elsewhere = false;
        for (const QString& text : shown) {
            if (text.contains(secret)) {
                elsewhere = true;
                break;
            }
        }
        if (!elsewhere && bodies.contains(secret)) {
            std::abort();
        }
    }
}

const QString kUnset = QStringLiteral("unset");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        qInstallMessageHandler(KeepMessage);
        return true;
    }();
    (void)installed;
    g_log.clear();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString json = QString::fromUtf8(bytes);
    using vynoa::BeanConvertUtils;

    bool shaped = true;
    const auto version = BeanConvertUtils::JStr2AppVersionInfo(json, &shaped);
    if (!version || (!shaped && version->GetBuildId() != 0)) {
        std::abort();
    }

    // No singer catalogue is loaded: a chat record never has a picture.
    auto chat_sentinel = std::make_shared<vynoa::ChatInfo>();
    std::shared_ptr<vynoa::ChatInfo> chat = chat_sentinel;
    if (BeanConvertUtils::JStr2ChatInfo(QStringLiteral("font"), json, chat)) {
        if (chat == chat_sentinel || !chat || !chat->GetAvatarPath().isEmpty()) {
            std::abort();
        }
    } else if (chat != chat_sentinel) {
        std::abort();
    }

    QList<std::shared_ptr<vynoa::DebugServerInfo>> servers{nullptr};
    if (BeanConvertUtils::JStr2DebugServerInfoList(json, servers)) {
        for (const auto& server : servers) {
            if (!server) {
                std::abort();
            }
        }
    } else if (servers.size() != 1 || servers.front() != nullptr) {
        std::abort();
    }

    QString token = kUnset;
    if (!BeanConvertUtils::JStr2OpenMusicAnonymous(json, token) && token != kUnset) {
        std::abort();
    }
    QString qr_url = kUnset;
    QString uni_key = kUnset;
    if (!BeanConvertUtils::JStr2OpenMusicQRCode(json, qr_url, uni_key) && (qr_url != kUnset || uni_key != kUnset)) {
        std::abort();
    }
    // The hub has no settings provider here: a login's refresh token is
    // stored nowhere.
    QString message = kUnset;
    int status = -1;
    if (BeanConvertUtils::JStr2OpenMusicQRReuslt(json, message, status) && status != 803) {
        std::abort();
    }
    BeanConvertUtils::JStr2OpenMusicAccessToken(json);
    BeanConvertUtils::JStr2OpenMusicUserInfo(json);

    CheckNoSecretLogged(bytes);
    return 0;
}
