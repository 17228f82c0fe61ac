// AES against the FIPS-197 and SP 800-38A vectors, and the token helper.
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include "common/Constants.h"
#include "models/crypto/CryptoUtils.h"
#include "models/crypto/QAESEncryption.h"
#include "models/provider/ModelProvider.h"
#include "models/ModelsTestSupport.h"

using namespace vynoa;

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The two literals join into 128 hex digits, which is 64 bytes or four blocks. More than one block
// is needed, because a chaining mode shows its feedback only from the second block on.
const char kSp800Plain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kSp800Key128[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kSp800Iv[] = "000102030405060708090a0b0c0d0e0f";

}  // namespace

class TestAes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The provider has to be up before any test writes the key setting. Its settings are
        // placed in this fixture's temporary folder.
        ModelProvider::GetInstance()->Init({test::SettingsIn(dir_.path())});
    }

    void cleanupTestCase() { QVERIFY(test::ReleaseProviders(*ModelProvider::GetInstance())); }

    // One block for each key size, with keys of 16, 24 and 32 counting bytes. All three rows
    // encrypt the same plain text, so only the key size changes the result.
    void fips197Cipher_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("AES-128") << int(QAESEncryption::AES_128) << Hex("000102030405060708090a0b0c0d0e0f")
                                 << Hex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("AES-192") << int(QAESEncryption::AES_192)
                                 << Hex("000102030405060708090a0b0c0d0e0f1011121314151617")
                                 << Hex("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("AES-256") << int(QAESEncryption::AES_256)
                                 << Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
                                 << Hex("8ea2b7ca516745bfeafc49904b496089");
    }
    void fips197Cipher() {
        QFETCH(int, size);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, cipher);
        const QByteArray plain = Hex("00112233445566778899aabbccddeeff");
        // ECB on a single block is the bare cipher with no chaining. ZERO adds nothing to a plain
        // text of exactly 16 bytes, so both directions can be compared without handling a pad.
        const QAESEncryption aes(size, QAESEncryption::ECB, QAESEncryption::ZERO);
        QCOMPARE(aes.Encrypt(plain, key), cipher);
        QCOMPARE(aes.Decrypt(cipher, key), plain);
    }

    // The CFB and OFB results share their first 16 bytes, since both start by encrypting the same
    // IV and combining it with the plain text. They part from the second block on: CFB feeds back
    // cipher text, OFB feeds back its key stream.
    void sp800Modes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("ECB") << int(QAESEncryption::ECB)
                             << Hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                                    "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
        QTest::newRow("CBC") << int(QAESEncryption::CBC)
                             << Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
        QTest::newRow("CFB128") << int(QAESEncryption::CFB)
                                << Hex("3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
                                       "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
        QTest::newRow("OFB") << int(QAESEncryption::OFB)
                             << Hex("3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
                                    "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e");
    }
    void sp800Modes() {
        QFETCH(int, mode);
        QFETCH(QByteArray, cipher);
        // 64 bytes fill four blocks, so ZERO adds no pad and the cipher text has the length of the
        // plain text. The IV is passed for ECB as well, where it must not change the result.
        const QAESEncryption aes(QAESEncryption::AES_128, mode, QAESEncryption::ZERO);
        QCOMPARE(aes.Encrypt(Hex(kSp800Plain), Hex(kSp800Key128), Hex(kSp800Iv)), cipher);
        QCOMPARE(aes.Decrypt(cipher, Hex(kSp800Key128), Hex(kSp800Iv)), Hex(kSp800Plain));
    }

    // The length is 16 bytes for each round plus one more key of 16: 10 rounds give 176, 12 give
    // 208 and 14 give 240.
    void expandKey_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("last_word");
        QTest::newRow("128") << int(QAESEncryption::AES_128) << Hex(kSp800Key128) << 176 << Hex("b6630ca6");
        QTest::newRow("192") << int(QAESEncryption::AES_192)
                             << Hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b") << 208 << Hex("01002202");
        QTest::newRow("256") << int(QAESEncryption::AES_256)
                             << Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4") << 240
                             << Hex("706c631e");
    }
    void expandKey() {
        QFETCH(int, size);
        QFETCH(QByteArray, key);
        QFETCH(int, length);
        QFETCH(QByteArray, last_word);
        const QAESEncryption aes(size, QAESEncryption::ECB, QAESEncryption::ZERO);
        const QByteArray schedule = aes.ExpandKey(key);
        QCOMPARE(schedule.size(), length);
        // A key schedule begins with the key itself. Later words are derived from earlier ones, so
        // a mistake anywhere along the chain tends to show in the last word, which is why checking
        // the two ends is enough here.
        QCOMPARE(schedule.left(key.size()), key);
        QCOMPARE(schedule.right(4), last_word);
    }

    // ZERO and ISO add nothing to a full block here, while PKCS7 adds a whole block of 16 bytes,
    // each holding 16. Padding value 9 names no kind and behaves like ZERO: 3 bytes get 13 zero
    // bytes to reach 16.
    void paddingKinds_data() {
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("plain_size");
        QTest::addColumn<int>("cipher_size");
        QTest::addColumn<QByteArray>("pad");
        QTest::newRow("zero 5") << int(QAESEncryption::ZERO) << 5 << 16 << QByteArray(11, '\0');
        QTest::newRow("zero 16") << int(QAESEncryption::ZERO) << 16 << 16 << QByteArray();
        QTest::newRow("pkcs7 16") << int(QAESEncryption::PKCS7) << 16 << 32 << QByteArray(16, '\x10');
        QTest::newRow("pkcs7 13") << int(QAESEncryption::PKCS7) << 13 << 16 << QByteArray(3, '\x03');
        QTest::newRow("iso 16") << int(QAESEncryption::ISO) << 16 << 16 << QByteArray();
        QTest::newRow("iso 14") << int(QAESEncryption::ISO) << 14 << 16 << QByteArray("\x80\x00", 2);
        QTest::newRow("unknown is zero") << 9 << 3 << 16 << QByteArray(13, '\0');
    }
    void paddingKinds() {
        QFETCH(int, padding);
        QFETCH(int, plain_size);
        QFETCH(int, cipher_size);
        QFETCH(QByteArray, pad);
        const QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::CBC, padding);
        QCOMPARE(aes.PaddingFor(plain_size), pad);
        const QByteArray plain(plain_size, 'x');
        const QByteArray cipher = aes.Encrypt(plain, Hex(kSp800Key128), Hex(kSp800Iv));
        // The cipher size is the plain size plus the pad, so 13 + 3 gives 16 for PKCS7 and 16 + 16
        // gives 32.
        QCOMPARE(cipher.size(), cipher_size);
        QCOMPARE(aes.Decrypt(cipher, Hex(kSp800Key128), Hex(kSp800Iv)), plain + pad);  // padding stays
    }

    // Each row breaks one input and keeps the others usable. CBC, CFB and OFB are given an IV that
    // is not 16 bytes long. The ECB rows may leave the IV empty, so there the key or the cipher
    // text is what gets refused.
    void unusableInputsGiveEmpty_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("cipher");
        const QByteArray block(16, 'c');
        QTest::newRow("CBC iv 15") << int(QAESEncryption::CBC) << Hex(kSp800Key128) << QByteArray(15, 'i') << block;
        QTest::newRow("CFB no iv") << int(QAESEncryption::CFB) << Hex(kSp800Key128) << QByteArray() << block;
        QTest::newRow("OFB iv 17") << int(QAESEncryption::OFB) << Hex(kSp800Key128) << QByteArray(17, 'i') << block;
        QTest::newRow("mode 4") << 4 << Hex(kSp800Key128) << QByteArray() << block;
        QTest::newRow("short key") << int(QAESEncryption::ECB) << QByteArray(15, 'k') << QByteArray() << block;
        // 32 bytes would be a proper AES-256 key, but the object is set up for AES-128, so a key
        // of any length other than 16 is refused rather than cut.
        QTest::newRow("long key") << int(QAESEncryption::ECB) << QByteArray(32, 'k') << QByteArray() << block;
        QTest::newRow("partial block") << int(QAESEncryption::ECB) << Hex(kSp800Key128) << QByteArray()
                                       << QByteArray(17, 'c');
    }
    void unusableInputsGiveEmpty() {
        QFETCH(int, mode);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, cipher);
        const QAESEncryption aes(QAESEncryption::AES_128, mode, QAESEncryption::ZERO);
        QVERIFY(aes.Decrypt(cipher, key, iv).isEmpty());
        // The partial block is a bad input for decryption only. As plain text its 17 bytes would
        // be padded to 32 and encrypted, so that row skips the second check.
        if (cipher.size() % 16 == 0) {
            QVERIFY(aes.Encrypt(cipher, key, iv).isEmpty());
        }
    }

    // The UTF-8 text is padded to whole blocks and then written as Base64: 16 bytes become 24
    // characters ending in two equals signs, 17 bytes become 32 and then 44 characters ending in
    // one. The seven Chinese characters take 21 bytes and so give 44 as well. An empty text stays
    // empty.
    void tokenTextLengths_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("tail");
        QTest::newRow("16 bytes") << QStringLiteral("0123456789abcdef") << 24 << QStringLiteral("==");
        QTest::newRow("17 bytes") << QStringLiteral("0123456789abcdefg") << 44 << QStringLiteral("=");
        QTest::newRow("5 bytes") << QStringLiteral("token") << 24 << QStringLiteral("==");
        QTest::newRow("chinese") << QStringLiteral("歌声合成的令牌") << 44 << QStringLiteral("=");
        QTest::newRow("empty") << QString() << 0 << QString();
    }
    void tokenTextLengths() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, tail);
        const QString cipher = CryptoUtils::EncryptString(text);
        QCOMPARE(cipher.size(), length);
        QVERIFY(cipher.endsWith(tail));
        QCOMPARE(CryptoUtils::DecryptString(cipher), text);
        // No key setting has been written at this point, so the call without a key has to match
        // the one given AES_KEY.
        QCOMPARE(cipher, CryptoUtils::EncryptString(text, AES_KEY));
    }

    void malformedTokensDecryptToEmpty_data() {
        QTest::addColumn<QString>("cipher");
        // These 18 bytes are padded to 32, which gives 44 characters. Cutting off 8 leaves 36,
        // which decode to 27 bytes and so to no whole number of blocks.
        const QString good = CryptoUtils::EncryptString(QStringLiteral("access-token-value"));
        QTest::newRow("not base64") << QStringLiteral("!!not*base64!!");
        QTest::newRow("bad base64 padding") << QStringLiteral("QUJD=");
        QTest::newRow("non latin-1") << QStringLiteral("令牌令牌");
        QTest::newRow("15 bytes") << QString::fromLatin1(QByteArray(15, 'x').toBase64());
        QTest::newRow("truncated") << good.left(good.size() - 8);
        // The text fills one block with zeros, and on decryption all of them count as padding, so
        // nothing remains.
        QTest::newRow("zero block") << CryptoUtils::EncryptString(QString(16, QChar(0)));
        // The cipher text itself is well formed, and only the key differs from the one
        // DecryptString() will use. The answer must be empty, not garbled text.
        QTest::newRow("wrong key") << CryptoUtils::EncryptString(QStringLiteral("access-token-value"),
                                                                 QStringLiteral("00000000000000000000000000000000"));
    }
    void malformedTokensDecryptToEmpty() {
        QFETCH(QString, cipher);
        QVERIFY(CryptoUtils::DecryptString(cipher).isEmpty());
    }

    void keyComesFromTheSetting() {
        const QString text = QStringLiteral("refresh-token");
        const QString with_default = CryptoUtils::EncryptString(text);
        const QString other_key = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        // The setting is changed while the provider is running, and the next call must already use
        // it, so the key cannot be kept from an earlier call.
        ModelProvider::GetInstance()->SetValue("app_setting", SETTING_AES_KEY.toUtf8().constData(), other_key);

        const QString with_setting = CryptoUtils::EncryptString(text);
        QVERIFY(with_setting != with_default);
        QCOMPARE(with_setting, CryptoUtils::EncryptString(text, other_key));
        QCOMPARE(CryptoUtils::DecryptString(with_setting), text);
        QVERIFY(CryptoUtils::DecryptString(with_default) != text);

        // Clearing the setting brings the default key back. It also leaves the shared provider as
        // the other tests expect it.
        ModelProvider::GetInstance()->SetValue("app_setting", SETTING_AES_KEY.toUtf8().constData(), QString());
        QCOMPARE(CryptoUtils::DecryptString(with_default), text);
    }

    // Eight threads make 500 round trips each, 4000 in all. The text names its thread and index,
    // so working state shared between calls would show up as a text that differs from the one put
    // in. Failures are counted in an atomic and compared on the test's thread after the run.
    void threadsEncryptAtOnce() {
        constexpr int kThreads = 8;
        std::atomic<int> failures{0};
        QVERIFY(test::RunConcurrently(kThreads, [&failures](int t) {
            for (int i = 0; i < 500; ++i) {
                const QString text = QStringLiteral("token-%1-%2-歌").arg(t).arg(i);
                if (CryptoUtils::DecryptString(CryptoUtils::EncryptString(text, AES_KEY), AES_KEY) != text) {
                    ++failures;
                }
            }
        }));
        QCOMPARE(failures.load(), 0);
    }

private:
    // The folder outlives cleanupTestCase(), since it goes away with the test object, so the
    // providers are released before their settings folder is removed.
    QTemporaryDir dir_;
};

QTEST_MAIN(TestAes)
#include "test_aes.moc"
