#pragma once
// The certificates the TLS connections of one CurlMulti verify their peer
// against: the given CA certificates, or the system store when there are
// none (libcurl's built-in CA file and folder). They are read once, into one
// OpenSSL store that every connection of the multi takes
// (CURLOPT_SSL_CTX_FUNCTION), instead of libcurl reading them again for each
// connection (a CA list of the system's size costs tens of milliseconds of
// CPU and about a megabyte per connection).
//
// That needs libcurl on the OpenSSL the program links (Debian's libcurl4 on
// OpenSSL 3); on another TLS library the certificates go to libcurl as
// before (CURLOPT_CAINFO_BLOB, or libcurl's defaults for the system store).
//
// Not thread-safe: made, used and deleted on the multi's thread.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>

#include <curl/curl.h>

struct x509_store_st;

namespace Kavu {

class CurlTrust {
public:
    explicit CurlTrust(const QList<QSslCertificate>& authorities);
    ~CurlTrust();
    CurlTrust(const CurlTrust&) = delete;
    CurlTrust& operator=(const CurlTrust&) = delete;

    // Sets a transfer's peer verification against these certificates; false
    // when libcurl refuses an option.
    bool apply(CURL* easy);

private:
    // Called by libcurl for each new TLS connection, before its handshake.
    static CURLcode onSslContext(CURL* easy, void* ssl_context, void* self);
    // The store, read on the first TLS connection; null when it cannot be.
    x509_store_st* store();

    QList<QSslCertificate> authorities_;
    QByteArray pem_;  // the authorities in PEM (without the shared store)
    bool shared_store_ = false;
    bool store_read_ = false;
    x509_store_st* store_ = nullptr;
};

}  // namespace Kavu
