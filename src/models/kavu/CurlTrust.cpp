#include "models/kavu/CurlTrust.h"

#include <openssl/err.h>
#include <openssl/opensslv.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace Kavu {
namespace {

// libcurl is built on the OpenSSL this library links (the same major
// version): the SSL_CTX it hands over is one of ours.
bool CurlOnOurOpenSsl() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const QByteArray version = info && info->ssl_version ? QByteArray(info->ssl_version) : QByteArray();
    return version.startsWith("OpenSSL/" + QByteArray::number(OPENSSL_VERSION_MAJOR) + '.');
}

// libcurl's built-in CA file (CURLINFO_CAINFO) or folder (CURLINFO_CAPATH):
// the system store; empty when it has none.
QByteArray CurlDefault(CURLINFO info) {
    CURL* easy = curl_easy_init();
    char* path = nullptr;
    if (easy) {
        curl_easy_getinfo(easy, info, &path);
    }
    const QByteArray result(path);
    curl_easy_cleanup(easy);
    return result;
}

}  // namespace

CurlTrust::CurlTrust(const QList<QSslCertificate>& authorities)
    : authorities_(authorities), shared_store_(CurlOnOurOpenSsl()) {
    for (const QSslCertificate& certificate : authorities_) {
        pem_ += certificate.toPem();
    }
}

CurlTrust::~CurlTrust() {
    X509_STORE_free(store_);  // connections still open keep their reference
}

bool CurlTrust::apply(CURL* easy) {
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    if (shared_store_) {
        // libcurl reads no certificates of its own: the callback gives each
        // connection the shared store.
        set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(CURLOPT_CA_CACHE_TIMEOUT, 0L);  // nor a store of its own kept for later connections
        set(CURLOPT_SSL_CTX_FUNCTION, &CurlTrust::onSslContext);
        set(CURLOPT_SSL_CTX_DATA, this);
    } else if (!pem_.isEmpty()) {
        curl_blob blob{pem_.data(), static_cast<size_t>(pem_.size()), CURL_BLOB_COPY};
        set(CURLOPT_CAINFO_BLOB, &blob);
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));  // this list, and no other
    }
    return ok;
}

CURLcode CurlTrust::onSslContext(CURL*, void* ssl_context, void* self) {
    X509_STORE* store = static_cast<CurlTrust*>(self)->store();
    if (!store) {
        return CURLE_SSL_CACERT_BADFILE;  // fails the transfer: no peer is taken unverified
    }
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), store);  // one more reference
    return CURLE_OK;
}

x509_store_st* CurlTrust::store() {
    if (store_read_) {
        return store_;
    }
    store_read_ = true;
    X509_STORE* store = X509_STORE_new();
    bool read = false;
    if (store && !authorities_.isEmpty()) {
        BIO* bio = BIO_new_mem_buf(pem_.constData(), static_cast<int>(pem_.size()));
        while (X509* certificate = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr) {
            read = X509_STORE_add_cert(store, certificate) == 1 || read;
            X509_free(certificate);
        }
        BIO_free(bio);
    } else if (store) {
        const QByteArray file = CurlDefault(CURLINFO_CAINFO);
        const QByteArray folder = CurlDefault(CURLINFO_CAPATH);
        read = !file.isEmpty() && X509_STORE_load_file(store, file.constData()) == 1;
        // The folder is looked in as certificates are needed.
        read = (!folder.isEmpty() && X509_STORE_load_path(store, folder.constData()) == 1) || read;
    }
    ERR_clear_error();  // the end of the PEM text, or a missing file, is noted there
    if (read) {
        // As libcurl sets its own store.
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        store_ = store;
    } else {
        X509_STORE_free(store);
    }
    return store_;
}

}  // namespace Kavu
