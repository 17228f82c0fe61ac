// The audio pattern item of the track view with a 10-minute stereo clip
// (4,800 peak values per second and channel) at 120 BPM, painted offscreen
// through a 1600-pixel wide exposure, as a view of that width shows it.
//
//   AudioItem_Paint/<zoom>:       a paint whose exposure moves to columns the
//                                 waveform image does not hold yet, so the
//                                 image is rebuilt (the cost of scrolling to
//                                 a new part of the clip);
//   AudioItem_PaintCached/<zoom>: a repaint of the same columns (the image
//                                 reused);
//   AudioItem_TailDragStep:       one step of a tail drag at zoom 30 (the
//                                 resizer, the item placed again) and the
//                                 paint that follows, which rebuilds the
//                                 image for the new body size.
//
// Zoom 1 makes the clip 28,800 pixels wide, zoom 30 864,000. The counter
// image_bytes is the waveform image's size; the image of the whole body,
// which the item does not build, would take width × 68 × 4 bytes. There is
// no anchor: the figures are reported as they are.
#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "WidgetBenchMain.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/AudioPatternItem.h"
#include "view/track/PatternResizer.h"
#include "view/track/TrackState.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/track/AudioTrack.h"

using namespace vynoa;

namespace {

constexpr double kClipSeconds = 600.0;
constexpr int kTicksPerSecond = 960;  // 120 BPM
constexpr int kClipTicks = static_cast<int>(kClipSeconds * kTicksPerSecond);
constexpr int kExposedWidth = 1600;

struct Fixture {
    std::shared_ptr<Work> work;
    std::unique_ptr<WorkServices::Scoped> services;
    std::unique_ptr<TrackState> state;
    std::unique_ptr<ScaledXAxis> x_axis;
    std::unique_ptr<TrackScaleYAxis> y_axis;
    std::unique_ptr<QGraphicsScene> scene;
    std::shared_ptr<AudioPattern> clip;
    AudioPatternItem* item = nullptr;

    explicit Fixture(double zoom) {
        work = std::make_shared<Work>();
        work->AddTempo(0, 120.0f);
        work->AddBeat(0, 4, 4);
        work->SetDuration(kClipTicks * 2);
        services = std::make_unique<WorkServices::Scoped>(WorkServices::WithOpenWork(work));
        auto track = std::make_shared<AudioTrack>();
        clip = std::make_shared<AudioPattern>(QStringLiteral("clip.wav"), QStringLiteral("clip"), 0, kClipTicks, 0,
                                              kClipTicks);
        clip->SetPlayDurTime(kClipSeconds);
        clip->SetRealDurTime(kClipSeconds);
        AudioPattern::WavePeaks peaks;
        const int count = static_cast<int>(kClipSeconds * AudioPatternItem::kPeaksPerSecond);
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<float> values(count);
            for (int i = 0; i < count; ++i) {
                values[i] = static_cast<float>(std::sin(i * 0.01 + channel) * (0.3 + 0.6 * ((i / 9600) % 2)));
            }
            peaks.push_back(std::move(values));
        }
        clip->SetWavePeaks(std::move(peaks));
        clip->SetWavePeaksReady(true);
        track->AddPattern(clip);
        work->AddTrack(track);

        state = std::make_unique<TrackState>();
        x_axis = std::make_unique<ScaledXAxis>(nullptr, nullptr, ScaledXAxis::kUnitSize, zoom);
        y_axis = std::make_unique<TrackScaleYAxis>(nullptr, 1.0);
        state->SetAxes(x_axis.get(), y_axis.get());
        scene = std::make_unique<QGraphicsScene>();
        item = new AudioPatternItem(state.get(), track, clip);
        scene->addItem(item);
        item->RefreshGeometry();
    }
    ~Fixture() {
        scene.reset();  // deletes the item before the state
    }

    void Paint(QPainter& painter, double first_column) {
        QStyleOptionGraphicsItem option;
        option.exposedRect = QRectF(first_column, 0.0, kExposedWidth, item->Height());
        painter.save();
        painter.translate(-first_column, 0.0);
        item->paint(&painter, &option, nullptr);
        painter.restore();
    }

    void Report(benchmark::State& bench) const {
        const QImage* image = item->GetWaveImage();
        bench.counters["image_bytes"] = image ? static_cast<double>(image->sizeInBytes()) : 0.0;
        bench.counters["body_px"] = item->Width();
    }
};

void BM_AudioItem_Paint(benchmark::State& bench) {
    Fixture fixture(static_cast<double>(bench.range(0)));
    QImage target(kExposedWidth, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    // Far enough apart that no image holds both exposures.
    const double span = 2.0 * (kExposedWidth + 2 * AudioPatternItem::kImageMargin);
    const double last = fixture.item->Width() - kExposedWidth;
    double column = 0.0;
    for (auto _ : bench) {
        fixture.Paint(painter, column);
        column = column + span > last ? 0.0 : column + span;
    }
    fixture.Report(bench);
}

void BM_AudioItem_PaintCached(benchmark::State& bench) {
    Fixture fixture(static_cast<double>(bench.range(0)));
    QImage target(kExposedWidth, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    const double column = fixture.item->Width() / 2;
    fixture.Paint(painter, column);
    for (auto _ : bench) {
        fixture.Paint(painter, column);
    }
    fixture.Report(bench);
}

void BM_AudioItem_TailDragStep(benchmark::State& bench) {
    Fixture fixture(30.0);
    QImage target(kExposedWidth, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    PatternResizer resizer(fixture.state.get());
    // The tail dragged back and forth by a beat near the clip's end.
    const double end_x = fixture.x_axis->TickToSceneX(kClipTicks - 480);
    const double step = fixture.x_axis->TickToSceneX(480) - fixture.x_axis->TickToSceneX(0);
    bool back = false;
    for (auto _ : bench) {
        resizer.DragEnd(QPointF(back ? end_x - step : end_x, 0.0), fixture.item);
        fixture.Paint(painter, fixture.item->Width() - kExposedWidth);
        back = !back;
    }
    fixture.Report(bench);
}

}  // namespace

BENCHMARK(BM_AudioItem_Paint)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioItem_PaintCached)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioItem_TailDragStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv);
}
