#pragma once
// A fresh 2048-bit RSA key pair for the open-API tests, made at run time (no
// key is kept in the repository): the private key for the program's signing
// setting, the public key for fake_rest_server --open-api-key.

#include <QString>

namespace vynoa::fake {

bool WriteTestRsaKeyPair(const QString& private_pem_path, const QString& public_pem_path);

}  // namespace vynoa::fake
