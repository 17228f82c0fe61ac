// The top toolbar's work for one position report of the transport, offscreen,
// on the large song (16 singing tracks, 20,000 notes, two tempos) with every
// pattern's rendering split into 20 fragments, all rendered:
//   BM_TopBarPosChanged: AudioControl::PosChanged emitted once, which runs
//   RefreshTime (time, bar | beat, key, time signature, tempo) and
//   CheckCanPlay (the play position's fragments looked up in every pattern)
//   while playback is intended and the engine (null device) runs.
// Goal: at most 1 ms, a sixteenth of a 60 Hz frame.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "LargeWork.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/create/TopToolBar.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

using namespace vynoa;

namespace {

constexpr int kFragmentsPerPattern = 20;

void SplitIntoRenderedFragments(const Work& work) {
    quint64 key = 1;
    for (const std::shared_ptr<SingPattern>& pattern : work.GetAllSingPatterns()) {
        const double length = work.TickToTime(pattern->GetRealPos() + pattern->GetRealDur()) -
                              work.TickToTime(pattern->GetRealPos());
        for (int i = 0; i < kFragmentsPerPattern; ++i) {
            pattern->SetFragmentInfo(key++, length * i / kFragmentsPerPattern,
                                     length * (i + 1) / kFragmentsPerPattern, true);
        }
    }
}

}  // namespace

static void BM_TopBarPosChanged(benchmark::State& state) {
    const std::shared_ptr<Work> work = bench::MakeLargeWork(false);
    SplitIntoRenderedFragments(*work);
    WorkServices::Scoped services(WorkServices::WithOpenWork(work));
    TopToolBar bar;
    bar.InitView();
    bar.InitConnect();
    AudioControl* control = AudioControl::GetInstance();
    const double middle = work->TickToTime(work->GetDuration() / 2);
    control->Seek(middle);
    control->SetPlayState(true);
    control->Play();
    if (!control->IsPlaying()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    for (auto _ : state) {
        emit control->PosChanged(middle);
    }
    control->Pause();
    control->SetPlayState(false);
}
BENCHMARK(BM_TopBarPosChanged)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // No sound card needed: the engine runs on its null device.
    qputenv("VYNOA_AUDIO_DEVICE", "null");
    QApplication app(argc, argv);
    if (!AudioBridge::GetInstance()->InitAudioEngine()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AudioBridge::GetInstance()->ReleaseAudioEngine();
    return 0;
}
