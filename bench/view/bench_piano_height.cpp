// A change of the piano roll's height, as the editor makes one when its
// window gets taller or shorter (the split between the track rows and the
// roll follows the window), with 20,000 notes in the open pattern:
//
//   PianoHeightChange:        the shown roll made 930 then 700 px high
//                             (one change per iteration), events processed
//                             (layout and paint).
//   PianoHeightChangeReplace: the same, the time scale applied again after
//                             each change, as every resize did before
//                             (which re-places every note).
//   PlainViewHeightChange:    a plain QGraphicsView of 20,000 rectangles at
//                             the notes' places, resized the same way.
//
// Goal: the height change of the roll near the plain view's. The ratios are
// printed after the table.
#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "LargeWork.h"
#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kNotes = 20000;
constexpr int kStepTicks = 120;
constexpr int kNoteTicks = 100;
constexpr int kWidth = 1600;
constexpr int kTall = 930;
constexpr int kShort = 700;

struct HeightSong : bench::SteppedSong {
    HeightSong() : SteppedSong(kNotes, kStepTicks, kNoteTicks, kNotes * kStepTicks) {}
};

// The shown roll over its own state with the song's pattern open.
struct PianoRig {
    explicit PianoRig(const HeightSong& song) : services(WorkServices::WithOpenWork(song.work)), view(&state) {
        view.resize(kWidth, kTall);
        view.show();
        QCoreApplication::processEvents();
        state.SwitchPattern(song.track, song.pattern);
        QCoreApplication::processEvents();
    }
    WorkServices::Scoped services;
    PianoState state;
    PianoWidget view;
};

// The height of the next change: the other one.
int NextHeight(const QWidget& view) {
    return view.height() == kTall ? kShort : kTall;
}

void RunPiano(benchmark::State& state, bool apply_scale) {
    HeightSong song;
    PianoRig rig(song);
    if (rig.state.NoteItemCount() != kNotes) {
        state.SkipWithError("the items were not built");
        return;
    }
    for (auto _ : state) {
        rig.view.resize(kWidth, NextHeight(rig.view));
        if (apply_scale) {
            rig.view.SetScaleX(rig.view.GetScaledXAxis()->scale_factor());
        }
        QCoreApplication::processEvents();
    }
    state.counters["notes"] = kNotes;
}

void BM_PianoHeightChange(benchmark::State& state) {
    RunPiano(state, false);
}

void BM_PianoHeightChangeReplace(benchmark::State& state) {
    RunPiano(state, true);
}

void BM_PlainViewHeightChange(benchmark::State& state) {
    HeightSong song;
    // The notes' places as the roll puts them (the same scales).
    PianoRig places(song);
    QGraphicsScene scene;
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    for (SingNoteItem* item : places.state.SortedNoteItems()) {
        auto* rect = new QGraphicsRectItem(item->boundingRect());
        rect->setPos(item->pos());
        rect->setBrush(Qt::darkCyan);
        scene.addItem(rect);
    }
    scene.setSceneRect(places.view.scene()->sceneRect());
    places.view.hide();
    QGraphicsView view(&scene);
    view.resize(kWidth, kTall);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.resize(kWidth, NextHeight(view));
        QCoreApplication::processEvents();
    }
    state.counters["notes"] = kNotes;
}

}  // namespace

BENCHMARK(BM_PianoHeightChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PianoHeightChangeReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainViewHeightChange)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: the roll's height change near the plain view's.\n");
        reporter.PrintRatio("roll / plain view", "BM_PianoHeightChange", "BM_PlainViewHeightChange");
        reporter.PrintRatio("roll re-placing every note / plain view", "BM_PianoHeightChangeReplace",
                            "BM_PlainViewHeightChange");
    });
}
