// One repaint of a 1600 x 900 track view, offscreen, over a song of 10,000
// tempo marks (the project file's limit), 1,000 time signatures and 1,000
// key marks, with eight singing tracks of patterns:
//   BM_TrackRepaint_BandOpen:   the song-lane band open with its three lanes;
//   BM_TrackRepaint_BandClosed: the anchor, the same repaint with the band
//                               closed.
// Goal: the open band at most 1.5 times the anchor.
#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "WidgetBenchMain.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kTempoMarks = 10000;
// With 10,000 marks this makes a song of 4,800,000 ticks, the length given to SetDuration below.
constexpr int kTempoSpacing = 480;  // a beat
constexpr int kBarMarks = 1000;
constexpr int kBarSpacing = 10;  // bars of 4/4
constexpr int kTracks = 8;

// The settings the band reads, in a folder of their own.
struct Settings {
    // Declared in the same object as the constructor that uses it, so the folder outlives that
    // constructor and is removed only when the static Settings is destroyed at exit.
    QTemporaryDir dir;
    Settings() {
        const QString path = dir.path();
        ModelProvider::GetInstance()->Init(
            {{ModelProvider::PROVIDER_LOCAL, false, [path] { return new LocalProvider(path); }}});
    }
};

// The function-local static runs Init once for the process; later fixtures find the provider
// already set up, along with whatever values earlier ones stored.
Settings& SharedSettings() {
    static Settings settings;
    return settings;
}

// One song with the widgets that show it. Members are destroyed in reverse order, so the open-work
// scope ends only after the window is gone.
struct Fixture {
    std::shared_ptr<Work> work;
    std::unique_ptr<WorkServices::Scoped> services;
    std::unique_ptr<QWidget> window;
    TrackState* state = nullptr;
    TrackWidget* view = nullptr;

    explicit Fixture(bool open) {
        SharedSettings();
        work = std::make_shared<Work>();
        QList<std::shared_ptr<Tempo>> tempos;
        for (int i = 0; i < kTempoMarks; ++i) {
            // Tempos run from 100 to 159 and start again, so neighbouring marks always differ:
            // mark 61 lies at tick 29,280 with tempo 101.
            tempos << std::make_shared<Tempo>(i * kTempoSpacing, 100.0f + static_cast<float>(i % 60));
        }
        work->AddTempos(tempos);
        QList<std::shared_ptr<Beat>> beats;
        QList<std::shared_ptr<Tone>> tones;
        for (int i = 0; i < kBarMarks; ++i) {
            // Key marks fall halfway between time signatures (bars 0, 10, 20 against 5, 15, 25),
            // so the two kinds never share a bar.
            beats << std::make_shared<Beat>(i * kBarSpacing, 4, 4);
            tones << std::make_shared<Tone>(i * kBarSpacing + kBarSpacing / 2,
                                            i % 2 ? QStringLiteral("G大调") : QStringLiteral("C大调"));
        }
        work->AddBeats(beats);
        work->AddTones(tones);
        work->SetDuration(kTempoMarks * kTempoSpacing);
        for (int t = 0; t < kTracks; ++t) {
            auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
            for (int p = 0; p < 20; ++p) {
                // Each track starts 960 ticks after the one above, with gaps as long as its
                // patterns: track 3, pattern 2 covers ticks 18,240 to 22,080.
                track->AddPattern(std::make_shared<SingPattern>(p * 7680 + t * 960, 3840));
            }
            work->AddTrack(track);
        }
        // The work is opened before the state and the view are built, so both are constructed with
        // it in place.
        services = std::make_unique<WorkServices::Scoped>(WorkServices::WithOpenWork(work));
        // Written for every fixture, because the settings are shared and would otherwise keep the
        // previous benchmark's choice.
        ModelProvider::GetInstance()->SetValue("preferences", kControlAreaOpenKey, open);
        window = std::make_unique<QWidget>();
        state = new TrackState(window.get());
        view = new TrackWidget(state, window.get());
        auto* layout = new QHBoxLayout(window.get());
        // Without the style's default margins the view fills the whole 1600 x 900 window.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window->resize(1600, 900);
        window->show();
        state->SyncAllTrackToScene(true);
        state->GetYAxis()->SetTracksTop(ControlAreaHeight(false));
        emit state->SnOpenControlArea(open);
        // Pending show, layout and paint events are handled here, outside the timed loop.
        QCoreApplication::processEvents();
    }
    ~Fixture() {
        // The view goes first, while its state still exists; left to the window, children are
        // deleted in the order they were added, the state before the view.
        delete view;
        window.reset();
    }
};

void RunRepaint(benchmark::State& bench, bool open) {
    Fixture fixture(open);
    QWidget* port = fixture.view->viewport();
    for (auto _ : bench) {
        // repaint() paints before it returns, whereas update() would only queue a paint that the
        // loop never processes.
        port->repaint();
    }
    bench.counters["band_px"] = ControlAreaHeight(false);
}

void BM_TrackRepaint_BandOpen(benchmark::State& bench) {
    RunRepaint(bench, true);
}
BENCHMARK(BM_TrackRepaint_BandOpen)->Unit(benchmark::kMillisecond);

void BM_TrackRepaint_BandClosed(benchmark::State& bench) {
    RunRepaint(bench, false);
}
BENCHMARK(BM_TrackRepaint_BandClosed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: the open band at most 1.5 times the anchor.\n");
        // These strings must match the registered function names, the open band being the
        // numerator.
        reporter.PrintRatio("band open / band closed", "BM_TrackRepaint_BandOpen", "BM_TrackRepaint_BandClosed");
    });
}
