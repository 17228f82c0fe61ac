// The head check of a download's answer, on the lines libcurl hands over:
// heads it takes (interim answers dropped, repeated equal lengths, bare LF
// line ends, trailers counted), and what it refuses that libcurl lets
// through: folded and indented lines, bare CR and NUL, transfer codings
// other than chunked, lengths that differ, a head past its bound. The
// answers on the wire are in test_kavu_download.
#include <QTest>

#include "models/kavu/HttpHead.h"

using namespace Kavu;

namespace {

struct Outcome {
    bool refused = false;
    bool complete = false;
    int status = 0;
};

// Hands `bytes` over line by line (each with its LF), as libcurl does.
Outcome Read(const QByteArray& bytes, HttpHead* head) {
    Outcome outcome;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        outcome.refused = !head->addLine(QByteArrayView(bytes).sliced(start, next - start)) || outcome.refused;
        start = next;
    }
    outcome.complete = head->isComplete();
    outcome.status = head->status();
    return outcome;
}

}  // namespace

class TestKavuHttpHead : public QObject {
    Q_OBJECT

private slots:
    void heads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("status");
        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n") << true << 200;
        QTest::newRow("repeated length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\n\r\n") << true
                                         << 200;
        QTest::newRow("chunked, then trailers")
            << QByteArray("HTTP/1.1 401 Unauthorized\r\nTransfer-Encoding: chunked\r\n\r\nX-Trailer: 1\r\n\r\n")
            << true << 401;
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 206 Partial\r\nContent-Length: 1\r\n\r\n") << true
            << 206;
        QTest::newRow("bare line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 1\n\n") << true << 200;
        QTest::newRow("no reason") << QByteArray("HTTP/1.0 407\r\n\r\n") << true << 407;

        QTest::newRow("folded line") << QByteArray("HTTP/1.1 200 OK\r\nX-A: 1\r\n continued\r\n\r\n") << false << 200;
        QTest::newRow("white space before the first header")
            << QByteArray("HTTP/1.1 200 OK\r\n Content-Length: 5\r\n\r\n") << false << 200;
        QTest::newRow("tab before a header") << QByteArray("HTTP/1.1 200 OK\r\n\tX-A: 1\r\n\r\n") << false << 200;
        QTest::newRow("bare CR in a value") << QByteArray("HTTP/1.1 200 OK\r\nX-A: a\rb\r\n\r\n") << false << 200;
        QTest::newRow("NUL in a value") << QByteArrayLiteral("HTTP/1.1 200 OK\r\nX-A: a\0b\r\n\r\n") << false << 200;
        QTest::newRow("Transfer-Encoding: gzip")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n") << false << 200;
        QTest::newRow("Transfer-Encoding: chunked, gzip")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n") << false << 200;
        QTest::newRow("Transfer-Encoding: gzip, chunked")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n") << false << 200;
        QTest::newRow("two Transfer-Encoding fields")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n")
            << false << 200;
        QTest::newRow("length beside chunked")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n") << false
            << 200;
        QTest::newRow("lengths that differ")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n") << false << 200;
        QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false
                                         << 200;
        QTest::newRow("header without a name") << QByteArray("HTTP/1.1 200 OK\r\n: x\r\n\r\n") << false << 200;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << false << 0;
        QTest::newRow("bad status") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << false << 0;
        QTest::newRow("protocol switch") << QByteArray("HTTP/1.1 101 Switching\r\n\r\n") << false << 101;
        QByteArray long_head = "HTTP/1.1 200 OK\r\n";
        while (long_head.size() <= HttpHead::kMaxHeadBytes) {
            long_head += "X-Filler: " + QByteArray(1000, 'b') + "\r\n";
        }
        QTest::newRow("head past its bound") << long_head + "\r\n" << false << 200;
        QByteArray long_trailers = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        while (long_trailers.size() <= HttpHead::kMaxHeadBytes) {
            long_trailers += "X-Trailer: " + QByteArray(1000, 't') + "\r\n";
        }
        QTest::newRow("trailers past the bound") << long_trailers << false << 200;
    }
    void heads() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        QFETCH(int, status);
        HttpHead head;
        const Outcome outcome = Read(bytes, &head);
        QCOMPARE(outcome.refused, !taken);
        QCOMPARE(outcome.complete, taken);
        QCOMPARE(outcome.status, status);
        QCOMPARE(head.errorText().isEmpty(), taken);
        // Refused once, refused for good.
        if (!taken) {
            QVERIFY(!head.addLine("X-More: 1\r\n"));
        }
    }

    // The fields of the final head, as they came; those of an interim
    // answer are gone.
    void fieldsOfTheFinalHead() {
        HttpHead head;
        const Outcome outcome = Read("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
                                     "HTTP/1.1 200  Fine  \r\nContent-Length: 7\r\nX-A:  one \r\nx-a: two\r\n\r\n",
                                     &head);
        QVERIFY(outcome.complete);
        QCOMPARE(head.reason(), QByteArray("Fine"));
        QCOMPARE(head.headerValue("x-a"), QByteArray("one, two"));
        QCOMPARE(head.headerValue("CONTENT-LENGTH"), QByteArray("7"));
        QVERIFY(head.headerValue("x-interim").isNull());
        QCOMPARE(head.headers().size(), 3);
    }
};

QTEST_MAIN(TestKavuHttpHead)
#include "test_kavu_http_head.moc"
