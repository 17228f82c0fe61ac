/*
 * Reads an RSA key from PEM text into key_ and checks form signatures against it with OpenSSL.
 * Load must succeed before Verify can accept a form; with no key, Verify returns false. Verify
 * rebuilds the signed text through SignContent, so both sides must join the fields byte for byte
 * alike.
 */
#include "server/OpenApiVerifier.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace vynoa::fake {

OpenApiVerifier::~OpenApiVerifier() {
    EVP_PKEY_free(key_);
}

bool OpenApiVerifier::Load(const QString& pem_file) {
    QFile file(pem_file);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray pem = file.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    // The first attempt consumes the memory BIO, so the private-key attempt needs a new one over
    // the same bytes.
    if (!key) {
        BIO_free(bio);
        bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    }
    BIO_free(bio);
    if (!key) {
        return false;
    }
    // The old key goes only once a new one has parsed, so a failed Load leaves the earlier key in
    // use.
    EVP_PKEY_free(key_);
    key_ = key;
    return true;
}

QByteArray OpenApiVerifier::SignContent(const QMap<QString, QString>& form) {
    QByteArray content;
    for (auto it = form.cbegin(); it != form.cend(); ++it) {
        if (it.key() == QLatin1String("sign")) {
            continue;
        }
        if (!content.isEmpty()) {
            content += '&';
        }
        content += it.key().toUtf8() + '=' + it.value().toUtf8();
    }
    return content;
}

bool OpenApiVerifier::Verify(const QMap<QString, QString>& form) const {
    if (!key_) {
        return false;
    }
    const QByteArray signature = QByteArray::fromBase64(form.value(QStringLiteral("sign")).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A missing sign and malformed Base64 both decode to an empty array and end here.
    if (signature.isEmpty()) {
        return false;
    }
    const QByteArray content = SignContent(form);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // OpenSSL can return negative values for errors, hence the comparison with exactly 1.
    bool ok = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key_) == 1 &&
              EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()),
                               static_cast<size_t>(signature.size()),
                               reinterpret_cast<const unsigned char*>(content.constData()),
                               static_cast<size_t>(content.size())) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

}  // namespace vynoa::fake
