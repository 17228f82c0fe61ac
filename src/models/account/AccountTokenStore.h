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
// The store may have to ask the user (a locked keyring prompts for its
// password), so it is never asked on the calling thread: every call runs on
// the process's one token thread, in the order the calls were made, whichever
// store object made them. Save and Clear return at once; LoadAsync hands its
// answer to a function on that thread; Load waits for it (never on the UI
// thread). The program's end waits for the calls made so far, bounded
// (FinishForExit), before the settings store goes; from then on no call
// reaches the settings.
//
// Any thread. The hub must outlive the calls queued through it.

#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "models/account/SecretStore.h"

namespace vynoa {

class ModelProvider;

class AccountTokenStore {
public:
    static constexpr char kServiceName[] = "Vynoa3 account";
    // How long the desktop's store may take to answer one call: long enough
    // for the user to answer an unlock prompt.
    static constexpr int kDesktopStoreTimeoutMs = 60000;

    struct Tokens {
        QString access;
        QString refresh;
        // The secret service is there but did not give the tokens (the
        // unlock was cancelled or refused, or it did not answer in time) and
        // the settings file holds none: a saved login could not be read. The
        // store keeps it; nothing is cleared.
        bool unreadable = false;
    };

    // The desktop's secret store (a seam: tests install a stand-in with
    // ScopedSeam<AccountTokenStore::Functions> before the store is made).
    struct Functions {
        std::function<std::shared_ptr<const SecretStore>()> desktop_store = &DesktopStore;
    };

    // `secrets` null: the desktop's store (Functions::desktop_store).
    explicit AccountTokenStore(ModelProvider* hub, std::shared_ptr<const SecretStore> secrets = nullptr);

    // The stored tokens (empty texts when none), waiting for the token thread.
    // A token in the settings file that does not decrypt is cleared there and
    // comes back empty.
    Tokens Load();
    // The same without waiting: `done` runs on the token thread.
    void LoadAsync(std::function<void(const Tokens&)> done);
    // Stores both tokens (in the secret store when it takes them, else in
    // the settings file). Returns at once.
    void Save(const QString& access, const QString& refresh);
    // Forgets both tokens everywhere. Returns at once.
    void Clear();
    // Waits until the calls made so far (by any store) have run (tests, and
    // before the hub goes). Not on the UI thread: the store may prompt.
    static void Flush();

    // How long the program's end waits for the token thread's calls: a
    // store that answers takes milliseconds; one that prompts is not waited
    // for.
    static constexpr int kExitWaitMs = 2000;
    // The program's end, before the providers (and with them the settings
    // store) go: waits at most `wait_ms` for the calls made so far (a login
    // being stored as the user quits), then lets no call reach the settings
    // any more, whether it still runs (a store that has not answered), waits
    // or comes later: what it would have written there is dropped and
    // logged, its store's own answer kept. True when every call made before
    // had run. UI thread; the settings stay closed for the rest of the
    // process.
    static bool FinishForExit(int wait_ms = kExitWaitMs);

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
    // while start-up goes on.
    static void PrefetchDefault();

    // Whether the last call that has run found the secret service answering.
    bool UsesSecretStore() const;

private:
    // Both reads, as Load makes them: the refresh token is asked for only
    // when the store answered for the access token.
    struct SecretReads {
        SecretStore::Result access = SecretStore::Result::kUnavailable;
        SecretStore::Result refresh = SecretStore::Result::kUnavailable;
        Tokens tokens;
    };
    // What the calls share with the token thread: the store object may go
    // while its calls are still queued.
    struct Core {
        ModelProvider* hub = nullptr;
        std::shared_ptr<const SecretStore> secrets;
        mutable std::mutex mutex;
        bool uses_secret_store = false;
        std::shared_future<SecretReads> prefetched;  // valid while a read ahead is unused

        Tokens Load();
        void Save(const QString& access, const QString& refresh);
        void Clear();
        Tokens LoadFromSettings();
        void ClearSettings();
    };

    static std::shared_ptr<const SecretStore> DesktopStore();
    static SecretReads ReadSecrets(const SecretStore& secrets);
    // Both reads on a thread of their own.
    static std::shared_future<SecretReads> StartReads(std::shared_ptr<const SecretStore> secrets);
    static std::shared_future<SecretReads>& DefaultReadAhead();
    static std::mutex& DefaultReadAheadMutex();

    std::shared_ptr<Core> core_;
};

}  // namespace vynoa
