#pragma once
// Where the account's two tokens rest between runs. With a secret service on
// the desktop they live in its store (SecretStore, service "Vynoa3 account",
// keys "account_access_token" and "account_refresh_token") and the settings
// file holds none of them. Without one (a bare session, CI) they stay in the
// settings file, encrypted (CryptoUtils) as before; that file is readable by
// its owner only. Tokens found in the settings file while a store answers
// (written by an older version, or by a run without the service) move into
// the store at the next Load and leave the file.
//
// Any thread; calls are serialised. Each store call is bounded by the
// store's time-out.

#include <QMutex>
#include <QString>

#include <future>
#include <memory>
#include <mutex>

#include "models/account/SecretStore.h"

namespace vynoa {

class ModelProvider;
class SecretStore;

class AccountTokenStore {
public:
    static constexpr char kServiceName[] = "Vynoa3 account";

    struct Tokens {
        QString access;
        QString refresh;
    };

    // `secrets` null: the desktop's service under kServiceName.
    explicit AccountTokenStore(ModelProvider* hub, std::shared_ptr<const SecretStore> secrets = nullptr);

    // The stored tokens (empty texts when none). A token in the settings
    // file that does not decrypt is cleared there and comes back empty.
    Tokens Load();
    // Stores both tokens (in the secret store when it takes them, else in
    // the settings file).
    void Save(const QString& access, const QString& refresh);
    // Forgets both tokens everywhere.
    void Clear();

    // Starts reading both tokens from the secret store on a thread of its
    // own and returns at once: the next Load takes what was read instead of
    // asking the store itself (it waits for the reads, each bounded by the
    // store's time-out, if they have not ended yet). A Save or Clear in
    // between drops what was read ahead.
    void Prefetch();
    // The same ahead of the store itself: the next AccountTokenStore made
    // without a store of its own (the desktop's) takes these reads when it is
    // made. Start-up calls it first, so that the store's answer (a D-Bus
    // round trip, or the time a missing session bus takes to fail) comes
    // while start-up goes on instead of being waited for on the UI thread.
    static void PrefetchDefault();

    // Whether the last call found the secret service answering.
    bool UsesSecretStore() const;

private:
    // Both reads, as Load makes them: the refresh token is asked for only
    // when the store answered for the access token.
    struct SecretReads {
        SecretStore::Result access = SecretStore::Result::kUnavailable;
        SecretStore::Result refresh = SecretStore::Result::kUnavailable;
        Tokens tokens;
    };
    static SecretReads ReadSecrets(const SecretStore& secrets);
    // Both reads on a thread of their own.
    static std::shared_future<SecretReads> StartReads(std::shared_ptr<const SecretStore> secrets);
    static std::shared_future<SecretReads>& DefaultReadAhead();
    static std::mutex& DefaultReadAheadMutex();

    Tokens LoadFromSettings();
    void ClearSettings();

    ModelProvider* hub_;
    std::shared_ptr<const SecretStore> secrets_;
    mutable QMutex mutex_;
    bool uses_secret_store_ = false;
    std::shared_future<SecretReads> prefetched_;  // valid while a read ahead is unused
};

}  // namespace vynoa
