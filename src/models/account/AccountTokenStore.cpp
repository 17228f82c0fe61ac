/*
 * Keeps two tokens in a secret store, with the encrypted settings file as the fallback, and does
 * the work on one process-wide thread. The public calls post closures that share ownership of
 * Core, so a queued call still runs after its store object is gone. Core reaches the settings
 * through a gate that FinishForExit shuts for good. Reads ahead bypass the queue: they run on
 * threads of their own and come back as a shared future, which the next Core::Load uses up. Core's
 * mutex guards the flag and that future, and is not held while the secret store is asked.
 */
#include "models/account/AccountTokenStore.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>

#include "models/account/SecretStore.h"
#include "models/account/UserAccount.h"
#include "models/crypto/CryptoUtils.h"
#include "models/log/AppLogLine.h"
#include "models/module/ScopedSeam.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {
namespace {

void LogTokens(std::string_view method, int line, const QString& text) {
    qWarning().noquote() << AppLogLine("LOG_CAT_ACCOUNT", method, line, text);
}

// For a write, only kOk counts: it is what allows the settings file's copy to be cleared.
bool Taken(SecretStore::Result result) {
    return result == SecretStore::Result::kOk;
}

// The service answered (found or not found).
bool Answered(SecretStore::Result result) {
    return result == SecretStore::Result::kOk || result == SecretStore::Result::kNotFound;
}

// Kept apart from the other failures because Load must then report a login that exists but could
// not be read, not an absent one.
bool Refused(SecretStore::Result result) {
    return result == SecretStore::Result::kRefused;
}

// The process's one token thread: calls run one at a time, in the order they
// were posted. It is never joined: a store that hangs keeps only this thread.
class TokenThread {
public:
    static TokenThread& Get() {
        // Allocated and not deleted, so the detached thread still has its mutex and queue while
        // static destructors run at exit.
        static TokenThread* const thread = new TokenThread;
        return *thread;
    }

    void Post(std::function<void()> call) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(call));
        }
        posted_.notify_one();
    }

    // Ready once the calls posted so far have run.
    std::future<void> Mark() {
        // std::function needs a copyable callable and a promise can only be moved, hence the
        // shared pointer.
        auto ran = std::make_shared<std::promise<void>>();
        std::future<void> done = ran->get_future();
        Post([ran] { ran->set_value(); });
        return done;
    }

private:
    // The members declared below are already constructed when this body runs, so Run may use them
    // at once.
    TokenThread() {
        std::thread([this] { Run(); }).detach();
    }

    void Run() {
        for (;;) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The predicate is tested before sleeping, so a call posted before the thread gets
                // here is not missed, and a spurious wake-up goes back to waiting.
                posted_.wait(lock, [this] { return !calls_.empty(); });
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            // Runs with the mutex released, so Post does not wait behind a store that is prompting
            // the user. A call must not throw: nothing here catches it, and the process would end.
            call();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

// The settings as the token thread's calls reach them: open until the
// program's end closes them, before the settings store goes. A call passes
// the gate for as long as it uses the settings, so once Close has returned
// no call touches them (nor the hub) again.
class SettingsGate {
public:
    static SettingsGate& Get() {
        static SettingsGate* const gate = new SettingsGate;
        return *gate;
    }

    // Runs `use` unless the gate is closed; false when it is.
    bool Pass(const std::function<void()>& use) {
        // Held across `use`, not just for the check, which is what makes Close wait for a call
        // already inside. `use` must not pass the gate again: the mutex is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            return false;
        }
        use();
        return true;
    }

    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }

private:
    std::mutex mutex_;
    bool closed_ = false;
};

void LogClosed(std::string_view method, int line, const QString& what) {
    LogTokens(method, line, QStringLiteral("the program is ending: ") + what);
}

}  // namespace

// A function-local static is built on first use, whatever the order of static initialisation. Both
// users hold DefaultReadAheadMutex while they read or replace it.
std::shared_future<AccountTokenStore::SecretReads>& AccountTokenStore::DefaultReadAhead() {
    static std::shared_future<SecretReads> reads;
    return reads;
}

std::mutex& AccountTokenStore::DefaultReadAheadMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const SecretStore> AccountTokenStore::DesktopStore() {
    return std::make_shared<SecretStore>(QString::fromLatin1(kServiceName), kDesktopStoreTimeoutMs);
}

AccountTokenStore::AccountTokenStore(ModelProvider* hub, std::shared_ptr<const SecretStore> secrets)
    : core_(std::make_shared<Core>()) {
    // Decided before `secrets` is moved from. Only a store made without one may take the default
    // reads, as those came from the desktop's store.
    const bool desktop = !secrets;
    core_->hub = hub;
    core_->secrets = desktop ? InstalledSeam<Functions>().desktop_store() : std::move(secrets);
    if (desktop) {
        // The desktop's store: take what PrefetchDefault has read (once).
        std::lock_guard<std::mutex> lock(DefaultReadAheadMutex());
        // The exchange leaves an invalid future behind: a second store starts with nothing read
        // ahead, and PrefetchDefault may start new reads.
        core_->prefetched = std::exchange(DefaultReadAhead(), {});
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
    // The future stays valid after its reads have ended, so repeated calls start no second thread
    // until a store has taken the result.
    if (!DefaultReadAhead().valid()) {
        DefaultReadAhead() = StartReads(InstalledSeam<Functions>().desktop_store());
    }
}

bool AccountTokenStore::UsesSecretStore() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->uses_secret_store;
}

AccountTokenStore::SecretReads AccountTokenStore::ReadSecrets(const SecretStore& secrets) {
    SecretReads reads;
    reads.access = secrets.Read(UserAccount::kAccessTokenKey, &reads.tokens.access);
    // Without an answer the first result stands for both: kRefused for access gives kRefused for
    // refresh. A desktop store that hangs thus costs one time-out of 60000 ms, not two.
    reads.refresh =
        Answered(reads.access) ? secrets.Read(UserAccount::kRefreshTokenKey, &reads.tokens.refresh) : reads.access;
    return reads;
}

void AccountTokenStore::Prefetch() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->prefetched.valid()) {
        return;
    }
    core_->prefetched = StartReads(core_->secrets);
}

// Also waits for the calls queued earlier. On the token thread, for instance inside a `done`, it
// would wait for itself and not return.
AccountTokenStore::Tokens AccountTokenStore::Load() {
    auto loaded = std::make_shared<std::promise<Tokens>>();
    std::future<Tokens> tokens = loaded->get_future();
    LoadAsync([loaded](const Tokens& read) { loaded->set_value(read); });
    return tokens.get();
}

void AccountTokenStore::LoadAsync(std::function<void(const Tokens&)> done) {
    TokenThread::Get().Post([core = core_, done = std::move(done)] {
        const Tokens tokens = core->Load();
        // Without a `done`, the load still does its work, such as moving tokens into the store.
        // Later calls wait while `done` runs.
        if (done) {
            done(tokens);
        }
    });
}

void AccountTokenStore::Flush() {
    TokenThread::Get().Mark().wait();
}

bool AccountTokenStore::FinishForExit(int wait_ms) {
    // After a time-out the mark stays queued. Dropping its future does not block, since it comes
    // from a promise and not from std::async.
    const bool ended =
        TokenThread::Get().Mark().wait_for(std::chrono::milliseconds(wait_ms)) == std::future_status::ready;
    // Closed even after a time-out. Close waits for a call inside the gate, so this can last
    // longer than `wait_ms`.
    SettingsGate::Get().Close();
    return ended;
}

void AccountTokenStore::Save(const QString& access, const QString& refresh) {
    {
        // A read ahead is older than this.
        std::lock_guard<std::mutex> lock(core_->mutex);
        // Dropping the future does not stop the reads; their thread finishes and the result is
        // discarded.
        core_->prefetched = {};
    }
    TokenThread::Get().Post([core = core_, access, refresh] { core->Save(access, refresh); });
}

void AccountTokenStore::Clear() {
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        // Otherwise the next Load could hand back the tokens being removed here.
        core_->prefetched = {};
    }
    TokenThread::Get().Post([core = core_] { core->Clear(); });
}

// ---- On the token thread ----

AccountTokenStore::Tokens AccountTokenStore::Core::LoadFromSettings() {
    Tokens tokens;
    const bool read = SettingsGate::Get().Pass([this, &tokens] {
        using KeyAndToken = std::pair<const char*, QString*>;
        for (auto [key, token] : {KeyAndToken{UserAccount::kAccessTokenKey, &tokens.access},
                                  KeyAndToken{UserAccount::kRefreshTokenKey, &tokens.refresh}}) {
            const QString stored = hub->GetStringValue(UserAccount::kGroup, key, QString());
            if (stored.isEmpty()) {
                continue;
            }
            *token = CryptoUtils::DecryptString(stored, hub->GetAesKeyText());
            if (token->isEmpty()) {
                // Not handed to the account as if it were a token.
                LogTokens(APP_FUNCTION_NAME, __LINE__,
                          QStringLiteral("stored token does not decrypt; cleared: ") + QString::fromLatin1(key));
                // An empty value counts as absent, so the next load does not try it again. Each
                // key is handled alone: a bad refresh token leaves a readable access token in
                // place.
                hub->SetValue(UserAccount::kGroup, key, QString());
            }
        }
    });
    // Both tokens are empty then, and Load goes on as if the file held none.
    if (!read) {
        LogClosed(APP_FUNCTION_NAME, __LINE__, QStringLiteral("the settings file's tokens are not read"));
    }
    return tokens;
}

void AccountTokenStore::Core::ClearSettings() {
    const bool cleared = SettingsGate::Get().Pass([this] {
        for (const char* key : {UserAccount::kAccessTokenKey, UserAccount::kRefreshTokenKey}) {
            if (!hub->GetStringValue(UserAccount::kGroup, key, QString()).isEmpty()) {
                hub->SetValue(UserAccount::kGroup, key, QString());
            }
        }
    });
    if (!cleared) {
        LogClosed(APP_FUNCTION_NAME, __LINE__, QStringLiteral("the settings file's tokens are not cleared"));
    }
}

AccountTokenStore::Tokens AccountTokenStore::Core::Load() {
    // Read first because a token found here takes precedence over the store's.
    const Tokens from_file = LoadFromSettings();
    std::shared_future<SecretReads> ahead;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Taken under the lock but waited for outside it: the reads may last as long as an unlock
        // prompt, and Save, Clear and UsesSecretStore lock this mutex on their callers' threads.
        ahead = std::exchange(prefetched, {});
    }
    const SecretReads reads = ahead.valid() ? ahead.get() : ReadSecrets(*secrets);
    const bool from_file_empty = from_file.access.isEmpty() && from_file.refresh.isEmpty();
    if (Refused(reads.access) || Refused(reads.refresh)) {
        // The service holds what it holds; it only did not give it now.
        {
            std::lock_guard<std::mutex> lock(mutex);
            uses_secret_store = false;
        }
        Tokens tokens = from_file;
        tokens.unreadable = from_file_empty;
        LogTokens(APP_FUNCTION_NAME, __LINE__,
                  QStringLiteral("the secret store did not give the saved login (refused, cancelled or no answer)"));
        return tokens;
    }
    // A missing key is an answer too: kNotFound twice means the store is in use and holds no
    // login.
    const bool answered = Answered(reads.access) && Answered(reads.refresh);
    {
        std::lock_guard<std::mutex> lock(mutex);
        uses_secret_store = answered;
    }
    if (!answered) {
        return from_file;
    }
    if (from_file_empty) {
        return reads.tokens;
    }
    // The file's tokens are the newer ones: only a run without the service
    // (or an older version) writes them there.
    const bool moved = Taken(secrets->Write(UserAccount::kAccessTokenKey, from_file.access)) &&
                       Taken(secrets->Write(UserAccount::kRefreshTokenKey, from_file.refresh));
    // The file is cleared only after both writes. If access is taken and refresh is not, the file
    // keeps the pair and the next Load tries the move again.
    if (moved) {
        ClearSettings();
        LogTokens(APP_FUNCTION_NAME, __LINE__,
                  QStringLiteral("account tokens moved from the settings file to the secret store"));
    } else {
        std::lock_guard<std::mutex> lock(mutex);
        uses_secret_store = false;
    }
    return from_file;
}

void AccountTokenStore::Core::Save(const QString& access, const QString& refresh) {
    const bool stored = Taken(secrets->Write(UserAccount::kAccessTokenKey, access)) &&
                        Taken(secrets->Write(UserAccount::kRefreshTokenKey, refresh));
    {
        std::lock_guard<std::mutex> lock(mutex);
        uses_secret_store = stored;
    }
    if (stored) {
        // Needed for correctness, not just tidiness: Load prefers the file's tokens, so an old
        // pair left there would replace the one just stored.
        ClearSettings();
        return;
    }
    const bool written = SettingsGate::Get().Pass([this, &access, &refresh] {
        const QString key_text = hub->GetAesKeyText();
        hub->SetValue(UserAccount::kGroup, UserAccount::kAccessTokenKey, CryptoUtils::EncryptString(access, key_text));
        hub->SetValue(UserAccount::kGroup, UserAccount::kRefreshTokenKey,
                      CryptoUtils::EncryptString(refresh, key_text));
    });
    if (!written) {
        LogClosed(APP_FUNCTION_NAME, __LINE__, QStringLiteral("the account tokens are not stored"));
    }
}

void AccountTokenStore::Core::Clear() {
    const SecretStore::Result access = secrets->Remove(UserAccount::kAccessTokenKey);
    // An access token that was not there still lets the refresh token be removed; a store that
    // gave no answer is not asked again.
    const SecretStore::Result refresh = Answered(access) ? secrets->Remove(UserAccount::kRefreshTokenKey) : access;
    {
        std::lock_guard<std::mutex> lock(mutex);
        uses_secret_store = Answered(access) && Answered(refresh);
    }
    // Done whatever the store answered. Tokens left in the file would be loaded again, and moved
    // back into the store once it answers.
    ClearSettings();
}

}  // namespace vynoa
