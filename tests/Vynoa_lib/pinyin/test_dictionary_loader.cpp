// The dictionary loaded on its worker thread: whoever asks for it while the
// worker reads waits for the whole dictionary, never sees a part of it.
#include <QtTest>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "support/ThreadGate.h"
#include "util/pinyin/PdyChDictionary.h"
#include "util/pinyin/pinyin_util.h"

using Gate = vynoa::test::ThreadGate;

class TestDictionaryLoader : public QObject {
    Q_OBJECT

private slots:
    void lookupWaitsForTheWorker() {
        QCOMPARE(vynoa::PinyinDictionary(), nullptr);  // no load started yet

        Gate gate;
        vynoa::StartLoadingPinyinDictionary([&gate] { gate.Wait(); });
        QVERIFY(gate.WaitUntilReached(std::chrono::seconds(60)));

        // Asked on other threads while the worker holds the finished
        // dictionary back: they must wait, then read the published one.
        auto conversion = std::async(std::launch::async, [] {
            return vynoa::LyricToPinyinList(QStringLiteral("银行行业"));
        });
        auto dictionary = std::async(std::launch::async, [] { return vynoa::PinyinDictionary(); });
        QCOMPARE(conversion.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        QCOMPARE(dictionary.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

        gate.Open();
        QCOMPARE(conversion.get(), (std::vector<std::string>{"yin", "hang", "hang", "ye"}));
        const auto published = dictionary.get();
        QVERIFY(published != nullptr);
        QCOMPARE(vynoa::PinyinDictionary(), published);
        const vynoa::Pdy::CharEntry* entry = published->Entry(U'行');
        QVERIFY(entry && entry->default_reading && entry->word_groups);
    }

    // A second start while the first worker runs changes nothing; a later
    // one replaces the dictionary with a fresh, whole one.
    void startsAgain() {
        const auto first = vynoa::PinyinDictionary();
        QVERIFY(first != nullptr);
        Gate gate;
        vynoa::StartLoadingPinyinDictionary([&gate] { gate.Wait(); });
        QVERIFY(gate.WaitUntilReached(std::chrono::seconds(60)));
        bool second_ran = false;
        vynoa::StartLoadingPinyinDictionary([&second_ran] { second_ran = true; });
        gate.Open();
        const auto second = vynoa::PinyinDictionary();
        QVERIFY(second != nullptr && second != first);
        QVERIFY(!second_ran);
        QCOMPARE(vynoa::LyricToPinyinList(QStringLiteral("行业")), (std::vector<std::string>{"hang", "ye"}));
    }

    // The synchronous load waits for a running worker (whose store would
    // otherwise land after its own).
    void synchronousLoadAfterTheWorker() {
        Gate gate;
        vynoa::StartLoadingPinyinDictionary([&gate] { gate.Wait(); });
        QVERIFY(gate.WaitUntilReached(std::chrono::seconds(60)));
        auto load = std::async(std::launch::async, [] { return vynoa::LoadPinyinDictionary(); });
        QCOMPARE(load.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        gate.Open();
        QVERIFY(load.get());
        QCOMPARE(vynoa::LyricToPinyin(QStringLiteral("行")), std::string("xing"));
    }
};

QTEST_GUILESS_MAIN(TestDictionaryLoader)
#include "test_dictionary_loader.moc"
