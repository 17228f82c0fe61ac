// A change of the piano roll's height, as the editor makes one when its
// window gets taller or shorter (the split between the track rows and the
// roll follows the window), at the roll heights the editor has: 524 and
// 390 px, where the roll is too short for two octaves of its keys, so that
// every change of height is also a change of the key height.
//
//   PianoHeightChange/n:      the shown roll with n notes in its open
//                             pattern made 524 then 390 px high (one change
//                             per iteration), events processed (layout and
//                             paint).
//   PianoTallHeightChange/n:  the same between 930 and 700 px, where the
//                             keys keep their height.
//   PlainViewHeightChange/n:  a plain QGraphicsView with Qt's default item
//                             index (a BSP tree) over n rectangles at the
//                             notes' places, showing the same notes, resized
//                             between 524 and 390 px.
//
// Goal: a height change costs what the rows in view cost, not the work's
// length: the roll near the plain view's at every length, and about the
// same at 100,000 notes as at 1,000. The ratios are printed after the table.
#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "LargeWork.h"
#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kStepTicks = 120;
constexpr int kNoteTicks = 100;
constexpr int kWidth = 1600;
// The editor's roll heights.
constexpr int kEditorTall = 524;
constexpr int kEditorShort = 390;
// Heights at which the keys keep their size.
constexpr int kRoomyTall = 930;
constexpr int kRoomyShort = 700;

struct HeightSong : bench::SteppedSong {
    explicit HeightSong(int notes) : SteppedSong(notes, kStepTicks, kNoteTicks, notes * kStepTicks) {}
};

// The shown roll over its own state with the song's pattern open.
struct PianoRig {
    PianoRig(const HeightSong& song, int height) : services(WorkServices::WithOpenWork(song.work)), view(&state) {
        view.resize(kWidth, height);
        view.show();
        QCoreApplication::processEvents();
        state.SwitchPattern(song.track, song.pattern);
        QCoreApplication::processEvents();
    }
    WorkServices::Scoped services;
    PianoState state;
    PianoWidget view;
};

// The height of the next change: the other one of the two.
int NextHeight(const QWidget& view, int tall, int short_height) {
    return view.height() == tall ? short_height : tall;
}

void RunPiano(benchmark::State& state, int tall, int short_height) {
    const int notes = static_cast<int>(state.range(0));
    HeightSong song(notes);
    PianoRig rig(song, tall);
    if (rig.state.NoteItemCount() != notes) {
        state.SkipWithError("the items were not built");
        return;
    }
    for (auto _ : state) {
        rig.view.resize(kWidth, NextHeight(rig.view, tall, short_height));
        QCoreApplication::processEvents();
    }
    state.counters["notes"] = notes;
}

void BM_PianoHeightChange(benchmark::State& state) {
    RunPiano(state, kEditorTall, kEditorShort);
}

void BM_PianoTallHeightChange(benchmark::State& state) {
    RunPiano(state, kRoomyTall, kRoomyShort);
}

void BM_PlainViewHeightChange(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    HeightSong song(notes);
    // The notes' places as the roll puts them, and the place it shows.
    PianoRig places(song, kEditorTall);
    QGraphicsScene scene;
    for (SingNoteItem* item : places.state.SortedNoteItems()) {
        auto* rect = new QGraphicsRectItem(item->BodyRect());
        rect->setPos(item->pos());
        rect->setBrush(Qt::darkCyan);
        scene.addItem(rect);
    }
    scene.setSceneRect(places.view.scene()->sceneRect());
    const QPointF centre = places.view.mapToScene(places.view.viewport()->rect().center());
    places.view.hide();
    QGraphicsView view(&scene);
    view.resize(kWidth, kEditorTall);
    view.show();
    view.centerOn(centre);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.resize(kWidth, NextHeight(view, kEditorTall, kEditorShort));
        QCoreApplication::processEvents();
    }
    state.counters["notes"] = notes;
}

}  // namespace

BENCHMARK(BM_PianoHeightChange)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PianoTallHeightChange)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainViewHeightChange)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: the roll's height change near the plain view's, whatever the length.\n");
        for (const char* notes : {"1000", "20000", "100000"}) {
            const std::string label = std::string("roll / plain view, ") + notes + " notes";
            reporter.PrintRatio(label.c_str(), std::string("BM_PianoHeightChange/") + notes,
                                std::string("BM_PlainViewHeightChange/") + notes);
        }
        reporter.PrintRatio("roll, 100,000 notes / 1,000 notes", "BM_PianoHeightChange/100000",
                            "BM_PianoHeightChange/1000");
        reporter.PrintRatio("roll at the editor's heights / where the keys keep their height, 20,000 notes",
                            "BM_PianoHeightChange/20000", "BM_PianoTallHeightChange/20000");
    });
}
