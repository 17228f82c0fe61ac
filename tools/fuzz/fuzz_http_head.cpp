// Feeds arbitrary bytes, cut into lines at each LF (the LF kept, as libcurl
// hands them over), to the head check of a download's answer; at the end of
// each head it gives the status (the three digits after the status line's
// first space) and the Transfer-Encoding and Content-Length values, read as
// libcurl reads fields (name before the colon, value trimmed). Whatever the
// bytes, the check ends without a fault, and:
//  - it takes no more than its bound of head bytes: a line that passes it is
//    refused, and so is every line (and head end) after a refusal;
//  - a head it takes as final has a status of 200 or more but not 101, a
//    Transfer-Encoding of "chunked" alone and no Content-Length, or
//    Content-Length values that are all the same number, or neither; none of
//    its field lines has a bare CR, a NUL, or white space before its name.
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
#include <QByteArrayView>
#include <QList>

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

// What a field line's text may not hold once taken.
bool CleanField(QByteArrayView text) {
    return !text.isEmpty() && text.front() != ' ' && text.front() != '\t' && !text.contains('\r') &&
           !text.contains('\0') && text.indexOf(':') > 0;
}

QByteArrayView Text(QByteArrayView line) {
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    HttpHead head;
    qint64 taken = 0;
    bool refused = false;
    int status = 0;
    QList<QByteArray> codings;
    QList<QByteArray> lengths;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line(bytes.constData() + start, next - start);
        start = next;
        const HttpHead::Line kind = head.addLine(line);
        const bool accepted = kind != HttpHead::Line::kRefused;
        Check(!(refused && accepted));  // refused once, refused for good
        taken += line.size();
        Check(!accepted || taken <= HttpHead::kMaxHeadBytes);
        refused = refused || !accepted;
        Check(refused == !head.errorText().isEmpty());
        const QByteArrayView text = Text(line);
        switch (kind) {
        case HttpHead::Line::kStatus: {
            const qsizetype space = text.indexOf(' ');
            status = space < 0 ? 0 : text.sliced(space + 1).first(qMin<qsizetype>(3, text.size() - space - 1)).toInt();
            codings.clear();
            lengths.clear();
            break;
        }
        case HttpHead::Line::kField: {
            Check(CleanField(text));
            const qsizetype colon = text.indexOf(':');
            const QByteArray name = text.first(colon).trimmed().toByteArray().toLower();
            const QByteArray value = text.sliced(colon + 1).trimmed().toByteArray();
            if (name == "transfer-encoding") {
                codings << value;
            } else if (name == "content-length") {
                lengths << value;
            }
            break;
        }
        case HttpHead::Line::kEnd: {
            const bool ended = head.endHead(status, codings, lengths);
            Check(!(refused && ended));
            refused = refused || !ended;
            if (ended && status >= 200) {
                Check(head.isComplete() && status != 101);
                Check(codings.isEmpty() || (codings.size() == 1 && codings.first().toLower() == "chunked" &&
                                            lengths.isEmpty()));
                const QList<QByteArray> values = lengths.join(',').split(',');
                bool ok = false;
                const qint64 first = values.first().trimmed().toLongLong(&ok);
                Check(lengths.isEmpty() || (ok && first >= 0));
                for (const QByteArray& value : values) {
                    Check(lengths.isEmpty() || value.trimmed().toLongLong() == first);
                }
            }
            break;
        }
        case HttpHead::Line::kRefused:
        case HttpHead::Line::kTrailer:
            break;
        }
    }
    return 0;
}
