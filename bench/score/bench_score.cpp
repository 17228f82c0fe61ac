// Score preparation of a 20 000-note song: quantify, split, fragment
// features. "per_note" is the time per note of one pass.
#include "ai/engine/score_util.h"
#include "ai/engine/split_util.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

namespace {

// Times score preparation over one shared song: quantifying alone, splitting and feature building
// on a score quantified beforehand, and the whole chain in one go. The song is built on the first
// call of TheSong, which each benchmark makes ahead of its timed loop, so no pass pays for it.
// main loads the phone map, the phone set and the pinyin dictionary before any benchmark runs, and
// returns 1 at the first that fails.
constexpr int kNotes = 20000;

struct Song {
    std::shared_ptr<vynoa::Work> work = std::make_shared<vynoa::Work>();
    std::shared_ptr<vynoa::SingPattern> pattern;

    Song() {
        const QString lyrics = QStringLiteral("我们一起唱歌吧天空很蓝你好啦");
        work->AddTempo(0, 120.0f);  // 960 ticks a second
        auto track = std::make_shared<vynoa::SingTrack>(QString(), QStringLiteral("singer"));
        work->AddTrack(track);
        // Notes of 0.25 s, 0.05 s apart; every 8th note a continuation, every
        // 16th followed by a 1.2 s rest and sung after a breath.
        QList<std::shared_ptr<vynoa::Note>> notes;
        // Each group of 16 notes takes 15 * 288 + 1392 = 5712 ticks, so the 1250 groups bring tick
        // from 960 to 7,140,960, about two hours of song.
        int tick = 960;
        for (int i = 0; i < kNotes; ++i) {
            auto note = std::make_shared<vynoa::Note>(tick, 240, 55 + i % 12);
            // The lyrics repeat every 14 characters; notes 7 and 15 of each 16 take the dash
            // instead, so the note before a rest is a continuation.
            note->SetLyric(i % 8 == 7 ? QStringLiteral("-") : lyrics.mid(i % lyrics.size(), 1));
            note->SetPronouncing(QString());
            note->SetStatus(vynoa::Note::kOk);
            if (i % 16 == 0) {
                note->SetUserSpLen(384);
                note->SetUserConsonantLen(48);
            }
            notes.append(note);
            tick += i % 16 == 15 ? 240 + 1152 : 288;
        }
        // 20,000 is a multiple of 16, so tick already lies past a final rest: the pattern ends
        // 1152 + 960 ticks after its last note.
        pattern = std::make_shared<vynoa::SingPattern>(0, tick + 960);
        for (const auto& note : notes) {
            pattern->AddNote(note);
        }
        work->SetDuration(tick + 960);
        track->AddPattern(pattern);
    }
};

Song& TheSong() {
    static Song song;
    return song;
}

void SetPerNote(benchmark::State& state) {
    // Inverting the rate gives seconds / (iterations * kNotes): a pass of 20 ms shows as 1 us.
    state.counters["per_note"] =
        benchmark::Counter(kNotes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Quantify(benchmark::State& state) {
    Song& song = TheSong();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vynoa::QuantifySingPattern(song.work, song.pattern));
    }
    SetPerNote(state);
}
BENCHMARK(BM_Quantify)->Unit(benchmark::kMillisecond);

void BM_SplitAndFeatures(benchmark::State& state) {
    Song& song = TheSong();
    const auto score = vynoa::QuantifySingPattern(song.work, song.pattern);
    size_t features = 0;
    for (auto _ : state) {
        const auto fragments = vynoa::SplitQuantifiedScore(score);
        features = vynoa::SplitToFragmentFeatures(score, fragments).size();
        benchmark::DoNotOptimize(features);
    }
    // The count from the last pass, reported as it is, not as a rate.
    state.counters["features"] = static_cast<double>(features);
    SetPerNote(state);
}
BENCHMARK(BM_SplitAndFeatures)->Unit(benchmark::kMillisecond);

void BM_WholePreparation(benchmark::State& state) {
    Song& song = TheSong();
    for (auto _ : state) {
        const auto score = vynoa::QuantifySingPattern(song.work, song.pattern);
        benchmark::DoNotOptimize(vynoa::SplitToFragmentFeatures(score, vynoa::SplitQuantifiedScore(score)));
    }
    SetPerNote(state);
}
BENCHMARK(BM_WholePreparation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before the runs, or writing log lines would be timed with the passes.
    FLAGS_minloglevel = google::GLOG_ERROR;  // the score logs at info level
    QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
    QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
    if (!vynoa::LoadPhoneMap(&map_file) || !vynoa::LoadPhoneSet(&set_file) || !vynoa::LoadPinyinDictionary()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
