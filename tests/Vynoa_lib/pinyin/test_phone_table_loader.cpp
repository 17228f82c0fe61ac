// The phone tables loaded on their worker thread: whoever reads them while
// the worker parses waits for both whole tables, never sees a part of them.
#include <QBuffer>
#include <QtTest>

#include <chrono>
#include <future>
#include <utility>

#include "support/ThreadGate.h"
#include "util/pinyin/phone_map.h"
#include "util/pinyin/pinyin_util.h"

using vynoa::PhoneIds;
using vynoa::PhoneNames;
using vynoa::test::ThreadGate;

class TestPhoneTableLoader : public QObject {
    Q_OBJECT

private slots:
    void readersWaitForTheWorker() {
        QVERIFY(vynoa::PhoneSet().empty());  // no load started yet: nothing to wait for
        QVERIFY(vynoa::PhoneMap().empty());

        ThreadGate gate;
        vynoa::StartLoadingPhoneTables([&gate] { gate.Wait(); });
        QVERIFY(gate.WaitUntilReached(std::chrono::seconds(60)));
        // A second start while the worker runs changes nothing.
        bool second_ran = false;
        vynoa::StartLoadingPhoneTables([&second_ran] { second_ran = true; });

        // Asked on other threads while the worker holds both parsed tables
        // back: they must wait, then read the whole tables.
        auto ids = std::async(std::launch::async, [] { return vynoa::PinyinToPhoneIds(QStringLiteral("la")); });
        auto sizes = std::async(std::launch::async,
                                [] { return std::make_pair(vynoa::PhoneSet().size(), vynoa::PhoneMap().size()); });
        QCOMPARE(ids.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        QCOMPARE(sizes.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

        gate.Open();
        QCOMPARE(ids.get(), (PhoneIds{73, 17, 17}));
        QCOMPARE(sizes.get(), std::make_pair(std::size_t(150), std::size_t(569)));
        QCOMPARE(vynoa::PinyinToPhoneNames("zhuang"), (PhoneNames{"zhu", "aa_h", "ng_h"}));
        QVERIFY(!second_ran);
    }

    // A synchronous load waits for a running worker (whose merge would
    // otherwise race with its own), and the tables' first entries win.
    void synchronousLoadAfterTheWorker() {
        ThreadGate gate;
        vynoa::StartLoadingPhoneTables([&gate] { gate.Wait(); });
        QVERIFY(gate.WaitUntilReached(std::chrono::seconds(60)));
        QByteArray bytes(
            "<phoneSet><structure/>"
            "<phone name=\"l\" id=\"999\"/><phone name=\"extra_phone\" id=\"151\"/></phoneSet>");
        auto load = std::async(std::launch::async, [&bytes] {
            QBuffer buffer(&bytes);
            return vynoa::LoadPhoneSet(&buffer);
        });
        QCOMPARE(load.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        gate.Open();
        QVERIFY(load.get());
        QCOMPARE(vynoa::PhoneSet().size(), std::size_t(151));
        QCOMPARE(vynoa::PhoneSet().at("l"), 73);
        QCOMPARE(vynoa::PhoneSet().at("extra_phone"), 151);
    }
};

QTEST_GUILESS_MAIN(TestPhoneTableLoader)
#include "test_phone_table_loader.moc"
