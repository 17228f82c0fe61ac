/*
 * Pads the input itself and lets libcrypto do the block cipher. Encrypt and Decrypt both end in
 * Run, which checks key, IV and mode, then makes one pass with a context of its own. ExpandKey
 * stands apart from that path: it computes the key schedule with the S-box built here, while
 * libcrypto expands the key for Run by itself.
 */
#include "models/crypto/QAESEncryption.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace vynoa {
namespace {

using SBox = std::array<quint8, 256>;

// Multiplies by x in GF(2^8); a bit shifted out at the top is reduced with 0x1b, so 0x80 gives
// 0x1b and 0x57 gives 0xae.
quint8 XTime(quint8 x) {
    return static_cast<quint8>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// The FIPS-197 S-box, computed once: multiplicative inverse in GF(2^8)
// followed by the affine transformation.
const SBox& ForwardSBox() {
    static const SBox box = [] {
        SBox table{};
        quint8 p = 1;
        quint8 q = 1;
        // Multiplying by 3 visits the 255 non-zero values once before p is 1 again. That last
        // round fills table[1]: q is 1, and 0x1f ^ 0x63 gives 0x7c.
        do {
            // p runs through the multiplicative group by powers of 3, q through
            // the inverses by powers of 3^-1 (0xf6).
            p = static_cast<quint8>(p ^ XTime(p));
            q ^= static_cast<quint8>(q << 1);
            q ^= static_cast<quint8>(q << 2);
            q ^= static_cast<quint8>(q << 4);
            if (q & 0x80) {
                q ^= 0x09;
            }
            const auto rotl = [](quint8 v, int s) { return static_cast<quint8>((v << s) | (v >> (8 - s))); };
            table[p] = static_cast<quint8>(q ^ rotl(q, 1) ^ rotl(q, 2) ^ rotl(q, 3) ^ rotl(q, 4) ^ 0x63);
        } while (p != 1);
        // Zero has no inverse and the loop never reaches it; the affine step alone gives 0x63.
        table[0] = 0x63;
        return table;
    }();
    return box;
}

// An unknown mode gives null, which Run turns into an empty result. The key length is 16, 24 or
// 32, as the constructor sets no other.
const EVP_CIPHER* Cipher(int key_len, int mode) {
    switch (mode) {
    case QAESEncryption::ECB:
        return key_len == 16 ? EVP_aes_128_ecb() : key_len == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case QAESEncryption::CBC:
        return key_len == 16 ? EVP_aes_128_cbc() : key_len == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case QAESEncryption::CFB:
        return key_len == 16 ? EVP_aes_128_cfb128() : key_len == 24 ? EVP_aes_192_cfb128() : EVP_aes_256_cfb128();
    case QAESEncryption::OFB:
        return key_len == 16 ? EVP_aes_128_ofb() : key_len == 24 ? EVP_aes_192_ofb() : EVP_aes_256_ofb();
    default:
        return nullptr;
    }
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

// Key words, key bytes and rounds follow from the size: 4, 16 and 10 for AES_128, 6, 24 and 12 for
// AES_192, 8, 32 and 14 for AES_256.
QAESEncryption::QAESEncryption(int key_size, int mode, int padding) : mode_(mode), padding_(padding) {
    key_size_ = (key_size == AES_192 || key_size == AES_256) ? key_size : AES_128;
    nk_ = key_size_ == AES_128 ? 4 : key_size_ == AES_192 ? 6 : 8;
    key_len_ = nk_ * 4;
    nr_ = nk_ + 6;
}

QByteArray QAESEncryption::PaddingFor(int size) const {
    // The bytes missing to a full block, 0 when none are: size 20 gives 12, size 32 gives 0. PKCS7
    // then adds a whole block of 16, since its last byte must always tell the count; the other two
    // add nothing.
    const int n = (kBlockLen - size % kBlockLen) % kBlockLen;
    switch (padding_) {
    case PKCS7: {
        const int count = n == 0 ? kBlockLen : n;
        return QByteArray(count, static_cast<char>(count));
    }
    case ISO:
        return n == 0 ? QByteArray() : QByteArray(1, '\x80') + QByteArray(n - 1, '\0');
    default:
        return QByteArray(n, '\0');
    }
}

QByteArray QAESEncryption::ExpandKey(const QByteArray& key) const {
    if (key.size() != key_len_) {
        return {};
    }
    const SBox& sbox = ForwardSBox();
    // One block of four words per round and one more: 44 words, or 176 bytes, for AES-128.
    const int words = kNb * (nr_ + 1);
    QByteArray schedule(words * 4, '\0');
    auto* w = reinterpret_cast<quint8*>(schedule.data());
    std::copy(key.cbegin(), key.cend(), w);
    quint8 rcon = 0x01;
    for (int i = nk_; i < words; ++i) {
        std::array<quint8, 4> temp = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
        if (i % nk_ == 0) {
            // At each multiple of the key length the previous word is rotated by one byte,
            // substituted, and mixed with the round constant, which doubles in the field for the
            // next time.
            temp = {static_cast<quint8>(sbox[temp[1]] ^ rcon), sbox[temp[2]], sbox[temp[3]], sbox[temp[0]]};
            rcon = XTime(rcon);
        } else if (nk_ > 6 && i % nk_ == 4) {
            // Only 8-word keys come here: they get an extra substitution halfway through each
            // group of eight.
            for (quint8& byte : temp) {
                byte = sbox[byte];
            }
        }
        for (int j = 0; j < 4; ++j) {
            w[4 * i + j] = static_cast<quint8>(w[4 * (i - nk_) + j] ^ temp[j]);
        }
    }
    return schedule;
}

QByteArray QAESEncryption::Encrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& iv) const {
    return Run(plain + PaddingFor(plain.size()), key, iv, true);
}

QByteArray QAESEncryption::Decrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv) const {
    // Holds for CFB and OFB too, because Encrypt pads in every mode.
    if (cipher.size() % kBlockLen != 0) {
        return {};
    }
    return Run(cipher, key, iv, false);
}

QByteArray QAESEncryption::Run(const QByteArray& input, const QByteArray& key, const QByteArray& iv,
                               bool encrypt) const {
    const EVP_CIPHER* cipher = Cipher(key_len_, mode_);
    if (!cipher || key.size() != key_len_ || (mode_ != ECB && iv.size() != kBlockLen)) {
        return {};
    }
    if (input.isEmpty()) {
        return {};
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv_bytes = mode_ == ECB ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key_bytes, iv_bytes, encrypt ? 1 : 0) != 1) {
        return {};
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);  // padding is ours, and stays in decrypted text
    // One block of spare room, as libcrypto asks of an output buffer; the surplus is cut off once
    // the written lengths are known.
    QByteArray output(input.size() + kBlockLen, '\0');
    int written = 0;
    int final_written = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &final_written) != 1) {
        return {};
    }
    output.truncate(written + final_written);
    return output;
}

}  // namespace vynoa
