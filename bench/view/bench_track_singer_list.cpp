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

#include "TrackViewRig.h"
#include "WidgetBenchMain.h"
#include "view/track/TrackSingerList.h"

using namespace vynoa;

namespace {

using Fixture = vynoa::bench::TrackViewRig;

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
