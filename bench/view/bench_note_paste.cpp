// The piano roll's note paste and its undo, as the user makes them, against
// the plainest loop that does the same to the model and the scene:
//
//   NotePaste/<notes>:     <notes> copied notes (with the curves under them)
//                          pasted at the play cursor into an empty pattern of
//                          a shown piano view offscreen, as one undo step,
//                          and the repaint it asks for;
//   NotePasteUndo/<notes>: that step undone, and the repaint;
//   PasteAnchor/<notes>:   a loop adding copies of the same notes, moved to
//                          the cursor, to the pattern and their items to the
//                          scene (selected), then the repaint;
//   UndoAnchor/<notes>:    a loop taking those notes out of the scene and the
//                          pattern again, last first, then the repaint.
//
// Each rig pastes (or adds) and takes back once before timing: the first
// paste of a process also pays for what every later one finds ready (the
// pattern's curves made its own from the shared unedited block, the scene's
// index, caches of Qt), on both sides alike. Each case runs at least a
// second, so the larger sizes are the mean of several pastes, not one.
//
// Goal: the paste and its undo at most 3 times their anchors at 5,000 and
// 50,000 notes; both linear in the notes (the undo measured at 1,000,
// 10,000 and 100,000 too). The ratios are printed after the table.
#include <QApplication>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "LargeWork.h"
#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kStepTicks = 120;
constexpr int kNoteTicks = 100;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Two singing tracks from tick 0: the first holds `notes` notes one step
// apart with edited curves (the source of the copy), the second an empty
// pattern as long (the target of the paste, the play cursor at its start).
struct PasteSong {
    explicit PasteSong(int notes) : work(std::make_shared<Work>()) {
        work->AddTempo(0, 120.0f);
        work->AddBeat(0, 4, 4);
        const int ticks = notes * kStepTicks;
        work->SetDuration(ticks);
        work->SetPianoCells(16);
        source_track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
        source = std::make_shared<SingPattern>(0, ticks);
        bench::AddSteppedNotes(*source, notes, kStepTicks, kNoteTicks);
        QList<float>& pitch = source->GetCurveList(kCurvePitch);
        for (qsizetype t = 0; t < pitch.size(); ++t) {
            pitch[t] = 60.0f + static_cast<float>(t % 100) / 100.0f;
        }
        source_track->AddPattern(source);
        work->AddTrack(source_track);
        track = std::make_shared<SingTrack>(QStringLiteral("#59B0EC"), QString());
        target = std::make_shared<SingPattern>(0, ticks);
        track->AddPattern(target);
        work->AddTrack(track);
    }
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> source_track;
    std::shared_ptr<SingPattern> source;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> target;
};

// A shown piano view with the source's notes copied and the empty target
// pattern open; steps go onto `stack`.
struct PasteRig {
    explicit PasteRig(int notes) : song(notes), services(WorkServices::WithOpenWork(song.work)), view(&state) {
        view.resize(1600, 930);
        view.show();
        QCoreApplication::processEvents();
        state.seams.push_command = [this](QUndoCommand* command) { stack.push(command); };
        state.SwitchPattern(song.source_track, song.source);
        VNClipBoard::GetInstance()->CopyNotes(song.source->GetNotes(), &state);
        state.SwitchPattern(song.track, song.target);
        QCoreApplication::processEvents();
    }
    void Paste() { emit VNClipBoard::GetInstance()->ExcuteOperate(VNClipBoard::FocusType::Piano, VNClipBoard::OperateType::Paste); }
    bool Pasted(int notes) const { return stack.count() == 1 && song.target->GetNoteCount() == notes; }

    PasteSong song;
    WorkServices::Scoped services;
    QUndoStack stack;
    PianoState state;
    PianoWidget view;
};

// A paste and its undo, not timed (see above); false when the paste was
// not one step of every note.
bool WarmUp(PasteRig& rig, int notes) {
    rig.Paste();
    QCoreApplication::processEvents();
    const bool pasted = rig.Pasted(notes);
    rig.stack.undo();
    rig.stack.clear();
    QCoreApplication::processEvents();
    return pasted;
}

void BM_NotePaste(benchmark::State& bench) {
    const int notes = static_cast<int>(bench.range(0));
    PasteRig rig(notes);
    if (!WarmUp(rig, notes)) {
        bench.SkipWithError("the paste was not one step of every note");
        return;
    }
    for (auto _ : bench) {
        const auto start = Clock::now();
        rig.Paste();
        QCoreApplication::processEvents();
        bench.SetIterationTime(Since(start));
        if (!rig.Pasted(notes)) {
            bench.SkipWithError("the paste was not one step of every note");
            break;
        }
        rig.stack.undo();
        rig.stack.clear();
        QCoreApplication::processEvents();
    }
    bench.counters["notes"] = notes;
}

void BM_NotePasteUndo(benchmark::State& bench) {
    const int notes = static_cast<int>(bench.range(0));
    PasteRig rig(notes);
    if (!WarmUp(rig, notes)) {
        bench.SkipWithError("the paste was not one step of every note");
        return;
    }
    for (auto _ : bench) {
        rig.Paste();
        QCoreApplication::processEvents();
        if (!rig.Pasted(notes)) {
            bench.SkipWithError("the paste was not one step of every note");
            break;
        }
        const auto start = Clock::now();
        rig.stack.undo();
        QCoreApplication::processEvents();
        bench.SetIterationTime(Since(start));
        if (rig.song.target->GetNoteCount() != 0) {
            bench.SkipWithError("the undo left notes behind");
            break;
        }
        rig.stack.clear();
    }
    bench.counters["notes"] = notes;
}

// The anchors' loops over the copied notes: copies moved to the cursor
// (tick 0, where the first copied note starts too) added to the pattern and
// the scene; then taken out again, last first.
void AddCopies(PasteRig& rig, QList<std::shared_ptr<Note>>& added) {
    const auto& content = std::get<VNClipBoard::NoteContent>(VNClipBoard::GetInstance()->content());
    for (const std::shared_ptr<Note>& note : content.notes) {
        std::shared_ptr<Note> copy = CopyNote(*note);
        rig.song.target->AddNote(copy);
        rig.state.AddNoteItem(copy, true);
        added.append(std::move(copy));
    }
}

void RemoveCopies(PasteRig& rig, QList<std::shared_ptr<Note>>& added) {
    for (qsizetype i = added.size() - 1; i >= 0; --i) {
        rig.state.RemoveNoteItem(added[i]);
        rig.song.target->RemoveNote(added[i]);
    }
    added.clear();
}

void BM_PasteAnchor(benchmark::State& bench) {
    const int notes = static_cast<int>(bench.range(0));
    PasteRig rig(notes);
    QList<std::shared_ptr<Note>> added;
    AddCopies(rig, added);
    QCoreApplication::processEvents();
    RemoveCopies(rig, added);
    QCoreApplication::processEvents();
    for (auto _ : bench) {
        const auto start = Clock::now();
        AddCopies(rig, added);
        QCoreApplication::processEvents();
        bench.SetIterationTime(Since(start));
        RemoveCopies(rig, added);
        QCoreApplication::processEvents();
    }
    bench.counters["notes"] = notes;
}

void BM_UndoAnchor(benchmark::State& bench) {
    const int notes = static_cast<int>(bench.range(0));
    PasteRig rig(notes);
    QList<std::shared_ptr<Note>> added;
    AddCopies(rig, added);
    QCoreApplication::processEvents();
    RemoveCopies(rig, added);
    QCoreApplication::processEvents();
    for (auto _ : bench) {
        AddCopies(rig, added);
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        RemoveCopies(rig, added);
        QCoreApplication::processEvents();
        bench.SetIterationTime(Since(start));
    }
    bench.counters["notes"] = notes;
}

}  // namespace

BENCHMARK(BM_NotePaste)->Arg(5000)->Arg(50000)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteAnchor)->Arg(5000)->Arg(50000)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotePasteUndo)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoAnchor)->Arg(5000)->Arg(50000)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWidgetBenchmarks(argc, argv, [](const bench::RatioReporter& reporter) {
        const auto name = [](const char* run, int notes) {
            return std::string(run) + "/" + std::to_string(notes) + "/min_time:1.000/manual_time";
        };
        std::printf("\nGoal: paste and undo at most 3 times their anchors; linear in the notes (10 times the notes,\n"
                    "about 10 times the time).\n");
        for (int notes : {5000, 50000}) {
            const std::string size = std::to_string(notes);
            reporter.PrintRatio(("paste / anchor, " + size).c_str(), name("BM_NotePaste", notes),
                                name("BM_PasteAnchor", notes));
            reporter.PrintRatio(("undo / anchor, " + size).c_str(), name("BM_NotePasteUndo", notes),
                                name("BM_UndoAnchor", notes));
        }
        reporter.PrintRatio("paste, 50,000 / 5,000", name("BM_NotePaste", 50000), name("BM_NotePaste", 5000));
        reporter.PrintRatio("undo, 10,000 / 1,000", name("BM_NotePasteUndo", 10000), name("BM_NotePasteUndo", 1000));
        reporter.PrintRatio("undo, 100,000 / 10,000", name("BM_NotePasteUndo", 100000),
                            name("BM_NotePasteUndo", 10000));
    });
}
