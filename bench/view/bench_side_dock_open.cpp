// A side dock of the editor opened as the user opens it, from "视图 >
// 历史记录", in the editor maximised on a 1920 x 1080 screen:
//
//   DockOpen/0:      with a new, empty work open;
//   DockOpen/20000:  with the large song open (16 tracks of 5 patterns, 20,000
//                    notes, edited curves), its first pattern in the roll.
//
// One iteration: the menu item triggered (the dock shown, the window fitted
// to its screen again as it opens) and the events that follow processed
// until the dock is painted; its time, and the CPU time the UI thread spent
// on it (ui_cpu_ms, which a loaded machine disturbs less). Its close, the
// next item, is not timed.
//
// Goal: the open with the large song costs about what it costs with the
// empty work (the window's room has not changed: the docks give way to
// nothing, and nothing of the window is measured afresh). The ratio of the
// two (time and UI thread CPU) is printed after the table.
//
//     build/bench/view/bench_side_dock_open 2>/dev/null   (the offscreen platform warns at every show)
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "LargeWork.h"
#include "PaintCounter.h"
#include "WidgetBenchMain.h"
#include "models/module/CreateModuleService.h"
#include "models/module/PianoModuleService.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/works/UserWorkCenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/support/EditorWindows.h"
#include "view/support/OffscreenScreens.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

constexpr int kWaitMs = 60000;
constexpr int kEmpty = 0;
// The turns of the event loop a work's open takes to settle, or a dock's
// close.
constexpr int kMostTurns = 200;

// The CPU time the UI thread has used, in milliseconds: what an open costs
// that thread whatever else the machine runs.
double UiThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The editor as the home window opens it, maximised, the work of the
// benchmark open in it; one for the process (its services are).
class EditorRig {
public:
    static EditorRig& Get() {
        static EditorRig* rig = new EditorRig;
        return *rig;
    }

    // The empty work (notes 0) or the large song open; false when it did
    // not open.
    bool Open(int notes) {
        if (notes == open_notes_) {
            return true;
        }
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        QSignalSpy success(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy fail(centre, &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        QString path;
        UserWorkCenter::WorkOpenType type = UserWorkCenter::NEW_WORK;
        if (notes != kEmpty) {
            path = dir_.filePath(QStringLiteral("large.vynp3"));
            if (!ProjectFileManager().SaveProjectFile(bench::MakeLargeWork(), path)) {
                return false;
            }
            type = UserWorkCenter::FILE_WORK;
        }
        emit CreateModuleService::GetInstance()->SnOpenProjectByCreateService(type, -1, path);
        if (!QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, kWaitMs) || success.isEmpty()) {
            std::fprintf(stderr, "the work did not open: %s\n",
                         fail.isEmpty() ? "no answer" : qPrintable(fail.first().value(1).toString()));
            return false;
        }
        if (!window_->isVisible() && !QTest::qWaitForWindowExposed(window_)) {
            std::fprintf(stderr, "the editor was not shown\n");
            return false;
        }
        // The first pattern in the roll, as a double click on it opens it.
        if (notes != kEmpty) {
            const std::shared_ptr<Work> work = centre->GetCurrentWork();
            auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
            auto pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
            emit PianoModuleService::GetInstance()->SwitchPattern(track, pattern);
        }
        for (int turn = 0; turn < kMostTurns; ++turn) {
            QCoreApplication::processEvents();
        }
        open_notes_ = notes;
        return true;
    }

    CreateMainWindow* Window() const { return window_; }
    QDockWidget* History() const { return window_->findChild<QDockWidget*>(QStringLiteral("dock_undo_list")); }
    QAction* HistoryItem() const { return window_->findChild<QAction*>(QStringLiteral("action_view_history")); }

private:
    EditorRig() {
        test::StartEditorServices(dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_),
                                                test::FakeWorksDatabase::Entry(&database_)});
        test::LogInForEditor(false);
        window_ = test::BuildEditorWindow();
    }

    QTemporaryDir dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    test::FakeWorksDatabase* database_ = nullptr;
    CreateMainWindow* window_ = nullptr;
    int open_notes_ = -1;
};

void DockOpen(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    EditorRig& rig = EditorRig::Get();
    if (!rig.Open(notes)) {
        state.SkipWithError("the work did not open");
        return;
    }
    QDockWidget* dock = rig.History();
    QAction* item = rig.HistoryItem();
    if (!dock || !item || !dock->isHidden()) {
        state.SkipWithError("no closed history dock");
        return;
    }
    double ui_cpu_ms = 0.0;
    for (auto _ : state) {
        bench::PaintCounter painted(dock->widget());
        QElapsedTimer timer;
        const double cpu_before = UiThreadCpuMs();
        timer.start();
        item->trigger();
        painted.WaitBeyond(0);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        ui_cpu_ms += UiThreadCpuMs() - cpu_before;
        if (painted.Count() == 0 || dock->isHidden()) {
            state.SkipWithError("the dock did not open");
            return;
        }
        item->trigger();
        for (int turn = 0; turn < kMostTurns && !dock->isHidden(); ++turn) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(ui_cpu_ms, benchmark::Counter::kAvgIterations);
}

BENCHMARK(DockOpen)->Arg(kEmpty)->Arg(bench::kLargeWorkNotes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine on its null device, as in the tests.
    if (qEnvironmentVariableIsEmpty("VYNOA_AUDIO_DEVICE")) {
        qputenv("VYNOA_AUDIO_DEVICE", "null");
    }
    test::UseOffscreenScreens({{QStringLiteral("screen"), QRect(0, 0, 1920, 1080)}});
    return bench::RunWidgetBenchmarks(argc, argv, [](const bench::RatioReporter& reporter) {
        reporter.PrintRatio("history dock open, large song vs empty work", "DockOpen/20000/manual_time",
                            "DockOpen/0/manual_time");
        reporter.PrintCounterRatio("its UI thread's CPU time, large song vs empty work", "DockOpen/20000/manual_time",
                                   "DockOpen/0/manual_time", "ui_cpu_ms", "ms");
        std::fflush(stdout);
    });
}
