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
// (a cancelled unlock). Reads may be held until the test lets them through.
// Any thread.

#include <QString>

#include <condition_variable>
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
    void LetThrough();

    // Reads answered so far; writes and removals asked for so far.
    int Reads() const;
    int Changes() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable let_through_;
    mutable std::map<QString, QString> values_;
    mutable int reads_ = 0;
    mutable int changes_ = 0;
    Result answer_ = Result::kOk;
    bool held_ = false;
};

}  // namespace vynoa::test
