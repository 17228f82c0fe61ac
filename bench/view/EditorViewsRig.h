#pragma once
// The editor's two views of one work in one 1600 x 900 window, offscreen:
// the track view over the roll, one singing track whose one pattern holds
// `notes` stepped notes (the piano-roll benchmarks' pattern), open in both.
// The roll takes 3/5 of the height, or `roll_height` pixels: the editor's
// rolls are 524 and 390 px high, too short for two octaves of keys of 19 px,
// so there the keys shrink.

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "LargeWork.h"
#include "models/works/WorkServices.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa::bench {

struct EditorViewsRig {
    static constexpr int kStepTicks = 120;
    static constexpr int kNoteTicks = 100;
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 900;

    // The editor's roll heights.
    static constexpr int kEditorRollTall = 524;
    static constexpr int kEditorRollShort = 390;

    explicit EditorViewsRig(int notes, int roll_height = 0)
        : song(notes, kStepTicks, kNoteTicks, notes * kStepTicks),
          services(WorkServices::WithOpenWork(song.work)),
          window(std::make_unique<QWidget>()) {
        window->setObjectName(QStringLiteral("editor_like"));
        track_state = new TrackState(window.get());
        auto* track_view = new TrackWidget(track_state, window.get());
        roll = new PianoWidget(&piano_state, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(track_view, 2);
        layout->addWidget(roll, 3);
        if (roll_height > 0) {
            roll->setFixedHeight(roll_height);
        }
        window->resize(kWidth, kHeight);
        window->show();
        track_state->SyncAllTrackToScene(true);
        piano_state.SwitchPattern(song.track, song.pattern);
        QCoreApplication::processEvents();
    }
    ~EditorViewsRig() {
        // The views point at their states: they go first.
        delete roll;
        delete track_state->GetView();
        window.reset();
    }
    EditorViewsRig(const EditorViewsRig&) = delete;
    EditorViewsRig& operator=(const EditorViewsRig&) = delete;

    TrackWidget* TrackView() const { return track_state->GetView(); }

    SteppedSong song;
    WorkServices::Scoped services;
    std::unique_ptr<QWidget> window;
    PianoState piano_state;
    TrackState* track_state = nullptr;
    PianoWidget* roll = nullptr;
};

}  // namespace vynoa::bench
