// The singer list dock with 1,000 singers.
//   SingerSearchKeystroke: one search keystroke (the search box's report and
//   RefreshSingerFilter; the line edit's own editing untimed) with a text that
//   keeps half of the rows, alternating with a text that keeps the other half,
//   so every keystroke hides 500 rows and shows 500.
//   PlainHideShow (anchor): the same 1,000 list items hidden and shown by a
//   plain loop from answers computed beforehand.
//   Goal: the keystroke at most 1.5x the anchor.
//
//     build/bench/view/bench_singer_list 2>/dev/null
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "WidgetBenchMain.h"
#include "models/singer/SingerCenter.h"
#include "view/singer/SingerListWidget.h"
#include "view/singer/SingerSearchWidget.h"

using namespace vynoa;

namespace {

constexpr int kSingers = 1000;

// Even singers are "晴 n", odd ones "雨 n": "晴" keeps one half, "雨" the other.
void LoadCatalogue() {
    static bool loaded = false;
    if (loaded) {
        return;
    }
    loaded = true;
    QJsonArray singers;
    for (int i = 0; i < kSingers; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(i % 2 == 0 ? QStringLiteral("晴") : QStringLiteral("雨")).arg(i);
        singers.append(QJsonObject{{"id", QStringLiteral("singer-%1").arg(i)},
                                   {"font", QStringLiteral("font-%1").arg(i)},
                                   {"name", name},
                                   {"gender", i % 3 == 0 ? "Male" : "Female"},
                                   {"track_image_url", "https://pictures.invalid/none.png"}});
    }
    SingerCenter::GetInstance()->LoadSingerByUserJsonData(singers);
}

std::unique_ptr<SingerListWidget> MakeDock() {
    LoadCatalogue();
    auto dock = std::make_unique<SingerListWidget>();
    dock->InitView();
    dock->InitConnect();
    dock->resize(260, 900);
    dock->show();
    QCoreApplication::processEvents();
    return dock;
}

}  // namespace

static void BM_SingerSearchKeystroke(benchmark::State& state) {
    const auto dock = MakeDock();
    QLineEdit* line = dock->SearchWidget()->LineEdit();
    const QString texts[2] = {QStringLiteral("晴"), QStringLiteral("雨")};
    int turn = 0;
    for (auto _ : state) {
        // The line edit's own editing is not timed.
        state.PauseTiming();
        {
            const QSignalBlocker quiet(line);
            line->setText(texts[turn]);
        }
        turn = 1 - turn;
        state.ResumeTiming();
        // What the keystroke runs then: the search box's report, the dock's
        // reading of the text and RefreshSingerFilter.
        dock->SearchWidget()->OnTextChanged(line->text());
    }
    benchmark::DoNotOptimize(dock->ListWidget()->item(0)->isHidden());
}
BENCHMARK(BM_SingerSearchKeystroke)->Unit(benchmark::kMicrosecond);

static void BM_PlainHideShow(benchmark::State& state) {
    const auto dock = MakeDock();
    QListWidget* list = dock->ListWidget();
    // The answers of both texts, computed beforehand.
    std::vector<bool> hide[2];
    for (int turn = 0; turn < 2; ++turn) {
        for (int i = 0; i < list->count(); ++i) {
            hide[turn].push_back((i % 2 == 0) != (turn == 0));
        }
    }
    int turn = 0;
    for (auto _ : state) {
        for (int i = 0; i < list->count(); ++i) {
            list->item(i)->setHidden(hide[turn][i]);
        }
        turn = 1 - turn;
    }
    benchmark::DoNotOptimize(list->item(0)->isHidden());
}
BENCHMARK(BM_PlainHideShow)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        reporter.PrintRatio("search keystroke over 1,000 rows / plain hide and show (goal <= 1.5)",
                            "BM_SingerSearchKeystroke", "BM_PlainHideShow");
    });
}
