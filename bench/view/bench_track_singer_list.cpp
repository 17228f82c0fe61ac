// The track header column over a shown track view, offscreen, for works of
// 30 and of 300 singing tracks (a MIDI import can make hundreds):
//   BM_SingerList_SyncTracks/<tracks>: the whole list rebuilt for the open
//                                      work (one head per track), the old
//                                      rows' widgets deleted in the same
//                                      iteration. Goal: 30 tracks in at most
//                                      100 ms; 300 is reported.
//   BM_SingerList_WheelStep/300:       one wheel notch turned over the
//                                      column: the track view scrolls and
//                                      the column follows (down and up in
//                                      turn, so the range never runs out).
#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <memory>

#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/track/TrackSingerList.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

struct Fixture {
    std::shared_ptr<Work> work;
    std::unique_ptr<WorkServices::Scoped> services;
    std::unique_ptr<QWidget> window;
    TrackState* state = nullptr;
    TrackSingerWidget* column = nullptr;

    explicit Fixture(int tracks) {
        work = std::make_shared<Work>();
        work->AddTempo(0, 120.0f);
        work->AddBeat(0, 4, 4);
        work->SetDuration(96000);
        for (int i = 0; i < tracks; ++i) {
            auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
            track->SetName(QStringLiteral("轨道 %1").arg(i));
            track->AddPattern(std::make_shared<SingPattern>(0, 1920));
            work->AddTrack(track);
        }
        services = std::make_unique<WorkServices::Scoped>(WorkServices::WithOpenWork(work));
        window = std::make_unique<QWidget>();
        state = new TrackState(window.get());
        auto* view = new TrackWidget(state, window.get());
        column = new TrackSingerWidget(state, window.get());
        auto* layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(column);
        layout->addWidget(view);
        window->resize(1600, 900);
        window->show();
        state->SyncAllTrackToScene(true);
        QCoreApplication::processEvents();
    }
    ~Fixture() {
        // The column and the view point at the state: they go first.
        delete column;
        delete state->GetView();
        window.reset();
    }
};

void BM_SingerList_SyncTracks(benchmark::State& bench) {
    Fixture fixture(static_cast<int>(bench.range(0)));
    TrackSingerList* list = fixture.column->List();
    for (auto _ : bench) {
        list->SyncTracks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(list->count());
    }
    bench.counters["rows"] = list->count();
}
BENCHMARK(BM_SingerList_SyncTracks)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_SingerList_WheelStep(benchmark::State& bench) {
    Fixture fixture(static_cast<int>(bench.range(0)));
    TrackSingerList* list = fixture.column->List();
    QWidget* port = list->viewport();
    const QPointF pos(100.0, 200.0);
    int turn = -120;
    for (auto _ : bench) {
        QWheelEvent wheel(pos, port->mapToGlobal(pos), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &wheel);
        turn = -turn;
        benchmark::DoNotOptimize(list->verticalScrollBar()->value());
    }
}
BENCHMARK(BM_SingerList_WheelStep)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv);
}
