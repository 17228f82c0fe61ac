/*
 * Generates an RSA key pair and writes each half to its own PEM file; if the private key cannot be
 * written, the public file is not touched and the result is false.
 */
#include "TestRsaKey.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace vynoa::fake {
namespace {

bool WritePem(const QString& path, EVP_PKEY* key, bool private_key) {
    BIO* bio = BIO_new(BIO_s_mem());
    const int written = private_key ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                                    : PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // data points into memory that bio owns, so bio may be freed only after the file is written.
    const long size = BIO_get_mem_data(bio, &data);
    QFile file(path);
    const bool ok = written == 1 && size > 0 && file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
    BIO_free(bio);
    return ok;
}

}  // namespace

bool WriteTestRsaKeyPair(const QString& private_pem_path, const QString& public_pem_path) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    if (!key) {
        return false;
    }
    const bool ok = WritePem(private_pem_path, key, true) && WritePem(public_pem_path, key, false);
    EVP_PKEY_free(key);
    return ok;
}

}  // namespace vynoa::fake
