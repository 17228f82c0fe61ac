#pragma once
// The logged-in user: the two tokens of the application's server, the phone
// number, the head image and the AI chat partners, and whether a login or
// token refresh is running. The network provider fills it from the server's
// login data and empties it on logout; the start-up loader restores the
// stored tokens; the home page, the chat dock and rendering read it.
//
// Tokens are kept between runs by AccountTokenStore (the desktop's secret
// store, or encrypted in settings group "account" without one), so a restart
// keeps the user logged in.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "models/module/ProcessSingleton.h"
#include "models/network/NetworkProvider.h"
#include "models/records/Chatter.h"

namespace vynoa {

class AccountTokenStore;
class ModelProvider;
class SingerCenter;

// Threads: written on the network provider's thread (login data, logout
// after a refused refresh, the refreshing flag) and on the UI thread (start
// up, browser login, logout); read on the UI thread, the network thread and
// the rendering threads. One mutex guards every text and the partner list;
// getters return copies, so a reader sees a value whole before or whole
// after a write. The object lives on the hub's thread (the UI thread), even
// when another thread asks for it first: its slots run there.
class UserAccount : public QObject {
    Q_OBJECT
public:
    // Settings of group "account".
    static const char kGroup[];              // "account"
    static const char kAccessTokenKey[];     // "account_access_token" (encrypted)
    static const char kRefreshTokenKey[];    // "account_refresh_token" (encrypted)
    static const char kPhoneNumKey[];        // "account_user_phone_num"
    static const char kHeadImgUrlKey[];      // "account_user_head_img_url"
    // The picture shown for a user without one of their own.
    static const QString kDefaultHeadImage;  // ":/img/home/login_default"
    // Told when the saved login could not be read from the secret store.
    static const QString kUnreadableLoginText;

    static UserAccount* GetInstance();

    // The program's account uses the process-wide hub and singer catalogue;
    // tests may build accounts of their own.
    // `tokens` null: a store over `hub` and the desktop's secret service.
    UserAccount(ModelProvider* hub, SingerCenter* singers, std::shared_ptr<AccountTokenStore> tokens = nullptr);
    ~UserAccount() override;

    // Where the tokens rest between runs (the start-up loader and the
    // browser login use it too).
    AccountTokenStore* TokenStore() const { return tokens_.get(); }

    // ---- Any thread ----
    QString GetAccessToken() const;
    // The token sent as "Bearer" to the application's server and the
    // synthesis service.
    QString GetRefreshToken() const;
    QString GetPhoneNum() const;
    QString GetHeadImgUrl() const;
    // A copy of the partner list, in the order received.
    QList<std::shared_ptr<Chatter>> GetChatterList() const;
    // The first partner whose id equals `id` exactly, or null.
    std::shared_ptr<Chatter> GetChatterById(const QString& id) const;
    bool IsRefreshingToken() const { return refreshing_.load(std::memory_order_acquire); }
    // Assign the field only (no settings write, no signal).
    void SetAccessToken(const QString& token);
    void SetRefreshToken(const QString& token);
    void SetPhoneNum(const QString& phone);
    void SetHeadImgUrl(const QString& url);
    void SetRefreshingToken(bool refreshing) { refreshing_.store(refreshing, std::memory_order_release); }
    // Access token, refresh token and phone number are all non-empty.
    bool IsLogin() const;

    // The local file a picture address is kept in: the head-image folder and
    // the address's last path segment, or the address's MD5 when that segment
    // is empty, "." or "..". Never a path outside the folder.
    static QString AvatarFilePath(const QString& url);
    // The image to show for the user: the default picture for the service's
    // default head images or while the file is missing, else the file.
    // Requests nothing.
    QString GetUserAvatarPath() const;

    // Takes the server's login data (an object with "access_token",
    // "refresh_token" and "singers"; optional "chatters", "phone_number",
    // "head_image_url"). Refuses it as a whole (false, nothing changed) when
    // it is no such object or a token is empty. The partner list is replaced.
    // Called on the network thread.
    bool ParseLoginData(const QString& json);
    // Stores a non-empty phone number (also in the settings) and a non-empty
    // head-image address, whose picture is requested when it is not cached.
    void SetPhoneAndHeadImg(const QString& phone, const QString& head_img_url);
    // Forgets the user in memory and in the settings; emits nothing.
    void Logout();

    // ---- UI thread ----
    // Reads the saved tokens off the UI thread (the secret store may prompt
    // for its password); the account counts as refreshing meanwhile. When
    // they are read they are taken into the account and SnTokensLoaded
    // follows. A second call while a read runs adds nothing.
    void StartLoadingTokens();
    // Runs `then(readable)` on `context`'s thread once the saved tokens are
    // read (at once when no read runs): readable is false when the secret
    // store did not give a saved login (AccountTokenStore::Tokens).
    void WhenTokensLoaded(QObject* context, std::function<void(bool readable)> then);
    bool IsLoadingTokens() const { return loading_tokens_; }

signals:
    // The saved tokens have been read (see WhenTokensLoaded).
    void SnTokensLoaded(bool readable);

public slots:
    // The download replies of ModelProvider::SnRepDownloadSuccessByNet.
    // Type 0 for the current head-image address: the user's picture is ready.
    void SlUpdateOpenMusicAvatarImgUrlSuccess(QString url, QString file, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                              QString hash_id);
    // Type 2: a chat partner's picture is ready (hash_id is the partner's id).
    void SlUpdateChatterAvatarImgSuccess(QString url, QString file, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                         QString hash_id);

private slots:
    // The tokens the token thread has read (StartLoadingTokens).
    void SlTakeLoadedTokens();

private:
    friend class ProcessSingleton<UserAccount>;
    UserAccount();

    void PrepareChatterAvatars(const QList<std::shared_ptr<Chatter>>& chatters);
    void PrepareUserAvatar(const QString& url, const QString& phone);

    // The account as the token thread sees it: null once the account is
    // gone, so a read that ends later delivers to nobody; and what it read.
    struct Delivery {
        std::mutex mutex;
        UserAccount* account = nullptr;
        QString access;
        QString refresh;
        bool readable = true;
    };

    ModelProvider* hub_;
    SingerCenter* singers_;
    std::shared_ptr<AccountTokenStore> tokens_;
    std::shared_ptr<Delivery> delivery_;
    bool loading_tokens_ = false;     // UI thread
    bool tokens_readable_ = true;     // UI thread: the last read's outcome
    std::atomic<bool> refreshing_{false};
    mutable QMutex mutex_;
    QString access_token_;
    QString refresh_token_;
    QString phone_num_;
    QString head_img_url_;
    QList<std::shared_ptr<Chatter>> chatters_;
};

}  // namespace vynoa
