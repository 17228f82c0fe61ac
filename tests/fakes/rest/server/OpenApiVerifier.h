#pragma once
// Checks the RSA-SHA256 signature of an open-API form with a public key
// (read from a PEM file holding the public key or the private key).

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

struct evp_pkey_st;

namespace vynoa::fake {

class OpenApiVerifier {
public:
    OpenApiVerifier() = default;
    ~OpenApiVerifier();
    OpenApiVerifier(const OpenApiVerifier&) = delete;
    OpenApiVerifier& operator=(const OpenApiVerifier&) = delete;

    bool Load(const QString& pem_file);
    bool HasKey() const { return key_ != nullptr; }

    // The form's "sign" (Base64, already form-decoded) over the other fields
    // joined as key=value&... in ascending key order.
    bool Verify(const QMap<QString, QString>& form) const;

    static QByteArray SignContent(const QMap<QString, QString>& form);

private:
    evp_pkey_st* key_ = nullptr;
};

}  // namespace vynoa::fake
