#pragma once
// A shown track view for the benchmarks, offscreen: its state, the view and
// the header column side by side in a 1600 x 900 window, over a work of
// `tracks` singing tracks with one pattern each (at `pattern_start(i)` for
// track i), opened once.

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

#include "models/works/WorkServices.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa::bench {

struct TrackViewRig {
    static constexpr int kPatternTicks = 1920;

    std::shared_ptr<Work> work;
    std::unique_ptr<WorkServices::Scoped> services;
    std::unique_ptr<QWidget> window;
    TrackState* state = nullptr;
    TrackSingerWidget* column = nullptr;

    explicit TrackViewRig(int tracks, const std::function<int(int)>& pattern_start = [](int) { return 0; }) {
        work = std::make_shared<Work>();
        work->AddTempo(0, 120.0f);
        work->AddBeat(0, 4, 4);
        work->SetDuration(96000);
        for (int i = 0; i < tracks; ++i) {
            auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
            track->SetName(QStringLiteral("轨道 %1").arg(i));
            track->AddPattern(std::make_shared<SingPattern>(pattern_start(i), kPatternTicks));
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
    ~TrackViewRig() {
        // The column and the view point at the state: they go first.
        delete column;
        delete state->GetView();
        window.reset();
    }
};

}  // namespace vynoa::bench
