// The pitch line of the piano roll painted over 1600 exposed columns, with
// rendered and edited pitch on every column, into a 1600 x 900 ARGB32 image:
//
//   PitchLinePaint: PitchLineEditor::Paint (both lines read from the work,
//                   smoothed and drawn);
//   TwoPolylines:   the anchor: the same two lines, already computed and
//                   smoothed, drawn as two QPainter::drawPolyline calls with
//                   the same pens.
//
// The goal: the paint at most 3 times the anchor. The ratio is printed after
// the table.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "CurveSong.h"
#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "util/PitchUtil.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PitchLineEditor.h"
#include "works/bean/FragmentSpan.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
// 0.05 pixels per tick at factor 1: 1600 columns are 32,000 ticks.
constexpr int kTicks = 32000;
constexpr double kTicksPerSecond = bench::CurveSong::kTicksPerSecond;

// Pitches whose rows lie inside the image (19 pixels a key, pitch 128 at
// y 0): the rendered line a slow wave around 95, the edited one bends of
// two seconds around 97.
double RenderedPitch(double seconds) {
    return 95.0 + 4.0 * std::sin(seconds * 0.9);
}
double EditedPitch(int tick) {
    return 97.0 + 2.0 * std::sin(tick / kTicksPerSecond * M_PI);
}

// The rendered pitch on every column, the edited pitch on every tick.
struct PitchSong : bench::CurveSong {
    PitchSong() : CurveSong(kTicks) {
        work->SetBaseParameter(WholeSpan(), Frames([](double seconds) { return MidiToHz(RenderedPitch(seconds)); }),
                               {});
        EditEveryTick(kCurvePitch, EditedPitch);
    }
};

// The piano roll's state over the song, in pitch mode, with unzoomed axes
// and no view.
struct PitchRig {
    PitchRig() : services(WorkServices::WithOpenWork(song.work)) {
        x_axis = new ScaledXAxis(nullptr, &state);
        y_axis = new PianoScaleYAxis(&state, 1.0);
        state.SetAxes(x_axis, y_axis);
        state.SwitchPattern(song.track, song.pattern);
        state.SetPitchMode(true);
    }
    PitchSong song;
    WorkServices::Scoped services;
    PianoState state;
    ScaledXAxis* x_axis = nullptr;
    PianoScaleYAxis* y_axis = nullptr;
};

void BM_PitchLinePaint(benchmark::State& bench) {
    PitchRig rig;
    PitchLineEditor editor(&rig.state, nullptr);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    const QRectF exposed(0, 0, kWidth, kHeight);
    for (auto _ : bench) {
        QPainter painter(&image);
        editor.Paint(&painter, exposed);
    }
    // The edited pitch must have been drawn: white in the middle column.
    bool white = false;
    for (int y = 0; y < kHeight; ++y) {
        white = white || qGray(image.pixel(kWidth / 2, y)) > 235;
    }
    if (!white) {
        bench.SkipWithError("the pitch line was not drawn");
    }
}

void BM_TwoPolylines(benchmark::State& bench) {
    PitchRig rig;
    // The lines the editor draws: per column the row of each pitch,
    // smoothed the same way.
    QVector<float> raw_rendered;
    QVector<float> raw_edited;
    for (int c = 0; c < kWidth; ++c) {
        const int tick = rig.x_axis->SceneXToTick(c);
        raw_rendered.append(static_cast<float>(rig.y_axis->PitchToY(RenderedPitch(tick / kTicksPerSecond))));
        raw_edited.append(static_cast<float>(rig.y_axis->PitchToY(EditedPitch(tick))));
    }
    QVector<float> smoothed;
    QVector<QPointF> rendered;
    QVector<QPointF> edited;
    PitchLineEditor::Smooth(raw_rendered, smoothed);
    for (int c = 0; c < kWidth; ++c) {
        rendered.append(QPointF(c, smoothed[c]));
    }
    PitchLineEditor::Smooth(raw_edited, smoothed);
    for (int c = 0; c < kWidth; ++c) {
        edited.append(QPointF(c, smoothed[c]));
    }
    const QPen grey(QColor(192, 192, 192), 1.0);
    const QPen white(QBrush(Qt::white), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    for (auto _ : bench) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(grey);
        painter.drawPolyline(rendered.constData(), static_cast<int>(rendered.size()));
        painter.setPen(white);
        painter.drawPolyline(edited.constData(), static_cast<int>(edited.size()));
    }
}

}  // namespace

BENCHMARK(BM_PitchLinePaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoPolylines)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: the pitch line's paint at most 3 times the two polylines.\n");
        reporter.PrintRatio("pitch line paint / two polylines", "BM_PitchLinePaint", "BM_TwoPolylines");
    });
}
