// The reader of a download's HTTP answer, on bytes in a buffer: the body
// framings, interim answers, trailers, answers cut short, malformed and
// oversized heads; a body taken a byte of room at a time is the same body,
// and a full buffer takes nothing more off the device.
#include <QBuffer>
#include <QTest>

#include "models/kavu/HttpAnswerReader.h"

using namespace Kavu;
using Progress = HttpAnswerReader::Progress;

namespace {

// A status of 0 with no heads means the reader never accepted a head, while the body keeps what
// was delivered before a failure.
struct Outcome {
    Progress end = Progress::Waiting;
    int status = 0;
    QByteArray body;
    int heads = 0;
};

// Reads `bytes` to their end with `room` bytes of room per call (the body
// taken out after each), then tells the reader the connection closed.
Outcome ReadAll(const QByteArray& bytes, qint64 room) {
    // QBuffer works on a non-const array it does not own, so this copy has to outlive the source.
    QByteArray data = bytes;
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    HttpAnswerReader reader;
    Outcome outcome;
    // The count only bounds the loop, so a reader that never settles cannot hang the test.
    for (int calls = 0; calls < 1000000; ++calls) {
        // A fresh array for each call, because read() appends and the size check below is about
        // this call alone.
        QByteArray body;
        const Progress progress = reader.read(&source, room, &body);
        if (body.size() > room) {
            outcome.end = Progress::Failed;
            return outcome;
        }
        outcome.body += body;
        // A head may come without body bytes, so the loop goes on here before the empty-body check
        // could end it.
        if (progress == Progress::Head) {
            outcome.heads += 1;
            outcome.status = reader.status();
            continue;
        }
        if (progress != Progress::Waiting) {
            outcome.end = progress;
            return outcome;
        }
        // The whole input is in the buffer from the start, so waiting without a body byte means it
        // is used up. Waiting with some only means the room was filled.
        if (body.isEmpty()) {
            break;
        }
    }
    // Only the close settles some answers: a body without a length becomes complete, one short of
    // its length fails.
    outcome.end = reader.finish();
    return outcome;
}

}  // namespace

class TestKavuAnswerReader : public QObject {
    Q_OBJECT

private slots:
    // A status of 0 stands for a head that is refused or never completed. Faults found later, in
    // the body, keep the status and the bytes already delivered.
    void answers_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << true << 200
                                << QByteArray("hello");
        QTest::newRow("length, more bytes after it")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello") << true << 200 << QByteArray("he");
        // Equal lengths in a list count as one; the row with 3, 4 is refused.
        QTest::newRow("repeated length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\n\r\nabc") << true
                                         << 200 << QByteArray("abc");
        // Sizes are 3 (its extension skipped) and 0002, leading zeros allowed, so 3 + 2 bytes give
        // "abcde".
        QTest::newRow("chunked, extensions, trailers")
            << QByteArray("HTTP/1.1 401 Unauthorized\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3;x=y\r\nabc\r\n0002\r\nde\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << true << 401 << QByteArray("abcde");
        QTest::newRow("until the close") << QByteArray("HTTP/1.0 407 Proxy\r\n\r\nall of it") << true << 407
                                         << QByteArray("all of it");
        // The 100 is passed over without being reported, so the one head seen is the 206.
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 206 Partial\r\nContent-Length: 1\r\n\r\nz") << true
            << 206 << QByteArray("z");
        // A 204 ends at its head, so the announced 9 bytes are not waited for.
        QTest::newRow("no body for 204") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n") << true
                                         << 204 << QByteArray();
        QTest::newRow("bare line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 1\n\nq") << true << 200
                                        << QByteArray("q");
        QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc") << false << 200
                                   << QByteArray("abc");
        QTest::newRow("chunk cut short") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab")
                                         << false << 200 << QByteArray("ab");
        QTest::newRow("head cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << false << 0 << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << false << 0 << QByteArray();
        QTest::newRow("bad status") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << false << 0 << QByteArray();
        // Unlike the 100 above, a 101 is not skipped as interim but fails the answer.
        QTest::newRow("protocol switch") << QByteArray("HTTP/1.1 101 Switching\r\n\r\n") << false << 0 << QByteArray();
        QTest::newRow("header without a name") << QByteArray("HTTP/1.1 200 OK\r\n: x\r\n\r\n") << false << 0
                                               << QByteArray();
        QTest::newRow("lengths that differ")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3, 4\r\n\r\nabcd") << false << 0 << QByteArray();
        QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false << 0
                                         << QByteArray();
        QTest::newRow("negative chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nabc") << false << 200
            << QByteArray();
        // After the single byte "a" a line end is due and "X" comes; "a" has been handed out by
        // then.
        QTest::newRow("chunk without its end")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\naX\r\n0\r\n\r\n") << false << 200
            << QByteArray("a");
        // With "X: " in front, the line is at least 3 bytes over the bound.
        const QByteArray long_line = "HTTP/1.1 200 OK\r\nX: " + QByteArray(HttpAnswerReader::kMaxLineBytes, 'a') +
                                     "\r\n\r\n";
        QTest::newRow("line past its bound") << long_line << false << 0 << QByteArray();
        QByteArray long_head = "HTTP/1.1 200 OK\r\n";
        // Each filler line adds 10 + 1000 + 2 = 1012 bytes, so the head is over its bound before
        // the blank line comes.
        while (long_head.size() <= HttpAnswerReader::kMaxHeadBytes) {
            long_head += "X-Filler: " + QByteArray(1000, 'b') + "\r\n";
        }
        QTest::newRow("head past its bound") << long_head + "\r\n" << false << 0 << QByteArray();
    }
    void answers() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Room of 1 splits the body at every byte, 3 cuts across chunk borders, and 2^40 never
        // limits. The cast comes before the shift because 40 is too far for an int.
        for (const qint64 room : {qint64(1), qint64(3), qint64(1) << 40}) {
            const Outcome outcome = ReadAll(bytes, room);
            QCOMPARE(outcome.end, complete ? Progress::Done : Progress::Failed);
            QCOMPARE(outcome.status, status);
            QCOMPARE(outcome.heads, status == 0 ? 0 : 1);
            QCOMPARE(outcome.body, body);
        }
    }

    // Without room the body stays on the device; room given, it comes.
    void noRoomTakesNothing() {
        QByteArray data = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x');
        QBuffer source(&data);
        source.open(QIODevice::ReadOnly);
        HttpAnswerReader reader;
        QByteArray body;
        // The head needs no room, and reading stops right behind it: all 100000 body bytes are
        // still on the device.
        QCOMPARE(reader.read(&source, 0, &body), Progress::Head);
        const qint64 left = source.bytesAvailable();
        QCOMPARE(left, qint64(100000));
        QCOMPARE(reader.read(&source, 0, &body), Progress::Waiting);
        QCOMPARE(source.bytesAvailable(), left);
        QCOMPARE(reader.read(&source, 4096, &body), Progress::Waiting);
        QCOMPARE(body.size(), 4096);
        QCOMPARE(reader.bodyRead(), qint64(4096));
        QCOMPARE(reader.bodyLength(), qint64(100000));
        // The body was not cleared, so the remaining 95904 bytes join the 4096 already there.
        QCOMPARE(reader.read(&source, 1 << 20, &body), Progress::Done);
        QCOMPARE(body.size(), 100000);
    }
};

QTEST_MAIN(TestKavuAnswerReader)
#include "test_kavu_answer_reader.moc"
