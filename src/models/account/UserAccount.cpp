/*
 * Holds the signed-in user's data behind one mutex and moves it between the token store, the
 * settings, the server's login JSON and the avatar downloads. At start-up, StartLoadingTokens has
 * the store read in the background; the result waits in the shared Delivery until a queued call
 * lets SlTakeLoadedTokens move it into the fields and emit SnTokensLoaded. At login,
 * ParseLoginData validates first, then fills the fields and requests pictures that are not cached.
 * Download replies come back to the two slots at the end, which announce the picture. Signals are
 * emitted with the mutex released, because QMutex is not recursive and a directly connected slot
 * may call a getter.
 */
#include "models/account/UserAccount.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

#include "common/FileUtils.h"
#include "models/account/AccountTokenStore.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/SingerCenter.h"

namespace vynoa {
namespace {

// Head images of the music service that stand for "no picture of one's own".
const QString kServiceDefaultHeadImages[] = {
    QStringLiteral("oJ2sagsHHMcNat-lSmPxow==/109951163323784694.jpg"),
    QStringLiteral("SUeqMM8HOIpHv9Nhl9qt9w==/109951165647004069.jpg"),
};

// "chatters": an array of objects, each holding one member named by the
// partner's id whose value has "name" and "image". An element without members
// is skipped; of several members the first by name counts.
QList<std::shared_ptr<Chatter>> ParseChatters(const QJsonArray& array) {
    QList<std::shared_ptr<Chatter>> chatters;
    for (const QJsonValue& element : array) {
        // An element that is no object (a number, a string, null) converts to an empty object, so
        // it is skipped too.
        const QJsonObject object = element.toObject();
        if (object.isEmpty()) {
            continue;
        }
        const QString id = object.begin().key();
        // A value that is no object leaves name and image empty; the partner is still listed under
        // its id, and PrepareChatterAvatars passes over it.
        const QJsonObject fields = object.begin().value().toObject();
        auto chatter = std::make_shared<Chatter>();
        chatter->SetId(id);
        chatter->SetName(fields.value(QStringLiteral("name")).toString());
        chatter->SetImageUrl(fields.value(QStringLiteral("image")).toString());
        chatters.append(chatter);
    }
    return chatters;
}

}  // namespace

const char UserAccount::kGroup[] = "account";
const char UserAccount::kAccessTokenKey[] = "account_access_token";
const char UserAccount::kRefreshTokenKey[] = "account_refresh_token";
const char UserAccount::kPhoneNumKey[] = "account_user_phone_num";
const char UserAccount::kHeadImgUrlKey[] = "account_user_head_img_url";
const QString UserAccount::kDefaultHeadImage = QStringLiteral(":/img/home/%1").arg(QStringLiteral("login_default"));
const QString UserAccount::kUnreadableLoginText = QStringLiteral("无法读取已保存的登录信息，请重新登录～");

UserAccount* UserAccount::GetInstance() {
    return ProcessSingleton<UserAccount>::Get();
}

UserAccount::UserAccount() : UserAccount(ModelProvider::GetInstance(), SingerCenter::GetInstance()) {}

// `hub` is dereferenced here and must not be null; `singers` may be null, and its uses below check
// for that.
UserAccount::UserAccount(ModelProvider* hub, SingerCenter* singers, std::shared_ptr<AccountTokenStore> tokens)
    : hub_(hub),
      singers_(singers),
      tokens_(tokens ? std::move(tokens) : std::make_shared<AccountTokenStore>(hub)),
      delivery_(std::make_shared<Delivery>()) {
    delivery_->account = this;
    // The slots belong on the hub's (UI) thread, whichever thread asked first.
    if (hub_->thread() != thread()) {
        // Qt lets an object be moved only from the thread it lives on, which holds here: it was
        // created on the thread running this constructor.
        moveToThread(hub_->thread());
    }
    // Both slots get every download reply and pick theirs by type. A reply emitted on another
    // thread is queued to the account's thread.
    connect(hub_, &ModelProvider::SnRepDownloadSuccessByNet, this,
            &UserAccount::SlUpdateOpenMusicAvatarImgUrlSuccess);
    connect(hub_, &ModelProvider::SnRepDownloadSuccessByNet, this, &UserAccount::SlUpdateChatterAvatarImgSuccess);
}

// Waits for a token callback that is inside the lock; one that comes later finds null and posts
// nothing. The callback's own shared_ptr keeps the mutex alive after the account is gone.
UserAccount::~UserAccount() {
    std::lock_guard<std::mutex> lock(delivery_->mutex);
    delivery_->account = nullptr;
}

void UserAccount::StartLoadingTokens() {
    if (loading_tokens_) {
        return;
    }
    loading_tokens_ = true;
    // Nobody starts a login or a work while the stored one is being read.
    SetRefreshingToken(true);
    // Captures the shared Delivery and not `this`, since the read may end after the account is
    // destroyed.
    tokens_->LoadAsync([delivery = delivery_](const AccountTokenStore::Tokens& tokens) {
        // Left under the lock, taken by the account on its thread; the Qt
        // call only wakes it (carrying nothing). The account cannot go in
        // between: its destructor takes the lock, and drops the posted call.
        std::lock_guard<std::mutex> lock(delivery->mutex);
        delivery->access = tokens.access;
        delivery->refresh = tokens.refresh;
        delivery->readable = !tokens.unreadable;
        if (delivery->account) {
            QMetaObject::invokeMethod(delivery->account, "SlTakeLoadedTokens", Qt::QueuedConnection);
        }
    });
}

void UserAccount::SlTakeLoadedTokens() {
    QString access;
    QString refresh;
    {
        std::lock_guard<std::mutex> lock(delivery_->mutex);
        // Moved out rather than copied, so Delivery keeps no second copy of the tokens.
        access = std::exchange(delivery_->access, QString());
        refresh = std::exchange(delivery_->refresh, QString());
        tokens_readable_ = delivery_->readable;
    }
    // An empty result is not assigned, so a read that found nothing does not wipe a token the
    // account already has.
    if (!access.isEmpty()) {
        SetAccessToken(access);
    }
    if (!refresh.isEmpty()) {
        SetRefreshToken(refresh);
    }
    // Both flags drop before the signal, so a receiver that calls WhenTokensLoaded again is served
    // at once and sees no refresh running.
    loading_tokens_ = false;
    SetRefreshingToken(false);
    emit SnTokensLoaded(tokens_readable_);
}

void UserAccount::WhenTokensLoaded(QObject* context, std::function<void(bool readable)> then) {
    if (!loading_tokens_) {
        // Runs inside this call, on the caller's thread, before WhenTokensLoaded returns.
        then(tokens_readable_);
        return;
    }
    // The handle exists only once connect has returned, yet the lambda needs it to disconnect
    // itself; the shared pointer lets it be filled in afterwards. If `context` is destroyed first,
    // Qt drops the connection and `then` does not run.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &UserAccount::SnTokensLoaded, context,
                          [connection, then = std::move(then)](bool readable) {
                              // Disconnected first, so a later read's signal cannot run `then` a
                              // second time.
                              QObject::disconnect(*connection);
                              then(readable);
                          });
}

QString UserAccount::GetAccessToken() const {
    QMutexLocker lock(&mutex_);
    return access_token_;
}

QString UserAccount::GetRefreshToken() const {
    QMutexLocker lock(&mutex_);
    return refresh_token_;
}

QString UserAccount::GetPhoneNum() const {
    QMutexLocker lock(&mutex_);
    return phone_num_;
}

QString UserAccount::GetHeadImgUrl() const {
    QMutexLocker lock(&mutex_);
    return head_img_url_;
}

// Only the list is copied: its pointers lead to the same Chatter objects, whose contents this
// mutex does not guard.
QList<std::shared_ptr<Chatter>> UserAccount::GetChatterList() const {
    QMutexLocker lock(&mutex_);
    return chatters_;
}

std::shared_ptr<Chatter> UserAccount::GetChatterById(const QString& id) const {
    QMutexLocker lock(&mutex_);
    for (const auto& chatter : chatters_) {
        if (chatter->GetId() == id) {
            return chatter;
        }
    }
    return nullptr;
}

void UserAccount::SetAccessToken(const QString& token) {
    QMutexLocker lock(&mutex_);
    access_token_ = token;
}

void UserAccount::SetRefreshToken(const QString& token) {
    QMutexLocker lock(&mutex_);
    refresh_token_ = token;
}

void UserAccount::SetPhoneNum(const QString& phone) {
    QMutexLocker lock(&mutex_);
    phone_num_ = phone;
}

void UserAccount::SetHeadImgUrl(const QString& url) {
    QMutexLocker lock(&mutex_);
    head_img_url_ = url;
}

// The three are tested under one lock, so a concurrent Logout is seen whole or not at all.
// Restored tokens alone are not enough: access "a", refresh "r" and an empty phone number give
// false.
bool UserAccount::IsLogin() const {
    QMutexLocker lock(&mutex_);
    return !access_token_.isEmpty() && !refresh_token_.isEmpty() && !phone_num_.isEmpty();
}

// The name depends on the address alone, so the cache check and the download target agree on the
// path. A last segment of ".." becomes 32 hex digits, which hold no separator.
QString UserAccount::AvatarFilePath(const QString& url) {
    QString name = FileUtils::GetLastPathSegment(url);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        name = QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
    }
    return FileUtils::GetHeadImgDir() + QDir::separator() + name;
}

QString UserAccount::GetUserAvatarPath() const {
    const QString url = GetHeadImgUrl();
    for (const QString& name : kServiceDefaultHeadImages) {
        // Compared by ending, so the host and leading path of the address do not matter.
        if (url.endsWith(name)) {
            return kDefaultHeadImage;
        }
    }
    const QString file = AvatarFilePath(url);
    return QFileInfo::exists(file) ? file : kDefaultHeadImage;
}

bool UserAccount::ParseLoginData(const QString& json) {
    // Text that is not JSON, or whose top level is an array, gives an empty object and fails the
    // next check.
    const QJsonObject data = QJsonDocument::fromJson(json.toUtf8()).object();
    if (!data.contains(QStringLiteral("access_token")) || !data.contains(QStringLiteral("refresh_token")) ||
        !data.contains(QStringLiteral("singers"))) {
        return false;
    }
    const QString access_token = data.value(QStringLiteral("access_token")).toString();
    const QString refresh_token = data.value(QStringLiteral("refresh_token")).toString();
    // A token of another type, such as a number, reads as an empty string and is refused here.
    // This is the last refusal; changes start only below it.
    if (access_token.isEmpty() || refresh_token.isEmpty()) {
        return false;
    }
    // Without this member the earlier partners stay; an empty array clears them.
    if (data.contains(QStringLiteral("chatters"))) {
        const QList<std::shared_ptr<Chatter>> chatters =
            ParseChatters(data.value(QStringLiteral("chatters")).toArray());
        {
            QMutexLocker lock(&mutex_);
            chatters_ = chatters;
        }
        PrepareChatterAvatars(chatters);
    }
    if (singers_) {
        singers_->LoadSingerByUserJsonData(data.value(QStringLiteral("singers")).toArray());
    }
    tokens_->Save(access_token, refresh_token);
    {
        // Both tokens change under one lock, so IsLogin cannot see a new one beside an old one.
        // The block must close before SetPhoneAndHeadImg, which takes the mutex itself.
        QMutexLocker lock(&mutex_);
        access_token_ = access_token;
        refresh_token_ = refresh_token;
    }
    SetPhoneAndHeadImg(data.value(QStringLiteral("phone_number")).toString(),
                       data.value(QStringLiteral("head_image_url")).toString());
    return true;
}

void UserAccount::PrepareChatterAvatars(const QList<std::shared_ptr<Chatter>>& chatters) {
    for (const auto& chatter : chatters) {
        const QString url = chatter->GetImageUrl();
        if (url.isEmpty()) {
            continue;
        }
        const QString file = AvatarFilePath(url);
        if (QFileInfo::exists(file)) {
            if (singers_) {
                // A cached picture is announced with the same signal that
                // SlUpdateChatterAvatarImgSuccess emits after a download.
                emit singers_->SnPreparedChatterAvatarSuccess(chatter->GetId());
            }
        } else {
            emit hub_->SnReqDownloadFileByNet(url, file, NetworkProvider::DOWNLOAD_CHATTER_AVATAR, chatter->GetId());
        }
    }
}

void UserAccount::SetPhoneAndHeadImg(const QString& phone, const QString& head_img_url) {
    if (!phone.isEmpty()) {
        SetPhoneNum(phone);
        hub_->SetValue(kGroup, kPhoneNumKey, phone);
    }
    if (!head_img_url.isEmpty()) {
        // Stored before the request, because the reply slot compares its address with this field.
        SetHeadImgUrl(head_img_url);
        // GetPhoneNum gives the number just stored or, when `phone` was empty, the earlier one.
        PrepareUserAvatar(head_img_url, GetPhoneNum());
    }
}

void UserAccount::PrepareUserAvatar(const QString& url, const QString& phone) {
    const QString file = AvatarFilePath(url);
    if (QFileInfo::exists(file)) {
        emit HomeModuleService::GetInstance()->SnUserOpenMusicAvatarImgUpdateByHomeService();
    } else {
        emit hub_->SnReqDownloadFileByNet(url, file, NetworkProvider::DOWNLOAD_USER_AVATAR, phone);
    }
}

void UserAccount::Logout() {
    SetRefreshingToken(false);
    tokens_->Clear();
    for (const char* key : {kPhoneNumKey, kHeadImgUrlKey}) {
        hub_->SetValue(kGroup, key, QString());
    }
    // Taken only after the store and settings calls and held to the end, so readers see the whole
    // user or none.
    QMutexLocker lock(&mutex_);
    access_token_.clear();
    refresh_token_.clear();
    phone_num_.clear();
    head_img_url_.clear();
    chatters_.clear();
}

void UserAccount::SlUpdateOpenMusicAvatarImgUrlSuccess(QString url, QString file,
                                                       vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id) {
    Q_UNUSED(file);
    Q_UNUSED(hash_id);
    // The address check drops late replies: if A was requested and B has since become the head
    // image, A's reply is ignored.
    if (type == NetworkProvider::DOWNLOAD_USER_AVATAR && url == GetHeadImgUrl()) {
        emit HomeModuleService::GetInstance()->SnUserOpenMusicAvatarImgUpdateByHomeService();
    }
}

void UserAccount::SlUpdateChatterAvatarImgSuccess(QString url, QString file,
                                                  vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id) {
    Q_UNUSED(url);
    Q_UNUSED(file);
    // Matched by type alone, without a look at chatters_, so the id passed on may belong to a
    // partner no longer listed.
    if (type == NetworkProvider::DOWNLOAD_CHATTER_AVATAR && singers_) {
        emit singers_->SnPreparedChatterAvatarSuccess(hash_id);
    }
}

}  // namespace vynoa
