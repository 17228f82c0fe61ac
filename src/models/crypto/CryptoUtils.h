#pragma once
// Encrypts the stored account tokens: AES-128-ECB with zero padding, Base64
// text. The key is the MD5 digest of the key text, the setting
// app_setting / app_setting_aes_key (default AES_KEY), read on every call.
// Reentrant: called on the UI thread and on the network provider's thread.

#include <QString>

namespace vynoa {
namespace CryptoUtils {

// Base64 ciphertext of the UTF-8 text; the empty text gives "".
QString EncryptString(const QString& text);
// The text back. An empty result means failure as well as an empty input
// (malformed Base64, not a whole number of blocks, text that is not UTF-8 or
// that is all padding): never use an empty result as a token.
QString DecryptString(const QString& text);

// The same with an explicit key text instead of the setting.
QString EncryptString(const QString& text, const QString& key_text);
QString DecryptString(const QString& text, const QString& key_text);

}  // namespace CryptoUtils
}  // namespace vynoa
