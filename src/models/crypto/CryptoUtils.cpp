/*
 * Turns text into Base64 ciphertext and back, with a key derived from a key text by MD5, whose
 * 16-byte digest is just the length AES-128 takes. The overloads without a key text fetch the
 * setting and call the others. Decryption checks each stage and gives an empty string when one
 * fails.
 */
#include "models/crypto/CryptoUtils.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include "models/crypto/QAESEncryption.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {
namespace CryptoUtils {
namespace {

// AES-128, ECB, zero padding. Holds only its configuration, so the threads
// that encrypt at the same time may share it.
const QAESEncryption& AesEncryptor() {
    static const QAESEncryption encryptor(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::ZERO);
    return encryptor;
}

QByteArray KeyFor(const QString& key_text) {
    return QCryptographicHash::hash(key_text.toUtf8(), QCryptographicHash::Md5);
}

}  // namespace

QString EncryptString(const QString& text) {
    return EncryptString(text, ModelProvider::GetInstance()->GetAesKeyText());
}

QString DecryptString(const QString& text) {
    return DecryptString(text, ModelProvider::GetInstance()->GetAesKeyText());
}

QString EncryptString(const QString& text, const QString& key_text) {
    const QByteArray cipher = AesEncryptor().Encrypt(text.toUtf8(), KeyFor(key_text));
    return QString::fromLatin1(cipher.toBase64());
}

QString DecryptString(const QString& text, const QString& key_text) {
    if (text.isEmpty()) {
        return {};
    }
    // Checked before toLatin1, which would replace characters it cannot represent instead of
    // reporting them.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) {
            return {};
        }
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return {};
    }
    QByteArray plain = AesEncryptor().Decrypt(decoded.decoded, KeyFor(key_text));
    if (plain.isEmpty()) {
        return {};
    }
    // The cipher leaves the zero padding in place, so trailing NULs are cut here; "abc" comes back
    // as 3 bytes and 13 NULs. NULs that ended the text itself go with them.
    qsizetype end = plain.size();
    while (end > 0 && plain.at(end - 1) == '\0') {
        --end;
    }
    if (plain.size() - end >= 16) {
        return {};  // zero padding is at most 15 bytes
    }
    plain.truncate(end);
    // Stateless, so a sequence cut off at the end counts as an error instead of being held for
    // more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(plain);
    if (utf8.hasError()) {
        return {};
    }
    return result;
}

}  // namespace CryptoUtils
}  // namespace vynoa
