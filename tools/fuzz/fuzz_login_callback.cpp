// Feeds arbitrary bytes to the browser login's callback parser, as a request
// read from the loopback listener. Whatever the bytes, the parse ends without
// a fault; an accepted request is a GET of "/?token=" whose query carries the
// expected state, with a token and a phone number that are non-empty and hold
// no control character; a refused one leaves both empty.
//
// Seed corpus: a few callbacks, e.g.
//   mkdir -p build-fuzz/corpus/login_callback
//   printf 'GET /?token=abc&phone=139&state=00112233445566778899aabbccddeeff HTTP/1.1\r\nHost: localhost\r\n\r\n' \
//     > build-fuzz/corpus/login_callback/one
//   build-fuzz/tools/fuzz/fuzz_login_callback -max_total_time=180 build-fuzz/corpus/login_callback

#include "view/login/LoginCallbackRequest.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kState = QStringLiteral("00112233445566778899aabbccddeeff");

bool Clean(const QString& value) {
    if (value.isEmpty()) {
        return false;
    }
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray request(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vynoa::LoginCallbackRequest callback;
    if (callback.Parse(request, kState)) {
        if (!request.startsWith("GET /?token=") || !request.contains("state=") || !Clean(callback.Token()) ||
            !Clean(callback.Phone()) || request.size() > vynoa::LoginCallbackRequest::kMaxRequestBytes) {
            std::abort();
        }
    } else if (!callback.Token().isEmpty() || !callback.Phone().isEmpty()) {
        std::abort();
    }
    // Without a state nothing is ever accepted.
    vynoa::LoginCallbackRequest without_state;
    if (without_state.Parse(request, QString())) {
        std::abort();
    }
    return 0;
}
