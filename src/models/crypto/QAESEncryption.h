#pragma once
// AES (FIPS-197) with three key sizes, four modes of operation and three
// paddings, fixed at construction. OpenSSL's libcrypto runs the block cipher,
// with a fresh cipher context per call: one object may be used from several
// threads at once (it holds only its configuration).
//
// Every operation returns an empty array on failure: a key whose length is
// not that of the configured size, an IV that is not 16 bytes in a chaining
// mode, an unknown mode, or (Decrypt) a ciphertext that is not a whole number
// of blocks. Decrypt leaves the padding in its result.

#include <QByteArray>
#include <QObject>

namespace vynoa {

class QAESEncryption : public QObject {
    Q_OBJECT
public:
    enum Aes { AES_128 = 0, AES_192 = 1, AES_256 = 2 };  // other values: AES_128
    enum Mode { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };     // CFB with 128-bit feedback
    enum Padding { ZERO = 0, PKCS7 = 1, ISO = 2 };       // ISO: 0x80 then zeros; others: ZERO

    QAESEncryption(int key_size, int mode, int padding);

    // Pads `plain` (in every mode, the stream modes too) and encrypts it.
    QByteArray Encrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& iv = {}) const;
    QByteArray Decrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv = {}) const;

    // FIPS-197 KeyExpansion: (rounds + 1) * 16 bytes; empty for a key of the
    // wrong length.
    QByteArray ExpandKey(const QByteArray& key) const;
    // What Encrypt appends to a plaintext of `size` bytes.
    QByteArray PaddingFor(int size) const;

    int GetKeyLength() const { return key_len_; }

private:
    QByteArray Run(const QByteArray& input, const QByteArray& key, const QByteArray& iv, bool encrypt) const;

    static constexpr int kNb = 4;
    static constexpr int kBlockLen = 16;
    int key_size_;
    int mode_;
    int nk_;
    int key_len_;
    int nr_;
    int padding_;
};

}  // namespace vynoa
