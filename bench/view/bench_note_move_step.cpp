// One gesture on the piano roll that moves every selected note of a pattern
// (a keyboard move: one snapped step in time and one key up or down, the
// curves along), as the user makes it and takes it back:
//
//   NoteMoveStep/<notes>: the move committed as one undo step (its redo runs
//                         at the push), then undone and redone once.
//
// The pattern holds <notes> notes, all selected, in a shown piano view
// offscreen. The goal is a cost linear in the number of notes: the 10,000
// case at most 12 times the 1,000 case. The ratio is printed after the
// table.
#include <QApplication>
#include <QGraphicsScene>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "LargeWork.h"
#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/piano/PianoNoteActions.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kStepTicks = 120;
constexpr int kNoteTicks = 100;
// Room behind the last note, so that a move never lengthens the pattern.
constexpr int kTailTicks = 4 * kStepTicks;

// The notes with room behind the last one.
struct NoteSong : bench::SteppedSong {
    explicit NoteSong(int notes) : SteppedSong(notes, kStepTicks, kNoteTicks, notes * kStepTicks + kTailTicks) {}
};

void BM_NoteMoveStep(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    NoteSong song(notes);
    WorkServices::Scoped services(WorkServices::WithOpenWork(song.work));
    PianoState piano_state;
    PianoWidget view(&piano_state);
    view.resize(1600, 930);
    view.show();
    QCoreApplication::processEvents();
    piano_state.SwitchPattern(song.track, song.pattern);
    QCoreApplication::sendPostedEvents(view.scene(), QEvent::MetaCall);
    for (SingNoteItem* item : piano_state.SortedNoteItems()) {
        item->setSelected(true);
    }
    QUndoStack stack;
    piano_state.seams.push_command = [&stack](QUndoCommand* command) { stack.push(command); };
    // The roll's note actions over the same state, as its arrow keys run them.
    PianoNoteActions actions(&piano_state);
    int direction = 1;
    for (auto _ : state) {
        actions.MoveSelectedNotes(direction * kStepTicks, direction, false);
        stack.undo();
        stack.redo();
        state.PauseTiming();
        if (stack.count() != 1 || stack.command(0)->childCount() < notes) {
            state.SkipWithError("the move was not one step over every note");
            break;
        }
        stack.clear();
        direction = -direction;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["notes"] = notes;
}

}  // namespace

BENCHMARK(BM_NoteMoveStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: linear in the notes, the 10,000 case at most 12 times the 1,000 case.\n");
        reporter.PrintRatio("move step, 10,000 notes / 1,000 notes", "BM_NoteMoveStep/10000", "BM_NoteMoveStep/1000");
    });
}
