#pragma once
// Provider of every REST call and download, on a thread of its own (provider
// 1). Requests arrive as the hub's SnReq...ByNet signals, queued onto the
// network thread; every answer leaves as one SnRep... signal of the hub.
//
// Calls to the application's server carry the common headers (with the
// account's token); calls to the music service's open API carry a signed
// form instead (RSA-SHA256 over the sorted parameters, with the client id,
// secret and key file of the settings: a call missing one sends nothing).
// Everything that carries a token, a signature or user data, and update
// packages, goes over https, or plain http to a loopback host only; public
// images may use the plain http address the server gives. Requests that carry
// a token, a signature or user data follow redirects to their own origin
// (scheme, host, port) only; anything else fails them.
//
// Everything read is bounded: every reply body by the limit of its operation
// (kJsonReplyLimitBytes), every download by the limit of its type, by one
// stall time-out from its start to its end and by a total time (an update
// package's scaled to its size), and the pictures of one login together by a
// byte budget. A reply over its limit fails like a network failure.

#include <QMultiMap>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>

#include "models/provider/ModelProviderInterface.h"
#include "models/records/ChatRequestInfo.h"

namespace Kavu {
class HttpClient;
class HttpRequest;
class HttpResponse;
}  // namespace Kavu

namespace vynoa {

class NetworkProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    enum DOWNLOAD_TYPE : qint32 {
        DOWNLOAD_USER_AVATAR = 0,     // head image of the logged-in user (hash id: phone number)
        DOWNLOAD_SINGER_AVATAR = 1,   // singer image (hash id: the singer's id)
        DOWNLOAD_CHATTER_AVATAR = 2,  // chat partner image (hash id: the partner's id)
        DOWNLOAD_UPDATE_PACKAGE = 3,  // update package (hash id empty)
    };
    Q_ENUM(DOWNLOAD_TYPE)

    // Every reply of the application's server and of the open API is one
    // small JSON object: the largest, the login data with the user's singers
    // and chat partners, is a few KiB. 1 MiB leaves ample room.
    static constexpr qint64 kJsonReplyLimitBytes = 1024 * 1024;
    // Head images and singer and chat partner pictures are shown at a few
    // hundred pixels at most; 10 MiB is far above any such picture.
    static constexpr qint64 kPictureLimitBytes = 10 * 1024 * 1024;
    // An update package may not grow past the size its record gives, nor
    // past this ceiling, which also bounds a package whose record gives no
    // size: an installer of this program is a few hundred MiB.
    static constexpr qint64 kUpdatePackageCeilingBytes = 1024LL * 1024 * 1024;
    // A download with no byte for this long stops (and its partial file goes);
    // so does any other call (a reply Qt holds back once its buffer is full
    // ends here at the latest).
    static constexpr int kDownloadStallMs = 30000;
    // Every download ends after a total time, however it goes: one sent a
    // byte at a time never stalls, and would never end either. A picture's is
    // kPictureDownloadTotalMs; an update package's is kPackageDownloadBaseMs
    // and the time its limit (the record's size, else the ceiling) takes at
    // kPackageLeastBytesPerSecond: a package of a few hundred MiB gets hours,
    // one of a few KiB about a minute.
    static constexpr int kPictureDownloadTotalMs = 60000;
    static constexpr int kPackageDownloadBaseMs = 60000;
    static constexpr qint64 kPackageLeastBytesPerSecond = 32 * 1024;
    static int PackageDownloadTotalMs(qint64 limit, int base_ms = kPackageDownloadBaseMs);
    // What the pictures (head pictures of the user, the singers and the chat
    // partners) of one login may bring together: a login's pictures are a
    // few hundred KiB each; past this, the rest fail until the next login.
    static constexpr qint64 kPictureBytesPerLogin = 64LL * 1024 * 1024;

    // The size limit of a download of that type; `expected_size` is the
    // record's size of an update package (0: unknown).
    static qint64 DownloadLimit(DOWNLOAD_TYPE type, qint64 expected_size);

    // What the provider uses of the user account and the home page. The
    // program's services are the account singleton and the home hub; tests
    // put recording stand-ins here. Called on the network thread.
    struct Services {
        std::function<QString()> refresh_token;
        std::function<bool()> is_login;
        std::function<void()> logout;  // also clears the refreshing flag
        std::function<void(bool)> set_refreshing_token;
        std::function<bool(const QString&)> parse_login_data;
        std::function<void()> notify_blacklisted;  // the server refused the account (HTTP 403)
    };
    static Services DefaultServices();

    explicit NetworkProvider(QObject* parent = nullptr);
    explicit NetworkProvider(Services services, QObject* parent = nullptr);

    void InitSn(ModelProvider* hub) override;

    // The headers of every call to the application's server.
    QVariantMap BuildCommonHeaders() const;
    // The run's trace id (a UUID without braces), set at thread start.
    static QString TraceId();

    // Update check (request SnReqCheckUpdateVersionByNet).
    void CheckUpdateVersion();

    // The stall time-out of downloads started from now on (tests shorten it).
    void SetDownloadStallTimeout(int milliseconds) { download_stall_ms_ = milliseconds; }
    // Tests only, on the network thread: the total time of picture downloads
    // and the base of an update package's started from now on, and the
    // picture budget of a login (the budget of the current login starts again).
    void SetPictureDownloadTotalTimeout(int milliseconds) { picture_total_ms_ = milliseconds; }
    void SetPackageDownloadBaseTimeout(int milliseconds) { package_base_ms_ = milliseconds; }
    void SetPictureBytesPerLogin(qint64 bytes) {
        picture_bytes_per_login_ = bytes;
        picture_bytes_ = 0;
    }

    // How long a chat request waits for its reply before it is abandoned and
    // answered with the time-out failure.
    static constexpr int kChatReplyTimeoutMs = 30000;
    // Tests only: the time-out of chat requests sent from now on. Any thread.
    void SetChatReplyTimeoutMs(int milliseconds) { chat_reply_timeout_ms_.store(milliseconds); }

    // ---- open-API signing ----------------------------------------------------
    static QString MapToJsonString(const QVariantMap& map);
    QString GetDeviceInfo() const;
    // All parameters of a signed call, "sign" last and percent-encoded;
    // "sign" is empty when the call cannot be signed (no client id, no key,
    // a key that does not sign).
    QVariantMap BuildSignedParams(const QString& biz_content, const QString& access_token = QString()) const;
    static QString JoinSignContent(const QVariantMap& params);
    QString SignParams(const QVariantMap& params) const;
    // Base64 RSASSA-PKCS1-v1_5 SHA-256 signature; empty on any failure.
    static QString RsaSha256SignBase64(const QByteArray& pem_key, const QByteArray& content);

public slots:
    void SlThreadInit() override;
    void SlRefreshAFTokenByNet(bool is_force_refresh, bool is_user_request);
    void SlRefreshUserInfoWithOpenMusicTokenByNet(bool is_force_refresh, bool is_user_request);
    void SlReqChatGetReply(QString chat_font_id, vynoa::ChatRequestInfo info);
    void SlReqOpenMusicLoginAnonymous();
    void SlReqOpenMusicGetQRCode(QString temp_access_token);
    void SlReqOpenMusicQueryQRResult(QString temp_access_token, QString uni_key);
    void SlReqInternalRenderingServer();
    void SlUploadCrashLogWithProFileByNet(bool is_fragment, QString zip_file_path);
    void SlDownloadFile(QString url, QString path, vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id,
                        qint64 expected_size = 0);
    // Cancels the running downloads of that address and hash id; each
    // answers with its failure reply. The .part file stays for a resume.
    void SlCancelDownload(QString url, QString hash_id);

private:
    // The steps of the refresh through the music-service login.
    void RefreshOpenMusicToken(bool is_user_request);
    void GetOpenMusicUserInfo(bool is_user_request);
    void RefreshOpenMusicAFToken(bool is_user_request);
    // One signed step: `next` when `accepted` takes the reply.
    void RunChainStep(const QString& url, const QVariantMap& biz_content, bool needs_secret,
                      bool (*accepted)(const QString&), void (NetworkProvider::*next)(bool), bool is_user_request);
    // The two account calls ("/account/refresh", "/union/login"): 5 s,
    // login data on success, HandleAFTokenFail on failure.
    void SendAccountCall(Kavu::HttpRequest request, bool is_user_request, const char* method);
    void OnAccountRefreshed(bool is_user_request, QNetworkReply* reply);
    void HandleAFTokenFail(bool is_user_request, QNetworkReply* reply, const char* method);

    // A call to the application's server with the common headers.
    Kavu::HttpRequest ServerRequest(bool post, const QString& url) const;
    // Sends a signed open-API call; false (nothing sent) when the settings
    // lack what the call needs or the form cannot be signed.
    bool SendSigned(const QString& url, const QVariantMap& biz_content, const QString& access_token,
                    bool needs_secret, const std::function<void(QByteArray)>& on_success,
                    const std::function<void(QByteArray)>& on_failure, int timeout_ms);
    QString Setting(const QString& key) const;
    // Adds what a picture download brought to the login's total; past the
    // budget, the running picture downloads are stopped.
    void CountPictureBytes(qint64 bytes);

    Services services_;
    std::atomic<int> chat_reply_timeout_ms_{kChatReplyTimeoutMs};
    ModelProvider* hub_ = nullptr;
    int download_stall_ms_ = kDownloadStallMs;
    int picture_total_ms_ = kPictureDownloadTotalMs;
    int package_base_ms_ = kPackageDownloadBaseMs;
    qint64 picture_bytes_per_login_ = kPictureBytesPerLogin;
    qint64 picture_bytes_ = 0;  // brought by picture downloads since the login
    QList<QPointer<Kavu::HttpResponse>> picture_downloads_;
    Kavu::HttpClient* client_ = nullptr;
    // Endpoints on the configured bases, made at thread start.
    QString url_account_refresh_;
    QString url_union_login_;
    QString url_version_update_;
    QString url_chat_;
    QString url_internal_servers_;
    QString url_diag_upload_;
    QString url_music_login_anonymous_;
    QString url_music_qrcode_key_;
    QString url_music_qrcode_login_;
    QString url_music_token_refresh_;
    QString url_music_user_info_;
    // Running downloads by (url, hash id).
    QMultiMap<QPair<QString, QString>, QPointer<Kavu::HttpResponse>> downloads_;
};

}  // namespace vynoa
