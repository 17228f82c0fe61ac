/*
 * Keeps secrets in a map and gives calls the answer the test has set. Read, Write and Remove first
 * wait out their hold, then count themselves, then answer, so a held call is not counted yet and
 * gets the answer in force when it goes on. Reads and writes have separate holds but share the
 * mutex and the condition variable.
 */
#include "models/support/StandInSecretStore.h"

#include <chrono>

namespace vynoa::test {
namespace {

// How often a held write asks again whether it may go on.
constexpr std::chrono::milliseconds kHeldWritePollMs(2);

}  // namespace

StandInSecretStore::StandInSecretStore() : SecretStore(QStringLiteral("stand-in")) {}

SecretStore::Result StandInSecretStore::Read(const QString& key, QString* value) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting releases the mutex, so the test can still change the answer or the values meanwhile.
    let_through_.wait(lock, [this] { return !held_; });
    ++reads_;
    if (answer_ != Result::kOk) {
        return answer_;
    }
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return Result::kNotFound;
    }
    *value = found->second;
    return Result::kOk;
}

void StandInSecretStore::WaitForWrites(std::unique_lock<std::mutex>& lock) const {
    // The condition is asked with the mutex held, so it must not call this store, not even
    // Reads(). It is polled because nothing signals when it turns true.
    while (writes_held_ && !(writes_until_ && writes_until_())) {
        let_through_.wait_for(lock, kHeldWritePollMs);
    }
}

SecretStore::Result StandInSecretStore::Write(const QString& key, const QString& value) const {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForWrites(lock);
    ++changes_;
    if (answer_ == Result::kOk) {
        values_[key] = value;
    }
    return answer_;
}

SecretStore::Result StandInSecretStore::Remove(const QString& key) const {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForWrites(lock);
    ++changes_;
    if (answer_ == Result::kOk) {
        // Removing a key that is not there is still kOk.
        values_.erase(key);
    }
    return answer_;
}

void StandInSecretStore::SetAnswer(Result answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

void StandInSecretStore::Put(const QString& key, const QString& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = value;
}

void StandInSecretStore::HoldReads() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void StandInSecretStore::HoldWrites(std::function<bool()> until) {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_held_ = true;
    writes_until_ = std::move(until);
}

void StandInSecretStore::LetThrough() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        writes_held_ = false;
    }
    // Wakes all waiters, as several reads and writes may be held at once.
    let_through_.notify_all();
}

int StandInSecretStore::Reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

int StandInSecretStore::Changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
}

}  // namespace vynoa::test
