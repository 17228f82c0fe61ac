// Hand-painted controls of the views, offscreen.
//   BM_VolumeFaderMeter: one level reading and one repaint of a 200 × 12
//   track fader into an image. Goal: at most 50 µs, so that 30 metered
//   faders at 60 readings a second take under a tenth of the UI thread.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/track/VolumeSetWidget.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

static void BM_VolumeFaderMeter(benchmark::State& state) {
    auto work = std::make_shared<Work>();
    auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
    work->AddTrack(track);
    track->SetVolume(-6.0f);
    WorkServices::Scoped services(WorkServices::WithOpenWork(work));
    VolumeSetWidget fader(nullptr, track);
    fader.resize(200, 12);
    QImage image(fader.size(), QImage::Format_ARGB32_Premultiplied);
    float level = 0.0f;
    for (auto _ : state) {
        level = level > 1.0f ? 0.01f : level + 0.013f;  // sweeps the meter, lighting the clip light at times
        fader.SetRms(level, level * 0.9f);
        fader.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_VolumeFaderMeter)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv);
}
