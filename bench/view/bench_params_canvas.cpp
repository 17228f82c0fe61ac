// The curve canvas of a parameter panel painted at 1600 x 150, power edited
// on every column over its rendered reference, volume previewed:
//
//   ParamsCanvasPaint: one RightWidget paint (the three lines read from the
//                      work, smoothed and drawn) into an ARGB32 image;
//   PlainCurveDrawing: the anchor: the same points, already computed and
//                      smoothed, drawn into an image of the same size as two
//                      QPainter::drawPolyline calls (reference and edit) and
//                      one filled polygon (the preview).
//
// The goal: the paint at most 3 times the anchor. The ratio is printed after
// the table.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "CurveSong.h"
#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/params/RightWidget.h"
#include "works/bean/FragmentSpan.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 150;
// 0.05 pixels per tick at factor 1: 1600 columns are 32,000 ticks.
constexpr int kTicks = 32000;
constexpr double kTicksPerSecond = bench::CurveSong::kTicksPerSecond;

// The rendered power a slow wave, the edited power a faster one.
double RenderedPower(double seconds) {
    return 0.5 + 0.3 * std::sin(seconds * 0.9);
}
double EditedPower(int tick) {
    return 0.6 + 0.25 * std::sin(tick / kTicksPerSecond * M_PI);
}

// The rendered power on every column, the edited power on every tick.
struct PowerSong : bench::CurveSong {
    PowerSong() : CurveSong(kTicks) {
        work->SetAdditionParameter(WholeSpan(), Frames(RenderedPower));
        EditEveryTick(kCurvePower, EditedPower);
    }
};

// The piano roll's state over the song with an unzoomed time axis and no
// view, and one canvas editing power and previewing volume.
struct CanvasRig {
    CanvasRig() : services(WorkServices::WithOpenWork(song.work)) {
        x_axis = new ScaledXAxis(nullptr, &state);
        y_axis = new PianoScaleYAxis(&state, 1.0);
        state.SetAxes(x_axis, y_axis);
        state.SwitchPattern(song.track, song.pattern);
        canvas = std::make_unique<RightWidget>(nullptr, &state, x_axis);
        canvas->SetEditType(kCurvePower);
        canvas->SetPreviewType(kCurveVolume);
        canvas->resize(kWidth, kHeight);
    }
    PowerSong song;
    WorkServices::Scoped services;
    PianoState state;
    ScaledXAxis* x_axis = nullptr;
    PianoScaleYAxis* y_axis = nullptr;
    std::unique_ptr<RightWidget> canvas;
};

void BM_ParamsCanvasPaint(benchmark::State& bench) {
    CanvasRig rig;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    for (auto _ : bench) {
        rig.canvas->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // The edited power must have been drawn: white in the middle column.
    bool white = false;
    for (int y = 0; y < kHeight; ++y) {
        white = white || qGray(image.pixel(kWidth / 2, y)) > 200;
    }
    if (!white) {
        bench.SkipWithError("the edit line was not drawn");
    }
}

void BM_PlainCurveDrawing(benchmark::State& bench) {
    CanvasRig rig;
    // The points the canvas draws: per column the y of each line, smoothed
    // the same way.
    QVector<float> raw_reference;
    QVector<float> raw_edited;
    QVector<float> raw_preview;
    for (int c = 0; c < kWidth; ++c) {
        const int tick = rig.x_axis->ViewportXToTick(c);
        raw_reference.append(static_cast<float>((1.0 - RenderedPower(tick / kTicksPerSecond)) * kHeight));
        raw_edited.append(static_cast<float>((1.0 - EditedPower(tick)) * kHeight));
        raw_preview.append(static_cast<float>(kHeight / 2.0));
    }
    QVector<float> smoothed;
    QVector<QPointF> reference;
    QVector<QPointF> edited;
    QPolygonF preview;
    PitchLineEditor::Smooth(raw_reference, smoothed);
    for (int c = 0; c < kWidth; ++c) {
        reference.append(QPointF(c, smoothed[c]));
    }
    PitchLineEditor::Smooth(raw_edited, smoothed);
    for (int c = 0; c < kWidth; ++c) {
        edited.append(QPointF(c, smoothed[c]));
    }
    PitchLineEditor::Smooth(raw_preview, smoothed);
    for (int c = 0; c < kWidth; ++c) {
        preview.append(QPointF(c, smoothed[c]));
    }
    preview.append(QPointF(kWidth, smoothed[kWidth - 1]));
    preview.append(QPointF(kWidth, kHeight));
    preview.append(QPointF(0, kHeight));
    const QPen grey(QColor(192, 192, 192), 1.0);
    const QPen white(Qt::white, 1.0);
    const QColor fill(255, 255, 255, 0x1A);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    for (auto _ : bench) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(preview);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(grey);
        painter.drawPolyline(reference.constData(), static_cast<int>(reference.size()));
        painter.setPen(white);
        painter.drawPolyline(edited.constData(), static_cast<int>(edited.size()));
    }
}

}  // namespace

BENCHMARK(BM_ParamsCanvasPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCurveDrawing)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: the canvas's paint at most 3 times the plain drawing.\n");
        reporter.PrintRatio("canvas paint / plain drawing", "BM_ParamsCanvasPaint", "BM_PlainCurveDrawing");
    });
}
