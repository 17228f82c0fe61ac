/*
 * Serializes a protobuf message holding a string, repeated floats and a map entry, parses the
 * bytes into a second message and compares the fields.
 */
#include <QtTest>

#include "smoke.pb.h"

class TestSmokeProtobuf : public QObject {
    Q_OBJECT
private slots:
    void roundTrip() {
        vynoa::smoke::Sample in;
        in.set_name("\xe5\x95\xa6");  // UTF-8 lyric
        in.add_values(0.5f);
        in.add_values(-1.0f);
        (*in.mutable_marks())["bar"] = 1920;
        std::string bytes;
        QVERIFY(in.SerializeToString(&bytes));

        vynoa::smoke::Sample out;
        QVERIFY(out.ParseFromString(bytes));
        QCOMPARE(out.name(), in.name());
        QCOMPARE(out.values_size(), 2);
        QCOMPARE(out.values(1), -1.0f);
        QCOMPARE(out.marks().at("bar"), 1920);

        vynoa::smoke::Sample garbage;
        // Each byte has its continuation bit set, so the first varint is still unfinished when the
        // input ends and parsing must fail.
        QVERIFY(!garbage.ParseFromString(std::string("\xff\xff\xff\xff", 4)));
    }
};

QTEST_APPLESS_MAIN(TestSmokeProtobuf)
#include "test_smoke_protobuf.moc"
