// Feeds arbitrary bytes, as a reply body, to every converter of the network
// provider's replies (update check, chat, internal server list and the music
// service's open API). Whatever the body:
//  - a converter that fails leaves its outputs as they were, and the update
//    check always answers a record (the empty one, build 0, when the reply
//    has not the update's shape);
//  - a converter that succeeds gives what the body holds;
//  - the failure log never shows the text of a string under a token,
//    secret, signature, password or authorization member: in a JSON body
//    (logged as JSON) at any depth; in a body that does not parse (cut
//    short, broken), as far as it reads as JSON, the string value of such a
//    member.
//
// Seed corpus: tests/data/replies (replies that once put a token into the
// log) and the bodies the converters' test checks the log of, which it
// copies into the folder named by VYNOA_REPLY_CORPUS, and a few more, e.g.
//   mkdir -p corpus/replies && cp tests/data/replies/* corpus/replies/
//   VYNOA_REPLY_CORPUS=$PWD/corpus/replies ctest --test-dir build -R test_bean_convert_utils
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
#include <utility>

namespace {

QStringList g_log;

void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log.append(message);
}

// The names whose values the log must not show.
bool IsSecretKey(const QString& key) {
    static const QRegularExpression secret(QStringLiteral("token|secret|sign|password|authorization"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(key).hasMatch();
}

// A secret worth looking for: short or structural texts may show up through
// JSON syntax, the mask, the ellipsis of a cut body or other members.
bool Checkable(const QString& secret) {
    static const QRegularExpression structural(QStringLiteral("[\"{}\\[\\],:\\\\*\\x00-\\x1f\\x{2026}]"));
    return secret.size() >= 6 && !secret.contains(structural);
}

// The bodies the failure lines show: what follows the failure text (each
// ends with a full-width colon).
QStringList LoggedBodies() {
    QStringList bodies;
    for (const QString& line : std::as_const(g_log)) {
        const int colon = line.indexOf(QChar(0xFF1A));
        if (line.contains(QLatin1String("[LOG_CAT_JSON]")) && colon >= 0) {
            bodies.append(line.mid(colon + 1));
        }
    }
    return bodies;
}

// The texts of a JSON value: those a log may show (names, and values not
// under a secret name) and those it must not (every string under a secret
// name, at any depth).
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
            Collect(it.value(), under_secret || IsSecretKey(it.key()), shown, hidden);
        }
    }
}

QJsonValue Root(const QJsonDocument& document) {
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// A JSON body is logged as JSON, and no text of it under a secret name is
// in any text of the logged one, unless the body shows that text elsewhere.
void CheckParsedBody(const QJsonDocument& document) {
    QStringList shown;
    QStringList hidden;
    Collect(Root(document), false, &shown, &hidden);
    for (const QString& body : LoggedBodies()) {
        const QJsonDocument logged = QJsonDocument::fromJson(body.toUtf8());
        if (!logged.isObject() && !logged.isArray()) {
            std::abort();
        }
        QStringList texts;
        Collect(Root(logged), false, &texts, &texts);
        for (const QString& secret : std::as_const(hidden)) {
            if (!Checkable(secret) || !shown.filter(secret).isEmpty()) {
                continue;
            }
            if (!texts.filter(secret).isEmpty()) {
                std::abort();
            }
        }
    }
}

// A body that does not parse, read as far as it goes the way a JSON text is
// read: strings run from a quote to the next one not escaped, or to the end;
// a string followed by a colon names a member. No string that is the value
// of a member with a secret name is in the log, unless the body holds that
// text outside such values.
void CheckUnparsedBody(const QString& body) {
    static const QRegularExpression string(QStringLiteral(R"re("((?:[^"\\]++|\\.)*+)\\?+(?:"|\z))re"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression separator(QStringLiteral("[ \\t\\r\\n]*:[ \\t\\r\\n]*"));
    QList<QRegularExpressionMatch> strings;
    for (auto it = string.globalMatch(body); it.hasNext();) {
        strings.append(it.next());
    }
    QList<QRegularExpressionMatch> values;
    for (qsizetype i = 0; i + 1 < strings.size(); ++i) {
        const QRegularExpressionMatch separated =
            separator.match(body, strings[i].capturedEnd(), QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption);
        if (IsSecretKey(strings[i].captured(1)) && separated.hasMatch() &&
            separated.capturedEnd() == strings[i + 1].capturedStart()) {
            values.append(strings[i + 1]);
        }
    }
    if (values.isEmpty()) {
        return;
    }
    QString rest;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& value : std::as_const(values)) {
        rest += body.mid(from, value.capturedStart(1) - from) + QLatin1Char('"');
        from = value.capturedEnd(1);
    }
    rest += body.mid(from);
    const QStringList bodies = LoggedBodies();
    for (const QRegularExpressionMatch& value : std::as_const(values)) {
        const QString secret = value.captured(1);
        if (!Checkable(secret) || rest.contains(secret)) {
            continue;
        }
        for (const QString& logged : bodies) {
            if (logged.contains(secret)) {
                std::abort();
            }
        }
    }
}

void CheckNoSecretLogged(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject() || document.isArray()) {
        CheckParsedBody(document);
    } else {
        CheckUnparsedBody(body);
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

    CheckNoSecretLogged(json);
    return 0;
}
