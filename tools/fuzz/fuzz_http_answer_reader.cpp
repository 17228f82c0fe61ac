// Feeds arbitrary bytes, as what a server sent, to the reader of a download's
// HTTP answer. The first byte picks the room per call (1 to 256 bytes, or no
// limit). Whatever the bytes, the reading ends without a fault, and:
//  - no call appends more body bytes than its room, and the reader never takes
//    more head (status line, headers, trailers) than its bound;
//  - the outcome (complete or failed), the status and the body are the same
//    whatever the room per call;
//  - a complete answer with a Content-Length brings exactly that many bytes.
//
// Seed corpus: a few answers, e.g.
//   mkdir -p build-fuzz/corpus/http_answer
//   printf 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello' > build-fuzz/corpus/http_answer/length
//   printf 'HTTP/1.1 401 No\r\nTransfer-Encoding: chunked\r\n\r\n3;a=b\r\nabc\r\n0\r\nT: 1\r\n\r\n' \
//     > build-fuzz/corpus/http_answer/chunked
//   printf 'HTTP/1.1 100 Go\r\n\r\nHTTP/1.0 407 P\r\n\r\nrest' > build-fuzz/corpus/http_answer/interim
//   build-fuzz/tools/fuzz/fuzz_http_answer_reader -max_total_time=180 build-fuzz/corpus/http_answer

#include "models/kavu/HttpAnswerReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

using Kavu::HttpAnswerReader;
using Progress = HttpAnswerReader::Progress;

struct Outcome {
    Progress end = Progress::Waiting;
    int status = 0;
    QByteArray body;
    qint64 length = -1;
};

Outcome ReadAll(const QByteArray& bytes, qint64 room) {
    QByteArray data = bytes;
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    HttpAnswerReader reader;
    Outcome outcome;
    int heads = 0;
    qint64 head_taken = 0;
    for (;;) {
        QByteArray body;
        const qint64 before = source.pos();
        const Progress progress = reader.read(&source, room, &body);
        if (body.size() > room) {
            abort();
        }
        // Before its head is complete, the reader keeps within the head's bound
        // (and a line's, for the one it could not finish).
        if (heads == 0) {
            head_taken += source.pos() - before - body.size();
            if (head_taken > HttpAnswerReader::kMaxHeadBytes + HttpAnswerReader::kMaxLineBytes) {
                abort();
            }
        }
        outcome.body += body;
        if (progress == Progress::Head) {
            heads += 1;
            outcome.status = reader.status();
            outcome.length = reader.bodyLength();
            continue;
        }
        if (progress != Progress::Waiting) {
            outcome.end = progress;
            break;
        }
        if (body.isEmpty()) {
            outcome.end = reader.finish();
            break;
        }
    }
    if (heads > 1 || (outcome.end == Progress::Done && heads != 1)) {
        abort();
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const qint64 room = data[0] == 0 ? std::numeric_limits<qint64>::max() : qint64(data[0]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const Outcome small = ReadAll(bytes, room);
    const Outcome whole = ReadAll(bytes, std::numeric_limits<qint64>::max());
    if (small.end != whole.end || small.status != whole.status || small.body != whole.body) {
        abort();
    }
    if (whole.end == Progress::Done && whole.length >= 0 && whole.body.size() != whole.length) {
        abort();
    }
    return 0;
}
