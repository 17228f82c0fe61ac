#pragma once
// Named secrets of one service in the desktop's secret store (the
// freedesktop Secret Service, through QtKeychain). Every call is synchronous
// and bounded: the keychain job runs on the store's own thread, with its own
// event loop (so the caller's loop never runs nested). The service may prompt
// the user (a locked keyring), so callers keep these calls off the UI thread
// (AccountTokenStore does).

#include <QString>

namespace vynoa {

class SecretStore {
public:
    enum class Result {
        kOk,           // done (read: the value was there)
        kNotFound,     // the service answered: no such secret
        kUnavailable,  // no secret service (none on the session bus, or no bus)
        kRefused,      // the service is there but refused (the unlock was
                       // cancelled or denied: also a read the keychain calls
                       // "not found" of a secret the service holds locked)
                       // or did not answer in time
    };

    static constexpr int kDefaultTimeoutMs = 5000;

    explicit SecretStore(QString service, int timeout_ms = kDefaultTimeoutMs);
    virtual ~SecretStore() = default;

    virtual Result Read(const QString& key, QString* value) const;
    virtual Result Write(const QString& key, const QString& value) const;
    virtual Result Remove(const QString& key) const;

    const QString& Service() const { return service_; }

private:
    QString service_;
    int timeout_ms_;
};

}  // namespace vynoa
