// The clipboard's note clone in the piano roll, as the user makes it and
// takes it back, against building the items of the result:
//
//   NoteClone:          2,000 selected notes with edited curves of a
//                       2,000-note pattern cloned (content saved, notes
//                       copied, pasted as one undo step, content restored),
//                       in a shown piano view offscreen.
//   NoteCloneUndoRedo:  that step undone and redone once.
//   SwitchPatternAnchor: the piano roll switched onto the resulting
//                       4,000-note pattern, its items built once.
//
// Goal: the clone at most twice the anchor. The ratios are printed after the
// table.
#include <QApplication>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "LargeWork.h"
#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kNotes = 2000;
constexpr int kStepTicks = 120;
constexpr int kNoteTicks = 100;

struct CloneSong {
    // `notes` notes one step apart in a pattern that ends with the last one,
    // every curve tick edited.
    explicit CloneSong(int notes) : work(std::make_shared<Work>()) {
        work->AddTempo(0, 120.0f);
        work->AddBeat(0, 4, 4);
        const int ticks = notes * kStepTicks;
        work->SetDuration(4 * ticks);
        work->SetPianoCells(16);
        track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
        pattern = std::make_shared<SingPattern>(0, ticks);
        bench::AddSteppedNotes(*pattern, notes, kStepTicks, kNoteTicks);
        for (int type = 0; type < kCurveCount; ++type) {
            QList<float>& curve = pattern->GetCurveList(type);
            for (int t = 0; t < curve.size(); ++t) {
                curve[t] = type == kCurvePitch ? 60.0f + static_cast<float>(t % 100) / 100.0f : 0.5f;
            }
        }
        track->AddPattern(pattern);
        work->AddTrack(track);
        work->CheckPatternNotes(pattern);
    }
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
};

// A shown piano view over its own state with `song` open (the pattern
// shown and all its notes selected when `show`), steps pushed onto `stack`.
struct PianoRig {
    PianoRig(const CloneSong& song, bool show) : services(WorkServices::WithOpenWork(song.work)), view(&state) {
        view.resize(1600, 930);
        view.show();
        QCoreApplication::processEvents();
        state.seams.push_command = [this](QUndoCommand* command) { stack.push(command); };
        if (show) {
            state.SwitchPattern(song.track, song.pattern);
            SelectAll();
        }
    }
    void SelectAll() {
        for (SingNoteItem* item : state.SortedNoteItems()) {
            item->setSelected(true);
        }
    }
    void Clone() { emit VNClipBoard::GetInstance()->ExcuteOperate(VNClipBoard::FocusType::Piano, VNClipBoard::OperateType::Clone); }

    WorkServices::Scoped services;
    QUndoStack stack;
    PianoState state;
    PianoWidget view;
};

void BM_NoteClone(benchmark::State& state) {
    CloneSong song(kNotes);
    PianoRig rig(song, true);
    for (auto _ : state) {
        rig.Clone();
        state.PauseTiming();
        if (rig.stack.count() != 1 || song.pattern->GetNoteCount() != 2 * kNotes) {
            state.SkipWithError("the clone was not one step of every note");
            break;
        }
        rig.stack.undo();
        rig.stack.clear();
        rig.SelectAll();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["notes"] = kNotes;
}

void BM_NoteCloneUndoRedo(benchmark::State& state) {
    CloneSong song(kNotes);
    PianoRig rig(song, true);
    rig.Clone();
    if (rig.stack.count() != 1) {
        state.SkipWithError("the clone was not one step");
        return;
    }
    for (auto _ : state) {
        rig.stack.undo();
        rig.stack.redo();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["notes"] = kNotes;
}

void BM_SwitchPatternAnchor(benchmark::State& state) {
    CloneSong song(2 * kNotes);
    PianoRig rig(song, false);
    for (auto _ : state) {
        rig.state.SwitchPattern(song.track, song.pattern);
        state.PauseTiming();
        if (rig.state.NoteItemCount() != 2 * kNotes) {
            state.SkipWithError("the items were not built");
            break;
        }
        rig.state.SwitchPattern(nullptr, nullptr);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["notes"] = 2 * kNotes;
}

}  // namespace

BENCHMARK(BM_NoteClone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteCloneUndoRedo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchPatternAnchor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: the clone at most twice the anchor.\n");
        reporter.PrintRatio("clone / anchor", "BM_NoteClone", "BM_SwitchPatternAnchor");
        reporter.PrintRatio("undo and redo / anchor", "BM_NoteCloneUndoRedo", "BM_SwitchPatternAnchor");
    });
}
