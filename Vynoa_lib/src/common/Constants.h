#pragma once
// Process-wide immutable values shared by every layer. Each value is defined
// once (Constants.cpp) and read by name; code that needs a variant (a URL with
// a query, the filter without "*.") makes its own copy.
//
// Built-in keys and server addresses here are *defaults*: the settings store
// lets an installation (or a test) override them, see SettingKeys below.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVersionNumber>

namespace vynoa {

// ---- Editing and audio ------------------------------------------------------
extern const QList<int> BEAT_DENOMINATORS;       // 1, 2, 4, 8, 16
extern const QStringList REVERB_PRESET_NAMES;    // preset id = index
extern const QList<float> REVERB_PRESET_DB;      // default level per preset
extern const QString AUDIO_IMPORT_FILTER;        // "*.mp3 *.wav ..." (8 patterns)
extern const QStringList CURVE_NAMES;            // by curve type 0 pitch, 1 power, 2 volume
extern const QStringList PARAMS_EDIT_NAMES;      // same, entry 0 is " - "

// ---- Drag and drop ------------------------------------------------------------
// A singer dragged from the singer list: the singer's id in UTF-8.
extern const QString MIME_TYPE_SINGER;           // "application/x-Vynoa-Singer"
// A track head dragged to another row: the track's row as decimal UTF-8 text.
extern const QString MIME_TYPE_TRACK_INDEX;      // "application/x-Vynoa-trackindex"

// ---- Local works database ---------------------------------------------------
extern const QString LOCAL_DB_NAME;
extern const QString WORK_INFO_TABLE_NAME;

// ---- AES string helper ------------------------------------------------------
// Default key text (32 hex digits); the effective key is the setting
// SETTING_AES_KEY with this default.
extern const QString AES_KEY;

// ---- Developer AI-shortcut keys ---------------------------------------------
extern const QString SHORTCUT_KEY_META1;
extern const QString SHORTCUT_KEY_META0;
extern const QString SHORTCUT_KEY_ENERGY_ID;
extern const QString SHORTCUT_KEY_PHONE_ID;
extern const QString SHORTCUT_KEY_PITCH_ID;
extern const QString SHORTCUT_KEY_POWER_ID;
extern const QString SHORTCUT_KEY_SINGER;
extern const QString SHORTCUT_KEY_ENGINE;
extern const QString SHORTCUT_KEY_WAVE_ID;

// ---- Project file -----------------------------------------------------------
extern const QVersionNumber PROJECT_FILE_VERSION;  // 3.0.1

// ---- Application REST server (defaults; base overridable by setting) -------
extern const QString SERVER_BASE_URL;
extern const QString URL_CHAT;
extern const QString URL_VERSION_UPDATE;
extern const QString URL_INTERNAL_SERVERS;
extern const QString URL_UNION_LOGIN;
extern const QString URL_ACCOUNT_LOGIN;
extern const QString URL_ACCOUNT_LOGOUT;
extern const QString URL_ACCOUNT_REFRESH;
extern const QString URL_DIAG_UPLOAD;

// ---- Synthesis service (default; overridable by setting) ---------------------
// gRPC target "host:port" of the synthesis service.
extern const QString SYNTHESIS_ENDPOINT;

// ---- External music-service open API (defaults; base overridable) -----------
extern const QString MUSIC_API_BASE_URL;
extern const QString URL_MUSIC_LOGIN_ANONYMOUS;
extern const QString URL_MUSIC_QRCODE_KEY;
extern const QString URL_MUSIC_QRCODE_LOGIN;
extern const QString URL_MUSIC_TOKEN_REFRESH;
extern const QString URL_MUSIC_USER_INFO;

// ---- Report service (default; overridable by the setting app_setting_report_dsn)
extern const QString REPORT_DSN;

// ---- Documents opened in the browser -----------------------------------------
extern const QString URL_USER_AGREEMENT;
extern const QString URL_PRIVACY_POLICY;
extern const QString URL_USER_MANUAL;
extern const QString URL_FAQ;
extern const QString URL_FEEDBACK_SHEET;
// The user-community group the feedback dialog names and copies (one text,
// so the number shown and the number copied cannot differ).
extern const QString FEEDBACK_GROUP_NUMBER;

// ---- Settings that override the built-in defaults above ----------------------
// Keys of group "app_setting" in setting.ini. Absent keys mean the defaults.
extern const QString SETTING_AES_KEY;              // default AES_KEY
extern const QString SETTING_SERVER_BASE_URL;      // default SERVER_BASE_URL
extern const QString SETTING_MUSIC_API_BASE_URL;   // default MUSIC_API_BASE_URL
extern const QString SETTING_SYNTHESIS_ENDPOINT;   // default SYNTHESIS_ENDPOINT
// Secrets and trust of the network calls; all empty by default. A PEM file of
// CA certificates trusted besides the system store; the music service's
// client id, client secret and RSA private key file (PEM) for signed calls.
extern const QString SETTING_EXTRA_CA_FILE;
extern const QString SETTING_MUSIC_API_CLIENT_ID;
extern const QString SETTING_MUSIC_API_CLIENT_SECRET;
extern const QString SETTING_MUSIC_API_KEY_FILE;

// Rebases an endpoint built on a default base address onto `base`: the
// configured server for the URL_* constants of the application server, the
// configured open-API base for URL_MUSIC_*. A URL on neither base (or an
// empty `base`) is returned unchanged.
QString RebaseUrl(const QString& url, const QString& default_base, const QString& base);

}  // namespace vynoa
