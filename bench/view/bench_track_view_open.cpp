// The track view opening a work of 10, 100 and 1,000 singing tracks (one
// pattern each), offscreen, beside a plain anchor of the same size:
//   BM_TrackViewOpen/<tracks>:   TrackState::SyncAllTrackToScene for a newly
//                                opened work (what the presenter runs when the
//                                works centre has opened one): the scene's
//                                items and the header column's rows made
//                                again (a head for each row in view), the
//                                old ones deleted, and the events it posted
//                                (layout, paint) run. The bench fails when
//                                the column does not hold a row per track or
//                                shows no head.
//   BM_PlainColumn/<tracks>:     the anchor: a column of as many rows (a
//                                label and two check boxes in a row widget)
//                                built in a vertical box in a scroll area as
//                                high as the view, shown, laid out and
//                                painted, then deleted.
// Printed afterwards: each size's ratio to the anchor, and how each grows
// from 100 to 1,000 tracks (linear: about 10 times, as the anchor).
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "TrackViewRig.h"
#include "WidgetBenchMain.h"
#include "view/track/TrackSingerList.h"

using namespace vynoa;

namespace {

using vynoa::bench::TrackViewRig;

constexpr int kRowHeight = 76;

// The work's patterns spread over eight places along the song.
int PatternStart(int track) {
    return track % 8 * TrackViewRig::kPatternTicks;
}

// Opens the rig's work again as the presenter does when the works centre has
// opened one, and runs what that posted.
void Open(TrackViewRig& rig) {
    rig.state->SyncAllTrackToScene(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_TrackViewOpen(benchmark::State& bench) {
    const int tracks = static_cast<int>(bench.range(0));
    TrackViewRig rig(tracks, PatternStart);
    for (auto _ : bench) {
        Open(rig);
    }
    const int rows = rig.column->List()->count();
    const int heads = rig.column->List()->MadeHeadCount();
    if (rows != tracks + 2) {
        bench.SkipWithError("the header column does not hold one row per track");
    } else if (heads == 0) {
        bench.SkipWithError("the header column shows no head");
    }
    bench.counters["rows"] = rows;
    bench.counters["heads"] = heads;
}
BENCHMARK(BM_TrackViewOpen)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PlainColumn(benchmark::State& bench) {
    const int rows = static_cast<int>(bench.range(0));
    for (auto _ : bench) {
        auto area = std::make_unique<QScrollArea>();
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < rows; ++i) {
            // Made without a parent: a widget made on the column, which has
            // the layout already, is looked for in the whole layout when added.
            auto* row = new QWidget;
            row->setFixedHeight(kRowHeight);
            auto* parts = new QHBoxLayout(row);
            parts->addWidget(new QLabel(QStringLiteral("轨道 %1").arg(i), row));
            parts->addWidget(new QCheckBox(row));
            parts->addWidget(new QCheckBox(row));
            layout->addWidget(row);
        }
        area->setWidget(column);
        area->resize(358, 900);
        area->show();
        QCoreApplication::processEvents();
        area.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_PlainColumn)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        for (const char* size : {"10", "100", "1000"}) {
            const std::string label = std::string("track view open / plain column, ") + size + " tracks";
            reporter.PrintRatio(label.c_str(), std::string("BM_TrackViewOpen/") + size,
                                std::string("BM_PlainColumn/") + size);
        }
        const double times[] = {reporter.Seconds("BM_TrackViewOpen/100"), reporter.Seconds("BM_TrackViewOpen/1000"),
                                reporter.Seconds("BM_PlainColumn/100"), reporter.Seconds("BM_PlainColumn/1000")};
        if (std::all_of(std::begin(times), std::end(times), [](double t) { return t > 0.0; })) {
            const double ours = times[1] / times[0];
            const double anchor = times[3] / times[2];
            // Linear: growing by about the anchor's factor (10 times the rows),
            // not by its square.
            std::printf("growth from 100 to 1,000 tracks: track view %.1fx, plain column %.1fx: %s\n", ours, anchor,
                        ours <= 2.0 * anchor ? "linear" : "faster than linear");
        }
    });
}
