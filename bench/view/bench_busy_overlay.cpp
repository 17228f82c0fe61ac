// The busy overlay over an editor-like window, offscreen: a 1600 x 900
// window with the track view over the roll (EditorViewsRig), one singing
// track whose one pattern holds 20,000 or 100,000 notes (open in both).
//
//   BM_BusyShow:         the overlay shown (the cover, the box placed over
//                        its copy of the window beneath, painted), per show.
//   BM_BusyFrames:       the ten animation frames of one busy second.
//   BM_WholeWindowFrames: the same ten frames, each repainting the whole
//                        window, as the overlay's frames did while it
//                        repainted everything it covered (the comparison).
//   BM_BusySecond:       one real second with the overlay up, its timers
//                        running (the show not counted); the CPU time of
//                        the process.
//
// Goal: a busy second costs the same whatever the work holds (the frames at
// 100,000 notes near those at 20,000), far below the whole window's. The
// ratios are printed after the table.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "EditorViewsRig.h"
#include "WidgetBenchMain.h"
#include "view/common/VNLoading.h"

using namespace vynoa;

namespace {

constexpr int kFramesPerSecond = 10;
constexpr int kSecondMs = 1000;

// The editor's two views of one work, in one window, with its overlay.
struct EditorLikeWindow {
    explicit EditorLikeWindow(int notes) : views(notes), window(views.window.get()) {
        overlay = VNLoading::Of(window);
        // Never reached here: the benchmark ends each wait itself.
        overlay->SetLimitMs(24 * 3600 * 1000);
    }

    // Shown, and on screen with its box.
    void Show() {
        overlay->ShowLoading();
        QCoreApplication::processEvents();
    }
    void Hide() {
        overlay->HideLoading();
        QCoreApplication::processEvents();
    }
    QWidget* Box() const { return window->findChild<QWidget*>(QStringLiteral("busy_box")); }

    bench::EditorViewsRig views;
    QWidget* window;
    VNLoading* overlay = nullptr;
};

// One rig per size, kept for the whole run (building it takes seconds);
// cleared before the application goes.
std::map<int, std::unique_ptr<EditorLikeWindow>>& Rigs() {
    static std::map<int, std::unique_ptr<EditorLikeWindow>> rigs;
    return rigs;
}

EditorLikeWindow& Rig(int notes) {
    std::unique_ptr<EditorLikeWindow>& rig = Rigs()[notes];
    if (!rig) {
        rig = std::make_unique<EditorLikeWindow>(notes);
    }
    return *rig;
}

void BM_BusyShow(benchmark::State& state) {
    EditorLikeWindow& rig = Rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rig.Show();
        state.PauseTiming();
        if (!rig.Box() || !rig.Box()->isVisible()) {
            state.SkipWithError("the box was not placed");
            break;
        }
        rig.Hide();
        state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(state.range(0));
}

// Ten frames; `repaint` is what each frame paints.
template <typename Repaint>
void RunFrames(benchmark::State& state, Repaint repaint) {
    EditorLikeWindow& rig = Rig(static_cast<int>(state.range(0)));
    rig.Show();
    QWidget* box = rig.Box();
    if (!box || !box->isVisible()) {
        state.SkipWithError("the box was not placed");
        return;
    }
    for (auto _ : state) {
        for (int frame = 0; frame < kFramesPerSecond; ++frame) {
            rig.overlay->NextFrame();
            repaint(rig, box);
            QCoreApplication::processEvents();
        }
    }
    rig.Hide();
    state.counters["notes"] = static_cast<double>(state.range(0));
}

void BM_BusyFrames(benchmark::State& state) {
    // As the overlay's frame timer does.
    RunFrames(state, [](EditorLikeWindow&, QWidget* box) { box->update(); });
}

void BM_WholeWindowFrames(benchmark::State& state) {
    RunFrames(state, [](EditorLikeWindow& rig, QWidget*) { rig.window->update(); });
}

void BM_BusySecond(benchmark::State& state) {
    EditorLikeWindow& rig = Rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The show is BM_BusyShow's.
        state.PauseTiming();
        rig.Show();
        state.ResumeTiming();
        QEventLoop loop;
        QTimer::singleShot(kSecondMs, &loop, &QEventLoop::quit);
        loop.exec();
        state.PauseTiming();
        rig.Hide();
        state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_BusyShow)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrames)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeWindowFrames)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
// CPU: the process's; real: the second itself.
BENCHMARK(BM_BusySecond)->Arg(20000)->Arg(100000)->Iterations(3)->MeasureProcessCPUTime()->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        Rigs().clear();
        std::printf("\nGoal: a busy second's cost does not grow with the work.\n");
        reporter.PrintRatio("busy frames, 100,000 / 20,000 notes", "BM_BusyFrames/100000", "BM_BusyFrames/20000");
        reporter.PrintRatio("busy show, 100,000 / 20,000 notes", "BM_BusyShow/100000", "BM_BusyShow/20000");
        reporter.PrintRatio("whole-window frames / busy frames, 20,000 notes", "BM_WholeWindowFrames/20000",
                            "BM_BusyFrames/20000");
        reporter.PrintRatio("whole-window frames / busy frames, 100,000 notes", "BM_WholeWindowFrames/100000",
                            "BM_BusyFrames/100000");
        for (const char* notes : {"20000", "100000"}) {
            const double cpu =
                reporter.CpuSeconds(std::string("BM_BusySecond/") + notes + "/iterations:3/process_time");
            if (cpu >= 0) {
                std::printf("CPU of one busy second, %s notes: %.1f ms\n", notes, cpu * 1000.0);
            }
        }
    });
}
