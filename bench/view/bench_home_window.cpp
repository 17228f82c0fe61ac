// The home window as start-up makes it: built, bound by the home manager
// (logos, start checks with the busy overlay) and shown by the home page
// request with the engine start stubbed, against its Designer form set up on
// a bare QWidget and shown. Both end with one turn of the event loop (the
// first paint offscreen) and the window's deletion.
//   Goal: the home window takes at most twice the bare form.
//
//     build/bench/view/bench_home_window 2>/dev/null   (the offscreen platform warns at every show)
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "WidgetBenchMain.h"
#include "models/module/HomeModuleService.h"
#include "ui_HomeWidget.h"
#include "view/common/VNLoading.h"
#include "view/home/HomeManager.h"
#include "view/home/HomeWidget.h"

using namespace vynoa;

static void BM_HomeWindowShown(benchmark::State& state) {
    HomeManager manager;
    manager.seams.start_engine = [] { return true; };
    for (auto _ : state) {
        auto* window = new HomeWidget;
        manager.BindView(window);
        emit HomeModuleService::GetInstance()->SnShowHomePageByHomeService();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->isVisible());
        // The start-up refresh is never answered here.
        VNLoading::HideAll();
        delete window;
    }
}
BENCHMARK(BM_HomeWindowShown)->Unit(benchmark::kMillisecond);

static void BM_HomeFormShown(benchmark::State& state) {
    for (auto _ : state) {
        auto* widget = new QWidget;
        Ui::HomeWidget form;
        form.setupUi(widget);
        widget->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(widget->isVisible());
        delete widget;
    }
}
BENCHMARK(BM_HomeFormShown)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        reporter.PrintRatio("home window / bare form, built and shown (goal <= 2)", "BM_HomeWindowShown",
                            "BM_HomeFormShown");
    });
}
