// A full repaint of the editor's two views, offscreen: the 1600 x 900 window
// of the track view over the roll (EditorViewsRig), one singing pattern of
// 20,000 or 100,000 notes open in both, the roll at the editor's heights
// (524 and 390 px, where its keys shrink to keep two octaves in sight) and
// at 3/5 of the window (540 px, its keys at 19 px).
//
//   EditorRepaint/n/h:  the whole window painted at once (both views, their
//                       rulers and scrollbars, the roll's keys), the roll h
//                       pixels high (0: 3/5 of the window).
//   RollRepaint/n/h:    the roll's viewport alone (grid, notes, lyrics).
//   TrackRepaint/n/h:   the track view's viewport alone.
//
// The counter "key" is the roll's key height in pixels.
//
// Goal: no slower than the build before the key height became the roll's
// vertical scale. The program compiles against both: build it in a checkout
// of each and run them one after the other, or under valgrind's callgrind
// (--toggle-collect='QWidget::repaint()'), whose instruction counts per
// repaint hold on a busy machine. The ratios printed after the table show
// where a repaint spends its time.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "EditorViewsRig.h"
#include "WidgetBenchMain.h"
#include "view/common/timeline/PianoScaleYAxis.h"

using namespace vynoa;
using vynoa::bench::EditorViewsRig;

namespace {

// One rig per case, kept for the whole run (building it takes seconds);
// cleared before the application goes.
std::map<std::pair<int, int>, std::unique_ptr<EditorViewsRig>>& Rigs() {
    static std::map<std::pair<int, int>, std::unique_ptr<EditorViewsRig>> rigs;
    return rigs;
}

EditorViewsRig& Rig(int notes, int roll_height) {
    std::unique_ptr<EditorViewsRig>& rig = Rigs()[{notes, roll_height}];
    if (!rig) {
        rig = std::make_unique<EditorViewsRig>(notes, roll_height);
    }
    return *rig;
}

// `widget` of the rig painted now, per iteration.
template <typename Widget>
void RunRepaint(benchmark::State& state, Widget widget) {
    EditorViewsRig& rig = Rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QWidget* painted = widget(rig);
    if (!painted || !painted->isVisible() || painted->width() < 100 || painted->height() < 100) {
        state.SkipWithError("the views were not laid out");
        return;
    }
    for (auto _ : state) {
        painted->repaint();
    }
    state.counters["notes"] = static_cast<double>(state.range(0));
    state.counters["key"] = rig.roll->GetYAxis()->KeyHeight();
}

void BM_EditorRepaint(benchmark::State& state) {
    RunRepaint(state, [](EditorViewsRig& rig) { return rig.window.get(); });
}

void BM_RollRepaint(benchmark::State& state) {
    RunRepaint(state, [](EditorViewsRig& rig) { return rig.roll->viewport(); });
}

void BM_TrackRepaint(benchmark::State& state) {
    RunRepaint(state, [](EditorViewsRig& rig) -> QWidget* { return rig.TrackView()->viewport(); });
}

void Cases(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"notes", "roll"});
    for (const int notes : {20000, 100000}) {
        for (const int roll : {0, EditorViewsRig::kEditorRollTall, EditorViewsRig::kEditorRollShort}) {
            bench->Args({notes, roll});
        }
    }
    bench->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_EditorRepaint)->Apply(Cases);
BENCHMARK(BM_RollRepaint)->Apply(Cases);
BENCHMARK(BM_TrackRepaint)->Apply(Cases);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        Rigs().clear();
        std::printf("\nGoal: the repaint no slower than the build before the roll scaled its rows.\n");
        for (const char* notes : {"20000", "100000"}) {
            for (const char* roll : {"0", "524", "390"}) {
                const std::string args = std::string("/notes:") + notes + "/roll:" + roll;
                const std::string label = std::string(", ") + notes + " notes, roll " + roll;
                reporter.PrintRatio(("roll / whole window" + label).c_str(), "BM_RollRepaint" + args,
                                    "BM_EditorRepaint" + args);
                reporter.PrintRatio(("track view / whole window" + label).c_str(), "BM_TrackRepaint" + args,
                                    "BM_EditorRepaint" + args);
            }
        }
    });
}
