// Start-up cost of the lyric tables and the cost of converting a lyric line.
// Goal: loading the real dictionary stays well under 50 ms.
#include <benchmark/benchmark.h>

#include <QFile>

#include "util/pinyin/pinyin_util.h"

namespace {

void BM_LoadPinyinDictionary(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vynoa::LoadPinyinDictionary());
    }
}
BENCHMARK(BM_LoadPinyinDictionary)->Unit(benchmark::kMillisecond);

// Parsing both phone tables (the maps keep their first entries, so every
// iteration after the first parses without inserting).
void BM_LoadPhoneTables(benchmark::State& state) {
    for (auto _ : state) {
        QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
        QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
        benchmark::DoNotOptimize(vynoa::LoadPhoneMap(&map_file));
        benchmark::DoNotOptimize(vynoa::LoadPhoneSet(&set_file));
    }
}
BENCHMARK(BM_LoadPhoneTables)->Unit(benchmark::kMillisecond);

// A lyric line full of words that start with 不 and 一, whose word lists
// are the longest of the dictionary.
void BM_LyricToPinyinList(benchmark::State& state) {
    vynoa::LoadPinyinDictionary();
    const QString line = QStringLiteral("我们一起唱歌不是不要一下子就不见了银行行业长大还是重新开始");
    for (auto _ : state) {
        benchmark::DoNotOptimize(vynoa::LyricToPinyinList(line));
    }
    state.SetItemsProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_LyricToPinyinList)->Unit(benchmark::kMicrosecond);

void BM_LyricToPhoneIds(benchmark::State& state) {
    QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
    QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
    vynoa::LoadPhoneMap(&map_file);
    vynoa::LoadPhoneSet(&set_file);
    vynoa::LoadPinyinDictionary();
    const QString lyric = QStringLiteral("行");
    for (auto _ : state) {
        benchmark::DoNotOptimize(vynoa::LyricToPhoneIds(lyric));
    }
}
BENCHMARK(BM_LyricToPhoneIds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
