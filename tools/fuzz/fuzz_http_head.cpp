// Feeds arbitrary bytes, cut into lines at each LF (the LF kept, as libcurl
// hands them over), to the head check of a download's answer. Whatever the
// bytes, the check ends without a fault, and:
//  - it takes no more than its bound of head bytes: a line that passes it is
//    refused, and so is every line after a refusal;
//  - a head it accepts has a status of 200 to 999; a Transfer-Encoding of
//    "chunked" alone and no Content-Length, or Content-Length values that
//    are all the same number, or neither; no header line with a bare CR, a
//    NUL, or a name starting with white space.
//
// Seed corpus: a few heads, e.g.
//   mkdir -p build-fuzz/corpus/http_head
//   printf 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n' > build-fuzz/corpus/http_head/length
//   printf 'HTTP/1.1 100 Go\r\n\r\nHTTP/1.1 401 No\r\nTransfer-Encoding: chunked\r\n\r\nT: 1\r\n' \
//     > build-fuzz/corpus/http_head/interim
//   printf 'HTTP/1.1 200 OK\r\nX: a\r\n b\r\nTransfer-Encoding: gzip\r\n\r\n' > build-fuzz/corpus/http_head/bad
//   build-fuzz/tools/fuzz/fuzz_http_head -max_total_time=180 build-fuzz/corpus/http_head

#include "models/kavu/HttpHead.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Kavu::HttpHead;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool CleanLine(const QByteArray& name, const QByteArray& value) {
    return !name.isEmpty() && name.front() != ' ' && name.front() != '\t' && !name.contains('\r') &&
           !name.contains('\0') && !value.contains('\r') && !value.contains('\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    HttpHead head;
    qint64 taken = 0;
    bool refused = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line(bytes.constData() + start, next - start);
        const bool accepted = head.addLine(line);
        Check(!(refused && accepted));  // refused once, refused for good
        taken += line.size();
        Check(!accepted || taken <= HttpHead::kMaxHeadBytes);
        refused = refused || !accepted;
        Check(refused == !head.errorText().isEmpty());
        start = next;
    }
    if (!head.isComplete()) {
        return 0;
    }
    Check(!refused && head.status() >= 200 && head.status() <= 999);
    for (const auto& [name, value] : head.headers()) {
        Check(CleanLine(name, value));
    }
    const QByteArray coding = head.headerValue("transfer-encoding");
    const QByteArray length = head.headerValue("content-length");
    Check(coding.isNull() || (coding.trimmed().toLower() == "chunked" && length.isNull()));
    if (!length.isNull()) {
        bool ok = false;
        const qint64 value = length.split(',').first().trimmed().toLongLong(&ok);
        Check(ok && value >= 0);
        for (const QByteArray& part : length.split(',')) {
            Check(part.trimmed().toLongLong() == value);
        }
    }
    return 0;
}
