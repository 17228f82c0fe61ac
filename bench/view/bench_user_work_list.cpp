// The recent works list with 1,000 works.
//   SearchWorks: one keystroke (the filter, then the event-loop turn that lays
//   out and paints the shown rows), typing and erasing a search text in turn.
//   Goal: within one 60 Hz frame, 16 ms.
//   Loading: 1,000 works delivered, sorted newest first and shown (the rows in
//   view get their widgets), against a plain QListWidget filled with 1,000
//   text items and shown. Goal: at most 10 times the plain list.
//
//     build/bench/view/bench_user_work_list 2>/dev/null   (the offscreen platform warns at every show)
#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "WidgetBenchMain.h"
#include "models/provider/ModelProvider.h"
#include "models/records/UserWorkInfo.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"
#include "models/works/UserWorkCenter.h"
#include "view/home/UserWorkWidget.h"

using namespace vynoa;

namespace {

constexpr int kWorks = 1000;

QList<std::shared_ptr<UserWorkInfo>> MakeWorks() {
    static const QStringList kSingers = {QStringLiteral("晴"), QStringLiteral("云"), QStringLiteral("雨")};
    const QDateTime base = QDateTime::currentDateTime();
    QList<std::shared_ptr<UserWorkInfo>> works;
    works.reserve(kWorks);
    for (int i = 0; i < kWorks; ++i) {
        auto work = std::make_shared<UserWorkInfo>();
        work->SetId(i + 1);
        const QString name = QStringLiteral("song %1").arg(i, 4, 10, QLatin1Char('0'));
        work->SetPath(QStringLiteral("/home/user/Documents/%1/%1.vynp3").arg(name));
        work->SetDuration(30 + i % 300);
        // Shuffled times, so the sort has work to do.
        work->SetModifyTime(base.addSecs(-((i * 7919) % 100000)));
        work->SetSingers(kSingers.mid(0, 1 + i % 3));
        works << work;
    }
    return works;
}

// A works centre of its own, never asked for anything: the list is loaded
// by handing it the records directly.
struct Centre {
    ModelProvider hub;
    SingerListCache cache;
    SingerCenter singers{&hub, &cache};
    UserWorkCenter centre{&hub, &singers};
};

std::unique_ptr<UserWorkWidget> MakeList(Centre& centre, const QList<std::shared_ptr<UserWorkInfo>>& works) {
    auto list = std::make_unique<UserWorkWidget>(nullptr, &centre.centre);
    list->InitView();
    list->ShowUserWorks(works);
    list->SortUserWorks();
    list->show();
    QCoreApplication::processEvents();
    return list;
}

}  // namespace

static void BM_SearchWorks(benchmark::State& state) {
    Centre centre;
    const auto list = MakeList(centre, MakeWorks());
    // "song 0123" typed a key at a time, then erased the same way.
    const QString typed = QStringLiteral("song 0123");
    QStringList steps;
    for (int n = 1; n <= typed.size(); ++n) {
        steps << typed.left(n);
    }
    for (int n = typed.size() - 1; n >= 0; --n) {
        steps << typed.left(n);
    }
    qsizetype step = 0;
    for (auto _ : state) {
        list->SearchWorks(steps[step]);
        QCoreApplication::processEvents();
        step = (step + 1) % steps.size();
    }
    benchmark::DoNotOptimize(list->ListWidget()->isVisible());
}
BENCHMARK(BM_SearchWorks)->Unit(benchmark::kMillisecond);

static void BM_LoadRecentWorks(benchmark::State& state) {
    Centre centre;
    const auto works = MakeWorks();
    for (auto _ : state) {
        auto list = MakeList(centre, works);
        benchmark::DoNotOptimize(list->ListWidget()->count());
        list.reset();
    }
}
BENCHMARK(BM_LoadRecentWorks)->Unit(benchmark::kMillisecond);

static void BM_LoadPlainList(benchmark::State& state) {
    QStringList texts;
    for (const auto& work : MakeWorks()) {
        texts << work->GetPath();
    }
    for (auto _ : state) {
        auto list = std::make_unique<QListWidget>();
        list->setFixedSize(550, 185);
        for (const QString& text : std::as_const(texts)) {
            list->addItem(text);
        }
        list->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(list->count());
        list.reset();
    }
}
BENCHMARK(BM_LoadPlainList)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        const double search = reporter.Seconds("BM_SearchWorks");
        if (search >= 0.0) {
            std::printf("search keystroke over %d rows: %.2f ms (goal <= 16 ms)\n", kWorks, search * 1e3);
        }
        reporter.PrintRatio("1,000 works loaded / plain QListWidget filled (goal <= 10)", "BM_LoadRecentWorks",
                            "BM_LoadPlainList");
    });
}
