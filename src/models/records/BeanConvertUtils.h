#pragma once
// Converters from server reply bodies to records and values. They accept any
// text: garbage, non-object JSON, a "code" other than the number 200, a
// missing "data" object or a value of the wrong type give the failure result
// (with a LOG_CAT_JSON warning naming the converter and the body, the values
// of its secret fields masked by Kavu::SecretMask) and leave the outputs
// unchanged. A missing leaf key reads as empty / 0.
//
// Reentrant: called on the network provider's thread. JStr2OpenMusicQRReuslt
// also writes two settings through the settings store, which serialises them.

#include <QList>
#include <QString>

#include <memory>

#include "models/records/AppVersionInfo.h"
#include "models/records/ChatInfo.h"
#include "models/records/DebugServerInfo.h"

namespace vynoa {

class BeanConvertUtils {
public:
    // Update-check reply. Never null; on failure every field keeps its default
    // (build_id 0, so no update is offered).
    static std::shared_ptr<AppVersionInfo> JStr2AppVersionInfo(const QString& json);
    // The same; `ok` tells whether the reply had the update's shape (an
    // object with "latest" and its "release", no member of a wrong type).
    static std::shared_ptr<AppVersionInfo> JStr2AppVersionInfo(const QString& json, bool* ok);

    // Chat reply {"message": text}: a new record with the message and, when
    // the singer of `chat_font_id` has its picture cached, that picture.
    static bool JStr2ChatInfo(const QString& chat_font_id, const QString& json, std::shared_ptr<ChatInfo>& info);
    // Internal server list {"servers": [...]}; `list` gets one record per
    // server, in order (an empty array is a valid, empty list).
    static bool JStr2DebugServerInfoList(const QString& json, QList<std::shared_ptr<DebugServerInfo>>& list);

    static bool JStr2OpenMusicAnonymous(const QString& json, QString& access_token);
    static bool JStr2OpenMusicQRCode(const QString& json, QString& qr_code_url, QString& uni_key);
    // True only for status 803 (logged in): then stores the music service's
    // refresh token (encrypted) and its expiry date in the settings store.
    // Any other status returns false with status and message set.
    static bool JStr2OpenMusicQRReuslt(const QString& json, QString& message, int& status);
    static bool JStr2OpenMusicAccessToken(const QString& json);
    static bool JStr2OpenMusicUserInfo(const QString& json);
};

}  // namespace vynoa
