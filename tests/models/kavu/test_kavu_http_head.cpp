// The head check of a download's answer, on the lines libcurl hands over and
// the status and fields libcurl reads (stood in for here): heads it takes
// (interim answers dropped, repeated equal lengths, bare LF line ends,
// trailers counted), and what it refuses that libcurl lets through: folded
// and indented lines, bare CR and NUL, transfer codings other than chunked,
// lengths that differ, a protocol switch, heads past their bound. The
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

// Hands `bytes` over line by line (each with its LF), as libcurl does, and
// at the end of each head its status, Transfer-Encoding and Content-Length
// values, read as libcurl reads them.
Outcome Read(const QByteArray& bytes, HttpHead* head) {
    Outcome outcome;
    QList<QByteArray> codings;
    QList<QByteArray> lengths;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(start, next - start);
        start = next;
        switch (head->addLine(line)) {
        case HttpHead::Line::kRefused:
            outcome.refused = true;
            break;
        case HttpHead::Line::kStatus:
            outcome.status = line.split(' ').value(1).toInt();
            codings.clear();
            lengths.clear();
            break;
        case HttpHead::Line::kField: {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding") {
                codings << value;
            } else if (name == "content-length") {
                lengths << value;
            }
            break;
        }
        case HttpHead::Line::kEnd:
            outcome.refused = !head->endHead(outcome.status, codings, lengths) || outcome.refused;
            break;
        case HttpHead::Line::kTrailer:
            break;
        }
    }
    outcome.complete = head->isComplete();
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
            QCOMPARE(head.addLine("X-More: 1\r\n"), HttpHead::Line::kRefused);
            QVERIFY(!head.endHead(200, {}, {}));
        }
    }

    // An interim head is dropped at its end: the next line starts the final
    // head, whose reason is kept; lines after it are trailers.
    void interimHeadThenTheFinalOne() {
        HttpHead head;
        QCOMPARE(head.addLine("HTTP/1.1 100 Continue\r\n"), HttpHead::Line::kStatus);
        QCOMPARE(head.addLine("X-Interim: 1\r\n"), HttpHead::Line::kField);
        QCOMPARE(head.addLine("\r\n"), HttpHead::Line::kEnd);
        QVERIFY(head.endHead(100, {}, {}));
        QVERIFY(!head.isComplete());
        QCOMPARE(head.addLine("HTTP/1.1 200  Fine  \r\n"), HttpHead::Line::kStatus);
        QCOMPARE(head.reason(), QByteArray("Fine"));
        QCOMPARE(head.addLine("Content-Length: 7\r\n"), HttpHead::Line::kField);
        QCOMPARE(head.addLine("\r\n"), HttpHead::Line::kEnd);
        QVERIFY(head.endHead(200, {}, {"7"}));
        QVERIFY(head.isComplete());
        QCOMPARE(head.addLine(" folded-looking trailer\r\n"), HttpHead::Line::kTrailer);
    }
};

QTEST_MAIN(TestKavuHttpHead)
#include "test_kavu_http_head.moc"
