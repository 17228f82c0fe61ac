/*
 * Turns the request signals of a ModelProvider hub into HTTP calls and sends the outcomes back as
 * signals of the same hub. InitSn stores and connects the hub; SlThreadInit then makes the client
 * and works out the URLs, and both must have run before the first request. Calls to the
 * application's server go through ServerRequest with the common headers, open-API calls through
 * SendSigned with an RSA signature, and downloads straight through the client under byte and time
 * limits. A forced refresh is a chain of two signed calls and a server call whose reply becomes
 * the login data.
 */
#include "models/network/NetworkProvider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <limits>
#include <memory>
#include <utility>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "common/Constants.h"
#include "common/FileUtils.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpRequest.h"
#include "models/kavu/HttpResponse.h"
#include "models/kavu/SecretMask.h"
#include "models/account/UserAccount.h"
#include "models/log/AppLogLine.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/records/BeanConvertUtils.h"

namespace vynoa {
namespace {

// Total time for the short calls: the account refresh, the steps of the refresh chain, the version
// check and the internal server list.
constexpr int kCallTimeoutMs = 5000;
// Given as the total time by the three calls of the QR login; the stall limit set in SendSigned
// still applies to them.
constexpr int kNoTimeout = -1;
constexpr char kAppSettingGroup[] = "app_setting";
constexpr char kUniqueCodeKey[] = "app_setting_unique_code";

const QString kLoginFailed = QStringLiteral("登录失败，请稍后重试～");

// Written once on the network thread at its start, read there afterwards.
QString g_trace_id;

// Network lines quote addresses, error texts and replies: their secrets are
// masked.
void LogNetwork(QtMsgType type, std::string_view method, int line, const QString& text) {
    // Masking comes before the line is put together, so it covers the text at either level. The
    // method name and line number are added unmasked.
    const QString message = AppLogLine("LOG_CAT_NETWORK", method, line, Kavu::SecretMask::apply(text));
    if (type == QtWarningMsg) {
        // noquote keeps Qt from wrapping the finished line in quotes and escaping it. A type other
        // than QtWarningMsg is written as debug.
        qWarning().noquote() << message;
    } else {
        qDebug().noquote() << message;
    }
}

int HttpStatusOf(const QNetworkReply* reply) {
    // 0 stands for no status: a null reply, or one that failed before a status line arrived, whose
    // attribute is an invalid QVariant and converts to 0.
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

}  // namespace

// Each function looks its singleton up when it is called, not when the struct is built, so making
// a provider does not touch the account. The other constructor takes a different set instead.
NetworkProvider::Services NetworkProvider::DefaultServices() {
    Services services;
    services.refresh_token = [] { return UserAccount::GetInstance()->GetRefreshToken(); };
    services.is_login = [] { return UserAccount::GetInstance()->IsLogin(); };
    services.logout = [] { UserAccount::GetInstance()->Logout(); };
    services.set_refreshing_token = [](bool refreshing) { UserAccount::GetInstance()->SetRefreshingToken(refreshing); };
    services.parse_login_data = [](const QString& json) { return UserAccount::GetInstance()->ParseLoginData(json); };
    services.notify_blacklisted = [] { emit HomeModuleService::GetInstance()->SnUserEventAtBlackListByHomeService(); };
    return services;
}

NetworkProvider::NetworkProvider(QObject* parent) : NetworkProvider(DefaultServices(), parent) {}

NetworkProvider::NetworkProvider(Services services, QObject* parent)
    : ModelProviderInterface(parent), services_(std::move(services)) {}

void NetworkProvider::InitSn(ModelProvider* hub) {
    // The reply handlers further down capture this pointer as it is, some without any guard on the
    // provider, so the hub has to live until the last reply has been handled.
    hub_ = hub;
    // These connections are automatic: a signal emitted on another thread than the one this object
    // lives in is queued to this object's thread, so the slots and the state they share stay on
    // one thread.
    connect(hub, &ModelProvider::SnReqRefreshAFToken, this, &NetworkProvider::SlRefreshAFTokenByNet);
    connect(hub, &ModelProvider::SnReqRefreshUserInfoWithOpenMusicTokenByNet, this,
            &NetworkProvider::SlRefreshUserInfoWithOpenMusicTokenByNet);
    connect(hub, &ModelProvider::SnReqChatGetReplyByNet, this, &NetworkProvider::SlReqChatGetReply);
    connect(hub, &ModelProvider::SnReqUploadCrashLogWithProFileByNet, this,
            &NetworkProvider::SlUploadCrashLogWithProFileByNet);
    connect(hub, &ModelProvider::SnReqCheckUpdateVersionByNet, this, &NetworkProvider::CheckUpdateVersion);
    connect(hub, &ModelProvider::SnReqDownloadFileByNet, this, &NetworkProvider::SlDownloadFile);
    connect(hub, &ModelProvider::SnReqOpenMusicLoginAnonymousByNet, this,
            &NetworkProvider::SlReqOpenMusicLoginAnonymous);
    connect(hub, &ModelProvider::SnReqOpenMusicGetQRCodeByNet, this, &NetworkProvider::SlReqOpenMusicGetQRCode);
    connect(hub, &ModelProvider::SnReqOpenMusicQueryQRResultByNet, this,
            &NetworkProvider::SlReqOpenMusicQueryQRResult);
    connect(hub, &ModelProvider::SnReqInternalRenderingServerByNet, this,
            &NetworkProvider::SlReqInternalRenderingServer);
    connect(hub, &ModelProvider::SnReqCancelDownloadByNet, this, &NetworkProvider::SlCancelDownload);
}

void NetworkProvider::SlThreadInit() {
    // The first call makes the client, on this thread: its replies and
    // responses live here.
    client_ = Kavu::HttpClient::instance();
    // One id for the whole run: it goes out as TraceId with each request built by ServerRequest,
    // so the calls of one run can be matched. It is empty until this line has run.
    g_trace_id = QUuid::createUuid().toString(QUuid::WithoutBraces);

    const QString ca_file = Setting(SETTING_EXTRA_CA_FILE);
    // A certificate file that adds nothing is logged and the start goes on with the certificates
    // the client already has.
    if (!ca_file.isEmpty() && !client_->addCaCertificates(ca_file)) {
        LogNetwork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                   QStringLiteral("no CA certificate in ") + ca_file);
    }
    // Without a hub the built-in bases are used. Each RebaseUrl call below gets the full URL, the
    // base it was built on and the base to use, so a URL must be paired with its own base: server
    // URLs with SERVER_BASE_URL, open-API URLs with MUSIC_API_BASE_URL.
    const QString server = hub_ ? hub_->GetServerBaseUrl() : SERVER_BASE_URL;
    const QString music = hub_ ? hub_->GetMusicApiBaseUrl() : MUSIC_API_BASE_URL;
    LogNetwork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
               QStringLiteral("server %1, open API %2").arg(server, music));
    url_account_refresh_ = RebaseUrl(URL_ACCOUNT_REFRESH, SERVER_BASE_URL, server);
    url_union_login_ = RebaseUrl(URL_UNION_LOGIN, SERVER_BASE_URL, server);
    url_version_update_ = RebaseUrl(URL_VERSION_UPDATE, SERVER_BASE_URL, server);
    url_chat_ = RebaseUrl(URL_CHAT, SERVER_BASE_URL, server);
    url_internal_servers_ = RebaseUrl(URL_INTERNAL_SERVERS, SERVER_BASE_URL, server);
    url_diag_upload_ = RebaseUrl(URL_DIAG_UPLOAD, SERVER_BASE_URL, server);
    url_music_login_anonymous_ = RebaseUrl(URL_MUSIC_LOGIN_ANONYMOUS, MUSIC_API_BASE_URL, music);
    url_music_qrcode_key_ = RebaseUrl(URL_MUSIC_QRCODE_KEY, MUSIC_API_BASE_URL, music);
    url_music_qrcode_login_ = RebaseUrl(URL_MUSIC_QRCODE_LOGIN, MUSIC_API_BASE_URL, music);
    url_music_token_refresh_ = RebaseUrl(URL_MUSIC_TOKEN_REFRESH, MUSIC_API_BASE_URL, music);
    url_music_user_info_ = RebaseUrl(URL_MUSIC_USER_INFO, MUSIC_API_BASE_URL, music);
}

QString NetworkProvider::TraceId() {
    return g_trace_id;
}

QString NetworkProvider::Setting(const QString& key) const {
    // An empty string means either no hub or no stored value; the callers treat both as not
    // configured.
    return hub_ ? hub_->GetStringValue(kAppSettingGroup, key.toUtf8().constData(), QString()) : QString();
}

QVariantMap NetworkProvider::BuildCommonHeaders() const {
    // The system's name is read from files: once per run is enough.
    static const QString platform = QSysInfo::prettyProductName();
    static const QString architecture = QSysInfo::currentCpuArchitecture();
    // The refresh token is asked for on every call, so a request made after a refresh carries the
    // new one. When logged out the header is "Bearer " with nothing behind it, if the account
    // gives an empty token.
    return {
        {QStringLiteral("PartnerId"), QStringLiteral("123")},
        {QStringLiteral("TraceId"), g_trace_id},
        {QStringLiteral("application-version-code"), 17},
        {QStringLiteral("application-version-name"), QCoreApplication::applicationVersion()},
        {QStringLiteral("architecture-abi"), architecture},
        {QStringLiteral("authorization"), QStringLiteral("Bearer ") + services_.refresh_token()},
        {QStringLiteral("platform-with-version"), platform},
    };
}

Kavu::HttpRequest NetworkProvider::ServerRequest(bool post, const QString& url) const {
    Kavu::HttpRequest request = post ? client_->post(url) : client_->get(url);
    // Redirects are followed only within the same origin, because the headers carry the refresh
    // token. The body limit and the stall limit apply to all server calls; a limit on the total
    // time is left to the caller, and the chat and the crash upload set none here.
    request.headers(BuildCommonHeaders())
        .attribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy)
        .maxBodySize(kJsonReplyLimitBytes)
        .stallTimeout(kDownloadStallMs);
    return request;
}

// Pictures have one fixed limit and their expected size is ignored. A package may be as large as
// announced but not above the ceiling; a size of 0 or less counts as unknown and gives the
// ceiling.
qint64 NetworkProvider::DownloadLimit(DOWNLOAD_TYPE type, qint64 expected_size) {
    if (type != DOWNLOAD_UPDATE_PACKAGE) {
        return kPictureLimitBytes;
    }
    return expected_size > 0 ? qMin(expected_size, kUpdatePackageCeilingBytes) : kUpdatePackageCeilingBytes;
}

int NetworkProvider::PackageDownloadTotalMs(qint64 limit, int base_ms) {
    // The time grows with the size, so a large package on a slow line is not cut off while it
    // keeps the least rate. With base_ms 30000 and a limit of ten times
    // kPackageLeastBytesPerSecond the result is 30000 + 10000 = 40000 ms. The sum is 64-bit and is
    // capped before the cast, so a huge limit cannot turn into a negative time.
    const qint64 total = base_ms + qMax<qint64>(0, limit) * 1000 / kPackageLeastBytesPerSecond;
    return static_cast<int>(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

// ---- account refresh ------------------------------------------------------------

void NetworkProvider::SlRefreshAFTokenByNet(bool is_force_refresh, bool is_user_request) {
    Q_UNUSED(is_force_refresh);
    services_.set_refreshing_token(true);
    // The server knows the user by this token, sent in the authorization header, so without one no
    // request is made and the failure is answered at once.
    if (services_.refresh_token().isEmpty()) {
        services_.logout();
        emit hub_->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(is_user_request, kLoginFailed);
        return;
    }
    SendAccountCall(ServerRequest(false, url_account_refresh_), is_user_request,
                    "vynoa::NetworkProvider::SlRefreshAFTokenByNet");
}

void NetworkProvider::SlRefreshUserInfoWithOpenMusicTokenByNet(bool is_force_refresh, bool is_user_request) {
    // Only a forced refresh starts the chain. The flag raised here is lowered by whichever step
    // ends it: OnAccountRefreshed, HandleAFTokenFail for a failure without logout, or the fail
    // handler of RunChainStep.
    if (is_force_refresh) {
        services_.set_refreshing_token(true);
        RefreshOpenMusicToken(is_user_request);
        return;
    }
    if (services_.is_login()) {
        // A logged-in user gets a success at once, with no request sent.
        emit hub_->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(is_user_request);
    }
    // Logged out and not forced: nothing to refresh. No refreshing flag is
    // raised either, since no request would ever clear it.
}

void NetworkProvider::RefreshOpenMusicToken(bool is_user_request) {
    const QVariantMap biz{{QStringLiteral("clientId"), Setting(SETTING_MUSIC_API_CLIENT_ID)},
                          {QStringLiteral("clientSecret"), Setting(SETTING_MUSIC_API_CLIENT_SECRET)}};
    // First step of the chain. The secret is part of the content, so needs_secret is true and
    // SendSigned refuses to send when it is not set.
    RunChainStep(url_music_token_refresh_, biz, true, &BeanConvertUtils::JStr2OpenMusicAccessToken,
                 &NetworkProvider::GetOpenMusicUserInfo, is_user_request);
}

void NetworkProvider::GetOpenMusicUserInfo(bool is_user_request) {
    // Second step. The empty map still becomes the text "{}", so a bizContent parameter is sent
    // and signed.
    RunChainStep(url_music_user_info_, QVariantMap(), false, &BeanConvertUtils::JStr2OpenMusicUserInfo,
                 &NetworkProvider::RefreshOpenMusicAFToken, is_user_request);
}

// One signed step of the refresh chain: sends the call, lets `accepted` judge the reply and runs
// `next` on a yes. Any other end goes through `fail`, so the hub hears of one failure and no later
// step runs. To add a step, name it as the `next` of the one before it.
void NetworkProvider::RunChainStep(const QString& url, const QVariantMap& biz_content, bool needs_secret,
                                   bool (*accepted)(const QString&), void (NetworkProvider::*next)(bool),
                                   bool is_user_request) {
    // The reply can come after this object is gone; the handlers then find the pointer null and do
    // nothing.
    const QPointer<NetworkProvider> self(this);
    // A failed or refused call leaves the user logged in; a reply the
    // service does not accept logs the user out.
    auto fail = [self, is_user_request](bool logout) {
        if (!self) {
            return;
        }
        // On the logout path the refreshing flag is not lowered here; that is left to the
        // account's Logout.
        if (logout) {
            self->services_.logout();
        } else {
            self->services_.set_refreshing_token(false);
        }
        emit self->hub_->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(is_user_request, kLoginFailed);
    };
    const bool sent = SendSigned(
        url, biz_content, QString(), needs_secret,
        [self, is_user_request, accepted, next, fail](QByteArray body) {
            if (self && accepted(QString::fromUtf8(body))) {
                (self.data()->*next)(is_user_request);
            } else {
                fail(true);
            }
        },
        [fail](QByteArray) { fail(false); }, kCallTimeoutMs);
    // SendSigned calls neither handler when it returns false, so the failure has to be reported
    // here or the refresh would stay open. It counts like a failed call: the user stays logged in.
    if (!sent) {
        fail(false);
    }
}

void NetworkProvider::RefreshOpenMusicAFToken(bool is_user_request) {
    // Last step of the chain: a POST to the application's server with an empty JSON object. Its
    // reply is handled like that of SlRefreshAFTokenByNet, through SendAccountCall.
    Kavu::HttpRequest request = ServerRequest(true, url_union_login_);
    request.header(QStringLiteral("content-type"), QStringLiteral("application/json")).bodyWithJson(QJsonObject());
    SendAccountCall(request, is_user_request, "vynoa::NetworkProvider::RefreshOpenMusicAFToken");
}

// Shared end of both ways to refresh the account. `method` only names the caller in the log line
// of a failure; it is kept as a plain pointer until the reply comes, so it must be a string
// literal or live as long.
void NetworkProvider::SendAccountCall(Kavu::HttpRequest request, bool is_user_request, const char* method) {
    const QPointer<NetworkProvider> self(this);
    request.timeout(kCallTimeoutMs)
        .onSuccess(Kavu::HandlerReply([self, is_user_request](QNetworkReply* reply) {
            if (self) {
                self->OnAccountRefreshed(is_user_request, reply);
            }
        }))
        .onFailed(Kavu::HandlerReply([self, is_user_request, method](QNetworkReply* reply) {
            if (self) {
                self->HandleAFTokenFail(is_user_request, reply, method);
            }
        }))
        .exec();
}

void NetworkProvider::OnAccountRefreshed(bool is_user_request, QNetworkReply* reply) {
    // The handler is given the reply itself and has to dispose of it; deleteLater leaves that to
    // the event loop, since the reply may still be in the middle of its own signal. A null reply
    // is parsed as an empty text.
    const QString body = reply ? QString::fromUtf8(reply->readAll()) : QString();
    if (reply) {
        reply->deleteLater();
    }
    // Lowered before parsing, so the flag is down on both outcomes and already down when the hub's
    // listeners hear of them.
    services_.set_refreshing_token(false);
    if (services_.parse_login_data(body)) {
        // The pictures the login data name are asked for now: a new budget.
        picture_bytes_ = 0;
        emit hub_->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(is_user_request);
    } else {
        emit hub_->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(is_user_request,
                                                                   QStringLiteral("数据解析错误， 请稍后重试~"));
    }
}

void NetworkProvider::HandleAFTokenFail(bool is_user_request, QNetworkReply* reply, const char* method) {
    // The server's status counts only when the server answered with it: a
    // reply cut off (time-out, a body over the limit) is a network failure,
    // whatever status its head carried.
    const bool answered = reply && reply->error() > QNetworkReply::UnknownNetworkError;
    const int status = answered ? HttpStatusOf(reply) : 0;
    const QString error_text = reply ? reply->errorString() : QString();
    if (reply) {
        reply->deleteLater();
    }
    LogNetwork(QtWarningMsg, method, __LINE__,
               QStringLiteral("==========获取AF结果失败：%1，%2").arg(status).arg(error_text));
    // The server refuses the token itself, so trying again with it cannot help and the user has to
    // log in again.
    if (status == 400 || status == 401) {
        services_.logout();
        emit hub_->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(is_user_request,
                                                                   QStringLiteral("账号已过期，请重新登录～"));
        return;
    }
    // The failure goes out with an empty text, because the separate notice to the home module
    // tells the user what happened.
    if (status == 403) {
        services_.logout();
        emit hub_->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(is_user_request, QString());
        services_.notify_blacklisted();
        return;
    }
    // Any other status, such as 500, and a lost connection leave the user logged in, so the
    // refresh can be tried again. Only the text differs.
    services_.set_refreshing_token(false);
    emit hub_->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(
        is_user_request, status != 0 ? QStringLiteral("登录失败，请重试～") : QStringLiteral("登录失败，请检查网络～"));
}

// ---- server calls ----------------------------------------------------------------

void NetworkProvider::CheckUpdateVersion() {
    ModelProvider* hub = hub_;
    // The handlers hold just the hub, so the answer is given even if this object has gone by then.
    // An unreadable reply and a failed call give the same signal and text.
    ServerRequest(false, url_version_update_)
        .timeout(kCallTimeoutMs)
        .onSuccess(Kavu::HandlerBytes([hub](QByteArray body) {
            bool ok = false;
            const auto info = BeanConvertUtils::JStr2AppVersionInfo(QString::fromUtf8(body), &ok);
            if (ok) {
                emit hub->SnRepCheckUpdateVersionSuccessByNet(info);
            } else {
                emit hub->SnRepCheckUpdateVersionFailByNet(QStringLiteral("无法获取升级信息"));
            }
        }))
        .onFailed(Kavu::HandlerBytes([hub](QByteArray) {
            emit hub->SnRepCheckUpdateVersionFailByNet(QStringLiteral("无法获取升级信息"));
        }))
        .exec();
}

void NetworkProvider::SlReqChatGetReply(QString chat_font_id, vynoa::ChatRequestInfo info) {
    ModelProvider* hub = hub_;
    // Exactly one answer per request: the reply, its failure or the time-out,
    // whichever comes first. The time-out aborts the request, whose failure
    // then says nothing more, so a late reply is never taken for the next
    // message's.
    auto answered = std::make_shared<bool>(false);
    // The request's own total time is not set; the timer below bounds it, because it has to answer
    // with a text of its own.
    QObject* sent =
        ServerRequest(true, url_chat_)
            .header(QStringLiteral("SubPartnerId"), QStringLiteral("Chat"))
            .bodyWithJson(QJsonObject{{QStringLiteral("chatter"), info.GetChatter()},
                                      {QStringLiteral("text"), info.GetText()}})
            .onSuccess(Kavu::HandlerBytes([hub, chat_font_id, answered](QByteArray body) {
                // exchange sets the flag and returns its old value: the first of the three
                // handlers gets false and answers, the others get true and leave. A handler added
                // later must make the same test first.
                if (std::exchange(*answered, true)) {
                    return;
                }
                std::shared_ptr<ChatInfo> chat;
                if (BeanConvertUtils::JStr2ChatInfo(chat_font_id, QString::fromUtf8(body), chat)) {
                    emit hub->SnRepChatGetReplySuccessByNet(chat);
                } else {
                    emit hub->SnRepChatGetReplyFailByNet(QStringLiteral("解析对话失败，请稍后重试~"));
                }
            }))
            .onFailed(Kavu::HandlerBytes([hub, answered](QByteArray error_text) {
                if (std::exchange(*answered, true)) {
                    return;
                }
                const QString text = QString::fromLocal8Bit(error_text);
                LogNetwork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
                           QStringLiteral("chat failed：") + text);
                emit hub->SnRepChatGetReplyFailByNet(text);
            }))
            .exec();
    const QPointer<Kavu::HttpResponse> response(qobject_cast<Kavu::HttpResponse*>(sent));
    // The timer is bound to this object and dies with it. The time is read when the request is
    // sent, so a later change counts from the next message on.
    QTimer::singleShot(chat_reply_timeout_ms_.load(), this, [hub, answered, response] {
        if (std::exchange(*answered, true)) {
            return;
        }
        // The flag is already set here, so the failure that abort brings about finds it true and
        // adds no second answer.
        LogNetwork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
                   QStringLiteral("chat failed：no reply in time"));
        emit hub->SnRepChatGetReplyFailByNet(QStringLiteral("回复超时，请稍后重试~"));
        // Null when the response has been deleted in the meantime.
        if (response) {
            response->abort();
        }
    });
}

void NetworkProvider::SlReqInternalRenderingServer() {
    ModelProvider* hub = hub_;
    // Both failure kinds reach the same signal with different texts: the list could not be parsed,
    // or could not be fetched.
    ServerRequest(false, url_internal_servers_)
        .timeout(kCallTimeoutMs)
        .onSuccess(Kavu::HandlerBytes([hub](QByteArray body) {
            QList<std::shared_ptr<DebugServerInfo>> servers;
            if (BeanConvertUtils::JStr2DebugServerInfoList(QString::fromUtf8(body), servers)) {
                emit hub->SnRepInternalRenderingServerSuccessByNet(servers);
            } else {
                emit hub->SnRepInternalRenderingServerFailByNet(QStringLiteral("解析数据失败"));
            }
        }))
        .onFailed(Kavu::HandlerBytes([hub](QByteArray) {
            emit hub->SnRepInternalRenderingServerFailByNet(QStringLiteral("获取内部服务列表失败"));
        }))
        .exec();
}

void NetworkProvider::SlUploadCrashLogWithProFileByNet(bool is_fragment, QString zip_file_path) {
    ModelProvider* hub = hub_;
    QUrl url(url_diag_upload_);
    if (is_fragment) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("debug"), QStringLiteral("true"));
        // setQuery replaces the whole query, so a query already in the upload URL would be lost
        // for a fragment.
        url.setQuery(query);
    }
    // No total time is set, since an upload may take as long as its file needs; the stall limit
    // from ServerRequest still ends one that stands still.
    ServerRequest(true, url.toString())
        .bodyWithFiles({{QStringLiteral("dump"), zip_file_path}})
        .bind(Kavu::HandleUploadProgress, QVariant::fromValue(Kavu::HandlerProgress([hub](qint64 sent, qint64 total) {
                  emit hub->SnRepUploadProgressChangedByNet(sent, total);
              })))
        .onSuccess(Kavu::HandlerBytes([hub](QByteArray body) {
            emit hub->SnRepUploadCrashLogWithProFileSuccessByNet(QString::fromUtf8(body));
        }))
        .onFailed(Kavu::HandlerBytes([hub](QByteArray error_text) {
            emit hub->SnRepUploadCrashLogWithProFileFailByNet(QString::fromLocal8Bit(error_text));
        }))
        .exec();
}

// ---- downloads ---------------------------------------------------------------------

void NetworkProvider::SlDownloadFile(QString url, QString path, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                     QString hash_id, qint64 expected_size) {
    ModelProvider* hub = hub_;
    // Public pictures may come over the plain http address the server gives;
    // an update package is code and is taken over https (or loopback) only.
    const bool picture = type != DOWNLOAD_UPDATE_PACKAGE;
    qint64 limit = DownloadLimit(type, expected_size);
    if (picture) {
        // What is left of the budget also caps this picture. With a budget of 100 and 70 counted,
        // 30 are left, so the limit becomes 30 at most; at 100 counted nothing is left and the
        // picture is refused without a request. Downloads started side by side each see the same
        // rest, so together they can pass the budget; CountPictureBytes catches that while they
        // run.
        const qint64 left = picture_bytes_per_login_ - picture_bytes_;
        if (left <= 0) {
            LogNetwork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                       QStringLiteral("下载失败：the pictures of this login reached %1 bytes").arg(picture_bytes_));
            emit hub->SnRepDownloadFailByNet(url, QStringLiteral("下载失败，请稍后重试"), type, hash_id);
            return;
        }
        limit = qMin(limit, left);
    }
    // Built on the client directly and not by ServerRequest: the URL may lead to another host,
    // which must not receive the refresh token in the common headers.
    Kavu::HttpRequest request = client_->get(url);
    // Redirects may change the host but may not go from https down to http. The total time for a
    // package follows from its byte limit, so the limit has to be settled before this chain.
    request.attribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy)
        .download(path)
        .secureTransport(!picture)
        .maxBodySize(limit)
        .stallTimeout(download_stall_ms_)
        .timeout(picture ? picture_total_ms_ : PackageDownloadTotalMs(limit, package_base_ms_))
        .bind(Kavu::HandleDownloadFileProgress,
              QVariant::fromValue(Kavu::HandlerProgress([hub, url, type, hash_id](qint64 received, qint64 total) {
                  emit hub->SnRepDownloadProgressChangedByNet(url, received, total, type, hash_id);
              })))
        .bind(Kavu::HandleDownloadFileError,
              QVariant::fromValue(Kavu::HandlerString([hub, url, type, hash_id](QString error_text) {
                  LogNetwork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                             QStringLiteral("下载失败：") + error_text);
                  emit hub->SnRepDownloadFailByNet(url, QStringLiteral("下载失败，请稍后重试"), type, hash_id);
              })))
        .onSuccess(Kavu::HandlerReply([hub, url, path, type, hash_id](QNetworkReply* reply) {
            if (reply) {
                reply->deleteLater();
            }
            emit hub->SnRepDownloadSuccessByNet(url, path, type, hash_id);
        }));
    if (picture) {
        const QPointer<NetworkProvider> self(this);
        auto counted = std::make_shared<qint64>(0);  // what this download has written so far
        request.bind(Kavu::HandleDownloadFileProgress,
                  QVariant::fromValue(Kavu::HandlerProgress([self, counted](qint64 received, qint64) {
                      // Progress reports give the running total, so only the growth since the last
                      // one is counted: reports of 100 and then 250 add 100 and 150. A repeated
                      // total adds nothing.
                      if (self && received > *counted) {
                          self->CountPictureBytes(received - std::exchange(*counted, received));
                      }
                  })));
    }
    QObject* response = request.exec();
    // Ended downloads are gone from the map (their responses deleted).
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        it = it.value().isNull() ? downloads_.erase(it) : std::next(it);
    }
    // The hash is part of the key, and SlCancelDownload needs the same pair of URL and hash to
    // find the download.
    downloads_.insert(qMakePair(url, hash_id), qobject_cast<Kavu::HttpResponse*>(response));
    if (picture) {
        picture_downloads_.removeAll(nullptr);
        picture_downloads_.append(qobject_cast<Kavu::HttpResponse*>(response));
    }
    // Sent after the response is entered above, so a cancel that answers this signal finds it.
    emit hub->SnRepDownloadStart(url, type, hash_id, qobject_cast<Kavu::HttpResponse*>(response));
}

void NetworkProvider::CountPictureBytes(qint64 bytes) {
    // Only the report that crosses the budget stops the downloads. With a budget of 100, going
    // from 90 to 110 stops them; a further 5 finds the count already over and returns. Reaching
    // exactly 100 stops nothing, but SlDownloadFile then refuses new pictures.
    const bool was_within = picture_bytes_ <= picture_bytes_per_login_;
    picture_bytes_ += bytes;
    if (!was_within || picture_bytes_ <= picture_bytes_per_login_) {
        return;
    }
    LogNetwork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
               QStringLiteral("the pictures of this login passed %1 bytes: the running ones stop")
                   .arg(picture_bytes_per_login_));
    // At once, the one reporting now included (a response lets its handlers
    // cancel it): none writes another read buffer.
    const QList<QPointer<Kavu::HttpResponse>> running = std::exchange(picture_downloads_, {});
    for (const QPointer<Kavu::HttpResponse>& response : running) {
        if (response) {
            response->abort();
        }
    }
}

void NetworkProvider::SlCancelDownload(QString url, QString hash_id) {
    // The responses are copied out and the entries removed before any abort, so handlers that run
    // during an abort cannot disturb the loop. A pair that is not known gives an empty list and
    // nothing happens.
    const QList<QPointer<Kavu::HttpResponse>> running = downloads_.values(qMakePair(url, hash_id));
    downloads_.remove(qMakePair(url, hash_id));
    for (const QPointer<Kavu::HttpResponse>& response : running) {
        if (response) {
            response->abort();
        }
    }
}

// ---- open API ------------------------------------------------------------------------

void NetworkProvider::SlReqOpenMusicLoginAnonymous() {
    ModelProvider* hub = hub_;
    // First call of the QR login. The token is passed on to the hub and not kept here; the two
    // calls after it take a token as an argument.
    const bool sent = SendSigned(
        url_music_login_anonymous_, {{QStringLiteral("clientId"), Setting(SETTING_MUSIC_API_CLIENT_ID)}}, QString(),
        false,
        [hub](QByteArray body) {
            QString token;
            if (BeanConvertUtils::JStr2OpenMusicAnonymous(QString::fromUtf8(body), token)) {
                emit hub->SnRepOpenMusicLoginAnonymousSuccessByNet(token);
            } else {
                emit hub->SnRepRefreshOpenMusicQRFail(QStringLiteral("获取失败，请稍后重试~"));
            }
        },
        [hub](QByteArray) { emit hub->SnRepRefreshOpenMusicQRFail(QStringLiteral("获取失败，请检查您的网络~")); },
        kNoTimeout);
    // A call that was not sent reaches neither handler, so the failure is answered here with the
    // text of an unreadable reply, not the one that blames the network.
    if (!sent) {
        emit hub->SnRepRefreshOpenMusicQRFail(QStringLiteral("获取失败，请稍后重试~"));
    }
}

void NetworkProvider::SlReqOpenMusicGetQRCode(QString temp_access_token) {
    ModelProvider* hub = hub_;
    // Passes the URL and the key of the code to the hub without storing them; the query for its
    // result needs that key back, along with the token.
    const bool sent = SendSigned(
        url_music_qrcode_key_, {{QStringLiteral("type"), 2}, {QStringLiteral("expiredKey"), QStringLiteral("300")}},
        temp_access_token, false,
        [hub](QByteArray body) {
            QString url;
            QString key;
            if (BeanConvertUtils::JStr2OpenMusicQRCode(QString::fromUtf8(body), url, key)) {
                emit hub->SnRepOpenMusicGetQRCodeSuccessByNet(url, key);
            } else {
                emit hub->SnRepRefreshOpenMusicQRFail(QStringLiteral("获取失败，请稍后重试~"));
            }
        },
        [hub](QByteArray) { emit hub->SnRepRefreshOpenMusicQRFail(QStringLiteral("获取失败，请检查您的网络~")); },
        kNoTimeout);
    if (!sent) {
        emit hub->SnRepRefreshOpenMusicQRFail(QStringLiteral("获取失败，请稍后重试~"));
    }
}

void NetworkProvider::SlReqOpenMusicQueryQRResult(QString temp_access_token, QString uni_key) {
    ModelProvider* hub = hub_;
    SendSigned(
        url_music_qrcode_login_,
        {{QStringLiteral("key"), uni_key}, {QStringLiteral("clientId"), Setting(SETTING_MUSIC_API_CLIENT_ID)}},
        temp_access_token, false,
        [hub](QByteArray body) {
            QString tips;
            int status = 800;
            BeanConvertUtils::JStr2OpenMusicQRReuslt(QString::fromUtf8(body), tips, status);
            emit hub->SnRepOpenMusicQueryQRResultSuccessByNet(tips, status);
        },
        [](QByteArray error_text) {
            // A failed query is only logged; no signal goes to the hub for it.
            LogNetwork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                       QStringLiteral("获取二维码结果失败：") + QString::fromLocal8Bit(error_text));
        },
        kNoTimeout);
}

// Signs and posts one open-API call. True means the request went out and its outcome comes through
// one of the handlers; false means nothing was sent, neither handler will be called, and the
// caller has to deal with it.
bool NetworkProvider::SendSigned(const QString& url, const QVariantMap& biz_content, const QString& access_token,
                                 bool needs_secret, const std::function<void(QByteArray)>& on_success,
                                 const std::function<void(QByteArray)>& on_failure, int timeout_ms) {
    // The secret is asked for only by calls whose content carries it, so the QR login works
    // without one.
    const bool configured = !Setting(SETTING_MUSIC_API_CLIENT_ID).isEmpty() &&
                            !Setting(SETTING_MUSIC_API_KEY_FILE).isEmpty() &&
                            (!needs_secret || !Setting(SETTING_MUSIC_API_CLIENT_SECRET).isEmpty());
    if (!configured) {
        LogNetwork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                   QStringLiteral("open-API credentials are not configured; not sent: ") + url);
        return false;
    }
    const QVariantMap params = BuildSignedParams(MapToJsonString(biz_content), access_token);
    // SignParams gives an empty string for a key that is missing, unreadable or not RSA. Such a
    // call is dropped here, before it reaches the network.
    if (params.value(QStringLiteral("sign")).toString().isEmpty()) {
        LogNetwork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                   QStringLiteral("the open-API key cannot sign; not sent: ") + url);
        return false;
    }
    // Uses the client directly, without the common headers: the refresh token belongs to the
    // application's server, and this call is identified by its form fields.
    client_->post(url)
        .bodyWithForm(params)
        .attribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy)
        .maxBodySize(kJsonReplyLimitBytes)
        .stallTimeout(kDownloadStallMs)
        .timeout(timeout_ms)
        .onSuccess(Kavu::HandlerBytes(on_success))
        .onFailed(Kavu::HandlerBytes(on_failure))
        .exec();
    return true;
}

QString NetworkProvider::MapToJsonString(const QVariantMap& map) {
    // Compact form has no spaces or line breaks. An empty map gives "{}", not an empty string.
    const QJsonDocument document(QJsonObject::fromVariantMap(map));
    return QString::fromLocal8Bit(document.toJson(QJsonDocument::Compact));
}

QString NetworkProvider::GetDeviceInfo() const {
    // Stays as it is when the loop finds no other IPv4 address, for example on a machine that is
    // offline.
    QString client_ip = QStringLiteral("127.0.0.1");
    const quint32 loopback = QHostAddress(QHostAddress::LocalHost).toIPv4Address();
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        bool is_ipv4 = false;
        const quint32 value = address.toIPv4Address(&is_ipv4);
        // The first match wins, in the order Qt lists the addresses. IPv6 addresses without an
        // IPv4 form leave is_ipv4 false and are passed over.
        if (is_ipv4 && value != 0 && value != loopback) {
            client_ip = QHostAddress(value).toString();
            break;
        }
    }
    const QString device_id =
        hub_ ? hub_->GetStringValue(kAppSettingGroup, kUniqueCodeKey, QString()) : QString();
    // Returned as JSON text and not as a map, because it becomes one parameter value, and
    // JoinSignContent takes values by toString, which gives nothing for a nested map.
    return MapToJsonString({
        {QStringLiteral("appVer"), QStringLiteral("3.1.4")},
        {QStringLiteral("brand"), QStringLiteral("kestrine")},
        {QStringLiteral("channel"), QStringLiteral("kestrine")},
        {QStringLiteral("clientIp"), client_ip},
        {QStringLiteral("deviceId"), device_id},
        {QStringLiteral("deviceType"), QStringLiteral("openapi")},
        {QStringLiteral("model"), QStringLiteral("Windows")},
        {QStringLiteral("os"), QStringLiteral("openapi")},
        {QStringLiteral("osVer"), QSysInfo::productVersion()},
    });
}

QVariantMap NetworkProvider::BuildSignedParams(const QString& biz_content, const QString& access_token) const {
    QVariantMap params{
        {QStringLiteral("appId"), Setting(SETTING_MUSIC_API_CLIENT_ID)},
        {QStringLiteral("signType"), QStringLiteral("RSA_SHA256")},
        {QStringLiteral("timestamp"), QString::number(QDateTime::currentMSecsSinceEpoch())},
    };
    // Empty parameters are left out altogether, so they appear neither in the signed text nor in
    // the form.
    if (!biz_content.isEmpty()) {
        params.insert(QStringLiteral("bizContent"), biz_content);
    }
    if (!access_token.isEmpty()) {
        params.insert(QStringLiteral("accessToken"), access_token);
    }
    params.insert(QStringLiteral("device"), GetDeviceInfo());
    // Has to come after the last other parameter is inserted: the signature covers what is in the
    // map now, and one added later would be sent unsigned. The signature itself goes in afterwards
    // and is not part of the signed text.
    const QString signature = SignParams(params);
    // Base64 can contain +, / and =, which become %2B, %2F and %3D.
    params.insert(QStringLiteral("sign"), QString::fromLatin1(QUrl::toPercentEncoding(signature)));
    return params;
}

QString NetworkProvider::JoinSignContent(const QVariantMap& params) {
    QString content;
    // QVariantMap walks its keys in ascending order, which fixes the signed text whatever order
    // they were inserted in: accessToken, appId, bizContent, device, signType, timestamp. A map
    // with a=1 and b=2 gives "a=1&b=2&", and the chop below removes the last &. Values go in as
    // they are, without percent encoding.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        content += it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char('&');
    }
    content.chop(1);
    return content;
}

QString NetworkProvider::SignParams(const QVariantMap& params) const {
    if (Setting(SETTING_MUSIC_API_CLIENT_ID).isEmpty()) {
        return QString();
    }
    // The careful reader: a FIFO named there would hold the network's
    // thread for ever.
    constexpr qint64 kMaxKeyBytes = 64 * 1024;
    const QString key_path = Setting(SETTING_MUSIC_API_KEY_FILE);
    QByteArray pem;
    // Any result but kRead counts as no key. The empty signature returned then makes SendSigned
    // drop the call.
    if (key_path.isEmpty() ||
        FileUtils::ReadRegularFile(key_path, kMaxKeyBytes, &pem) != FileUtils::ReadResult::kRead) {
        return QString();
    }
    const QString signature = RsaSha256SignBase64(pem, JoinSignContent(params).toUtf8());
    // Overwrites the key text in this buffer as soon as the signature is made, so it does not
    // linger in freed memory.
    pem.fill('\0');
    return signature;
}

// Signs `content` with RSA and SHA-256 and returns the signature as Base64, or an empty string
// when any step fails. Each OpenSSL object is freed on every path; the free functions used here
// accept null.
QString NetworkProvider::RsaSha256SignBase64(const QByteArray& pem_key, const QByteArray& content) {
    // The BIO reads the caller's bytes in place without copying them, so it must be freed before
    // pem_key goes. The size fits an int because SignParams reads at most 64 KiB.
    BIO* bio = BIO_new_mem_buf(pem_key.constData(), static_cast<int>(pem_key.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key) {
        return QString();
    }
    QByteArray signature;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    // The first EVP_DigestSign has no output buffer and only reports the largest size the
    // signature can take: 256 bytes for a 2048-bit key, which become 344 characters of Base64. A
    // key of another type fails the first test and leaves the signature empty.
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && context &&
        EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(content.constData()),
                       static_cast<size_t>(content.size())) == 1) {
        signature.resize(static_cast<qsizetype>(length));
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(content.constData()),
                           static_cast<size_t>(content.size())) == 1) {
            // The second call writes the true length, which may be smaller than the reported
            // maximum, so the array is cut to it.
            signature.resize(static_cast<qsizetype>(length));
        } else {
            // The buffer was already sized, so without this a failed signing would return its
            // leftover bytes as if they were a signature.
            signature.clear();
        }
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return QString::fromLatin1(signature.toBase64());
}

}  // namespace vynoa
