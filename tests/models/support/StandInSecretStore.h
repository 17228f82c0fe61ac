#pragma once
// A desktop secret store in memory for the account's tests, through the
// SecretStore seam (AccountTokenStore's store, or the desktop's with
// ScopedSeam<AccountTokenStore::Functions>):
//
//     auto secrets = std::make_shared<test::StandInSecretStore>();
//     secrets->HoldReads();                          // as while a keyring prompts
//     AccountTokenStore store(&hub, secrets);
//     ...
//     secrets->LetThrough();
//
// Every call is answered with the set answer: kOk (the store as it holds its
// values: a missing key is kNotFound), kUnavailable (no service) or kRefused
// (a cancelled unlock). Reads may be held until the test lets them through,
// writes until then or until something has happened (as a write that takes
// its time). Any thread.

#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "models/account/SecretStore.h"

namespace vynoa::test {

class StandInSecretStore : public SecretStore {
public:
    StandInSecretStore();

    Result Read(const QString& key, QString* value) const override;
    Result Write(const QString& key, const QString& value) const override;
    Result Remove(const QString& key) const override;

    void SetAnswer(Result answer);
    // A value held without a call (and without counting as a change).
    void Put(const QString& key, const QString& value);
    // Reads wait from now until LetThrough.
    void HoldReads();
    // Writes (and removals) wait from now until LetThrough, or until `until`
    // (when given) says true; it is asked again every few milliseconds, on
    // the writing thread.
    void HoldWrites(std::function<bool()> until = {});
    void LetThrough();

    // Reads answered so far; writes and removals asked for so far.
    int Reads() const;
    int Changes() const;

private:
    // Until the writes are let through (mutex_ held).
    void WaitForWrites(std::unique_lock<std::mutex>& lock) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable let_through_;
    mutable std::map<QString, QString> values_;
    mutable int reads_ = 0;
    mutable int changes_ = 0;
    Result answer_ = Result::kOk;
    bool held_ = false;
    bool writes_held_ = false;
    std::function<bool()> writes_until_;
};

}  // namespace vynoa::test
