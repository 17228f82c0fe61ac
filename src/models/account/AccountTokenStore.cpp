#include "models/account/AccountTokenStore.h"

#include <QDebug>

#include <thread>
#include <utility>

#include "models/account/SecretStore.h"
#include "models/account/UserAccount.h"
#include "models/crypto/CryptoUtils.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {
namespace {

void LogTokens(std::string_view method, int line, const QString& text) {
    qWarning().noquote() << AppLogLine("LOG_CAT_ACCOUNT", method, line, text);
}

bool Taken(SecretStore::Result result) {
    return result == SecretStore::Result::kOk;
}

// The service answered (found or not found).
bool Answered(SecretStore::Result result) {
    return result != SecretStore::Result::kUnavailable;
}

}  // namespace

std::shared_future<AccountTokenStore::SecretReads>& AccountTokenStore::DefaultReadAhead() {
    static std::shared_future<SecretReads> reads;
    return reads;
}

std::mutex& AccountTokenStore::DefaultReadAheadMutex() {
    static std::mutex mutex;
    return mutex;
}

AccountTokenStore::AccountTokenStore(ModelProvider* hub, std::shared_ptr<const SecretStore> secrets)
    : hub_(hub),
      secrets_(secrets ? secrets : std::make_shared<SecretStore>(QString::fromLatin1(kServiceName))) {
    if (!secrets) {
        // The desktop's store: take what PrefetchDefault has read (once).
        std::lock_guard<std::mutex> lock(DefaultReadAheadMutex());
        prefetched_ = std::exchange(DefaultReadAhead(), {});
    }
}

std::shared_future<AccountTokenStore::SecretReads> AccountTokenStore::StartReads(
    std::shared_ptr<const SecretStore> secrets) {
    auto promise = std::make_shared<std::promise<SecretReads>>();
    std::shared_future<SecretReads> reads = promise->get_future().share();
    // Detached: every read ends by itself within the store's time-out, and
    // the thread holds what it uses (the store and the promise).
    std::thread([secrets = std::move(secrets), promise] { promise->set_value(ReadSecrets(*secrets)); }).detach();
    return reads;
}

void AccountTokenStore::PrefetchDefault() {
    std::lock_guard<std::mutex> lock(DefaultReadAheadMutex());
    if (!DefaultReadAhead().valid()) {
        DefaultReadAhead() = StartReads(std::make_shared<SecretStore>(QString::fromLatin1(kServiceName)));
    }
}

bool AccountTokenStore::UsesSecretStore() const {
    QMutexLocker lock(&mutex_);
    return uses_secret_store_;
}

AccountTokenStore::Tokens AccountTokenStore::LoadFromSettings() {
    Tokens tokens;
    using KeyAndToken = std::pair<const char*, QString*>;
    for (auto [key, token] : {KeyAndToken{UserAccount::kAccessTokenKey, &tokens.access},
                              KeyAndToken{UserAccount::kRefreshTokenKey, &tokens.refresh}}) {
        const QString stored = hub_->GetStringValue(UserAccount::kGroup, key, QString());
        if (stored.isEmpty()) {
            continue;
        }
        *token = CryptoUtils::DecryptString(stored, hub_->GetAesKeyText());
        if (token->isEmpty()) {
            // Not handed to the account as if it were a token.
            LogTokens(APP_FUNCTION_NAME, __LINE__,
                      QStringLiteral("stored token does not decrypt; cleared: ") + QString::fromLatin1(key));
            hub_->SetValue(UserAccount::kGroup, key, QString());
        }
    }
    return tokens;
}

void AccountTokenStore::ClearSettings() {
    for (const char* key : {UserAccount::kAccessTokenKey, UserAccount::kRefreshTokenKey}) {
        if (!hub_->GetStringValue(UserAccount::kGroup, key, QString()).isEmpty()) {
            hub_->SetValue(UserAccount::kGroup, key, QString());
        }
    }
}

AccountTokenStore::SecretReads AccountTokenStore::ReadSecrets(const SecretStore& secrets) {
    SecretReads reads;
    reads.access = secrets.Read(UserAccount::kAccessTokenKey, &reads.tokens.access);
    reads.refresh =
        Answered(reads.access) ? secrets.Read(UserAccount::kRefreshTokenKey, &reads.tokens.refresh) : reads.access;
    return reads;
}

void AccountTokenStore::Prefetch() {
    QMutexLocker lock(&mutex_);
    if (prefetched_.valid()) {
        return;
    }
    prefetched_ = StartReads(secrets_);
}

AccountTokenStore::Tokens AccountTokenStore::Load() {
    QMutexLocker lock(&mutex_);
    const Tokens from_file = LoadFromSettings();
    SecretReads reads;
    if (prefetched_.valid()) {
        reads = prefetched_.get();
        prefetched_ = {};
    } else {
        reads = ReadSecrets(*secrets_);
    }
    const SecretStore::Result access = reads.access;
    const SecretStore::Result refresh = reads.refresh;
    const Tokens& stored = reads.tokens;
    uses_secret_store_ = Answered(access) && Answered(refresh);
    if (!uses_secret_store_) {
        return from_file;
    }
    if (from_file.access.isEmpty() && from_file.refresh.isEmpty()) {
        return stored;
    }
    // The file's tokens are the newer ones: only a run without the service
    // (or an older version) writes them there.
    if (Taken(secrets_->Write(UserAccount::kAccessTokenKey, from_file.access)) &&
        Taken(secrets_->Write(UserAccount::kRefreshTokenKey, from_file.refresh))) {
        ClearSettings();
        LogTokens(APP_FUNCTION_NAME, __LINE__,
                  QStringLiteral("account tokens moved from the settings file to the secret store"));
    } else {
        uses_secret_store_ = false;
    }
    return from_file;
}

void AccountTokenStore::Save(const QString& access, const QString& refresh) {
    QMutexLocker lock(&mutex_);
    prefetched_ = {};
    uses_secret_store_ = Taken(secrets_->Write(UserAccount::kAccessTokenKey, access)) &&
                         Taken(secrets_->Write(UserAccount::kRefreshTokenKey, refresh));
    if (uses_secret_store_) {
        ClearSettings();
        return;
    }
    const QString key_text = hub_->GetAesKeyText();
    hub_->SetValue(UserAccount::kGroup, UserAccount::kAccessTokenKey, CryptoUtils::EncryptString(access, key_text));
    hub_->SetValue(UserAccount::kGroup, UserAccount::kRefreshTokenKey, CryptoUtils::EncryptString(refresh, key_text));
}

void AccountTokenStore::Clear() {
    QMutexLocker lock(&mutex_);
    prefetched_ = {};
    const SecretStore::Result access = secrets_->Remove(UserAccount::kAccessTokenKey);
    const SecretStore::Result refresh =
        Answered(access) ? secrets_->Remove(UserAccount::kRefreshTokenKey) : access;
    uses_secret_store_ = Answered(access) && Answered(refresh);
    for (const char* key : {UserAccount::kAccessTokenKey, UserAccount::kRefreshTokenKey}) {
        hub_->SetValue(UserAccount::kGroup, key, QString());
    }
}

}  // namespace vynoa
