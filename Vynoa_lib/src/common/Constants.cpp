/*
 * Defines the constants declared in the header and rebases endpoint addresses onto a configured
 * base. The include matters for linkage: a const at namespace scope is private to its unit unless
 * an earlier declaration says extern. These objects are constructed during static initialisation,
 * whose order between units is not fixed, so another unit's static initialiser must not read them.
 * Endpoints are joined from the default bases here, and RebaseUrl later swaps that prefix for the
 * configured one.
 */
#include "common/Constants.h"

namespace vynoa {

const QList<int> BEAT_DENOMINATORS{1, 2, 4, 8, 16};
const QStringList REVERB_PRESET_NAMES{"Hall1", "Hall2", "Plate1", "Plate2", "Room1", "Room2"};
// Paired by index with REVERB_PRESET_NAMES: index 2 is "Plate1" at -25 dB. A preset added, removed
// or moved in one list needs the same change in the other.
const QList<float> REVERB_PRESET_DB{-18.0f, -15.0f, -25.0f, -17.0f, -15.0f, -12.0f};
const QString AUDIO_IMPORT_FILTER = QStringLiteral("*.mp3 *.wav *.flac *.ape *.m4a *.ogg *.mp4 *.mp2");
const QStringList CURVE_NAMES{QStringLiteral("音高"), QStringLiteral("力度"), QStringLiteral("音量")};
const QStringList PARAMS_EDIT_NAMES{QStringLiteral(" - "), QStringLiteral("力度"), QStringLiteral("音量")};

const QString MIME_TYPE_SINGER = QStringLiteral("application/x-Vynoa-Singer");
const QString MIME_TYPE_TRACK_INDEX = QStringLiteral("application/x-Vynoa-trackindex");

const QString LOCAL_DB_NAME = QStringLiteral("vynoa_local.db");
const QString WORK_INFO_TABLE_NAME = QStringLiteral("vn_work_info_tb");

const QString AES_KEY = QStringLiteral("7E71C58AC3E7B3B0F2430E77BC4EBCB3");

const QString SHORTCUT_KEY_META1 = QStringLiteral("meta1");
const QString SHORTCUT_KEY_META0 = QStringLiteral("meta0");
const QString SHORTCUT_KEY_ENERGY_ID = QStringLiteral("energyid");
const QString SHORTCUT_KEY_PHONE_ID = QStringLiteral("phoneid");
const QString SHORTCUT_KEY_PITCH_ID = QStringLiteral("pitchid");
const QString SHORTCUT_KEY_POWER_ID = QStringLiteral("powerid");
const QString SHORTCUT_KEY_SINGER = QStringLiteral("singer");
const QString SHORTCUT_KEY_ENGINE = QStringLiteral("engine");
const QString SHORTCUT_KEY_WAVE_ID = QStringLiteral("waveid");

// QVersionNumber compares segment by segment as numbers, so 3.0.10 ranks above 3.0.9, which a text
// comparison would reverse.
const QVersionNumber PROJECT_FILE_VERSION(3, 0, 1);

// Within this unit the definitions run top to bottom, so each base address is
// constructed before the endpoints built from it.
const QString SERVER_BASE_URL = QStringLiteral("https://api.vynoa.kestrine.com");
// The base ends without a slash and each path begins with one. RebaseUrl relies on this: it
// accepts a longer URL only if a slash follows the base.
const QString URL_CHAT = SERVER_BASE_URL + QStringLiteral("/chatter/chat");
const QString URL_VERSION_UPDATE = SERVER_BASE_URL + QStringLiteral("/version/update");
const QString URL_INTERNAL_SERVERS = SERVER_BASE_URL + QStringLiteral("/admin/user/singer");
const QString URL_UNION_LOGIN = SERVER_BASE_URL + QStringLiteral("/union/login");
const QString URL_ACCOUNT_LOGIN = SERVER_BASE_URL + QStringLiteral("/account/login");
const QString URL_ACCOUNT_LOGOUT = SERVER_BASE_URL + QStringLiteral("/account/logout_ext");
const QString URL_ACCOUNT_REFRESH = SERVER_BASE_URL + QStringLiteral("/account/refresh");
const QString URL_DIAG_UPLOAD = SERVER_BASE_URL + QStringLiteral("/diag/upload");

// Has no scheme and is not built on SERVER_BASE_URL, so rebasing from that base returns it
// unchanged.
const QString SYNTHESIS_ENDPOINT = QStringLiteral("synthesis.vynoa.kestrine.com:5020");

// A second base, independent of SERVER_BASE_URL: the URL_MUSIC_* endpoints are rebased only when
// this one is passed as `default_base`.
const QString MUSIC_API_BASE_URL = QStringLiteral("https://openapi.music.kestrine.com");
const QString URL_MUSIC_LOGIN_ANONYMOUS =
    MUSIC_API_BASE_URL + QStringLiteral("/openapi/music/basic/oauth2/login/anonymous");
const QString URL_MUSIC_QRCODE_KEY =
    MUSIC_API_BASE_URL + QStringLiteral("/openapi/music/basic/user/oauth2/qrcodekey/get/v2");
const QString URL_MUSIC_QRCODE_LOGIN =
    MUSIC_API_BASE_URL + QStringLiteral("/openapi/music/basic/oauth2/device/login/qrcode/get");
const QString URL_MUSIC_TOKEN_REFRESH =
    MUSIC_API_BASE_URL + QStringLiteral("/openapi/music/basic/user/oauth2/token/refresh/v2");
const QString URL_MUSIC_USER_INFO =
    MUSIC_API_BASE_URL + QStringLiteral("/openapi/music/basic/user/info/bytoken/get/v2");

// Placeholder of the deployment's address; installations set their own.
const QString REPORT_DSN = QStringLiteral("https://5f0c3e8a1b9d4c7e8a2f6b1d3c9e7a40@reports.vynoa.kestrine.com/9");

// Whole literals on another host than SERVER_BASE_URL, so a configured server base does not move
// these pages.
const QString URL_USER_AGREEMENT = QStringLiteral("https://www.vynoa.kestrine.com/docs/user_agreement.pdf");
const QString URL_PRIVACY_POLICY = QStringLiteral("https://www.vynoa.kestrine.com/docs/privacy_policy.pdf");
const QString URL_USER_MANUAL = QStringLiteral("https://www.vynoa.kestrine.com/manual");
const QString URL_FAQ = QStringLiteral("https://www.vynoa.kestrine.com/faq");
const QString URL_FEEDBACK_SHEET = QStringLiteral("https://www.vynoa.kestrine.com/feedback");
// Placeholder of the community group; installations set their own.
const QString FEEDBACK_GROUP_NUMBER = QStringLiteral("860031457");

// These texts are the stored keys: after a change, a value saved under the old key is no longer
// found and the default applies.
const QString SETTING_AES_KEY = QStringLiteral("app_setting_aes_key");
const QString SETTING_SERVER_BASE_URL = QStringLiteral("app_setting_server_base_url");
const QString SETTING_MUSIC_API_BASE_URL = QStringLiteral("app_setting_music_api_base_url");
const QString SETTING_SYNTHESIS_ENDPOINT = QStringLiteral("app_setting_synthesis_endpoint");
const QString SETTING_EXTRA_CA_FILE = QStringLiteral("app_setting_extra_ca_file");
const QString SETTING_MUSIC_API_CLIENT_ID = QStringLiteral("app_setting_music_api_client_id");
const QString SETTING_MUSIC_API_CLIENT_SECRET = QStringLiteral("app_setting_music_api_client_secret");
const QString SETTING_MUSIC_API_KEY_FILE = QStringLiteral("app_setting_music_api_key_file");

// Works on the text alone, by a case-sensitive prefix match; the path and any query after the
// prefix are kept as they are.
QString RebaseUrl(const QString& url, const QString& default_base, const QString& base) {
    if (base.isEmpty() || base == default_base || !url.startsWith(default_base)) {
        return url;
    }
    // Only a whole host part counts: "https://a.com" is no base of "https://a.com.x/".
    if (url.size() > default_base.size() && url.at(default_base.size()) != QLatin1Char('/')) {
        return url;
    }
    // The kept tail starts with a slash, so one left on the base would be doubled: base "B//" is
    // cut to "B", and with the tail "/account/login" gives "B/account/login".
    QString trimmed = base;
    while (trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    // For a URL equal to the default base, mid() yields an empty tail and the result is the
    // trimmed base alone.
    return trimmed + url.mid(default_base.size());
}

}  // namespace vynoa
