/*
 * Turns what is done on a track head into undo steps. One-shot edits hand Step a lambda; Step
 * opens an EditStep, lets the lambda hang its commands under the step's parent, then commits, and
 * a step that does not open drops the edit. The pan knob and the reverb bar run as gestures on the
 * mixer instead: a press begins one, moves feed Set, and the finish leaves at most one command.
 * Both gestures drive the engine on each Set, but only pan also writes the model, so pan has to
 * remember its old value while reverb can still read it from the track.
 */
#include "view/track/TrackHeadActions.h"

#include <QPointer>
#include <QUndoCommand>

#include <utility>

#include "models/audio/AudioBridge.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "view/common/PanSetWidget.h"
#include "view/common/ReverbSetWidget.h"
#include "view/track/TrackState.h"
#include "view/undo/EditGesture.h"
#include "view/undo/GestureHost.h"
#include "view/undo/command/TrackColorCmd.h"
#include "view/undo/command/TrackNameCmd.h"
#include "view/undo/command/TrackPanCmd.h"
#include "view/undo/command/TrackReverbCmd.h"
#include "view/undo/command/TrackSingerCmd.h"
#include "view/undo/command/TrackSoloMuteCmd.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/Track.h"

namespace vynoa {

namespace {

// A gesture of a head's control: the control reads the pointer on its own
// scale and hands its value to Set as it goes; the step takes its name from
// its one command.
class ControlGesture : public EditGesture {
public:
    virtual void Set(float value) = 0;

    // Empty because AddCommands puts the command's own text on the parent. The pointer is ignored
    // below for a like reason: values arrive through Set, already on the control's scale.
    QString StepName() const override { return QString(); }
    void MoveTo(const QPointF&, Qt::KeyboardModifiers) override {}
};

// The pan knob's gesture: the track's pan and the engine follow the knob;
// one TrackPanCmd from the press's pan on release.
class PanGesture : public ControlGesture {
public:
    // `pressed` reads this->track, not the parameter, which has been moved from by then. This
    // relies on `track` being declared before `pressed`, since members are initialised in order of
    // declaration.
    PanGesture(TrackState* state, std::shared_ptr<Track> track, PanSetWidget* knob)
        : state(state), track(std::move(track)), knob(knob), pressed(this->track->GetPan()) {}

    // The model is written before the engine is told, because ModifyTrackVolume is handed only the
    // track and no pan value.
    void Set(float pan) override {
        track->SetPan(pan);
        AudioBridge::GetInstance()->ModifyTrackVolume(track);
    }
    void AddCommands(QUndoCommand* parent) override {
        // A release where the press was (a click, the press of a
        // double-click that opens the typing box) changes nothing: no step.
        if (track->GetPan() == pressed) {
            return;
        }
        auto* command = new TrackPanCmd(state, track, parent);
        // The track already carries the new pan here, so the old one can come only from `pressed`.
        // A drag from 0 to 0.3 gives old 0, new 0.3.
        command->SetOldPan(pressed);
        command->SetNewPan(track->GetPan());
        parent->setText(command->text());
    }
    // Set puts both model and engine back before the heads are told, so that they re-read the
    // restored pan and not the dragged one.
    void Restore() override {
        Set(pressed);
        if (knob) {
            knob->EndDrag();
        }
        state->TrackSettingsChanged(track);
    }

private:
    TrackState* state;
    const std::shared_ptr<Track> track;
    // A QPointer, as the knob may be destroyed while its gesture runs; Restore then still resets
    // the track and skips the widget.
    QPointer<PanSetWidget> knob;
    const float pressed;
};

// The reverb level bar's gesture: the engine plays the bar's level at once
// (the model keeps its level until the step); one TrackReverbCmd from the
// press's level on release.
class ReverbLevelGesture : public ControlGesture {
public:
    // `level` starts at the model's level, so a press released without a move compares equal in
    // AddCommands and makes no command.
    ReverbLevelGesture(TrackState* state, std::shared_ptr<SingTrack> track, ReverbSetWidget* bar)
        : state(state), track(std::move(track)), bar(bar), level(this->track->GetReverbDb()) {}

    void Set(float db) override {
        level = db;
        AudioBridge::GetInstance()->SetTrackReverb(track->GetAudioTrackId(), track->GetReverbType(), db);
    }
    void AddCommands(QUndoCommand* parent) override {
        // The switch and the preset as they are: the level changes neither.
        // A release at the model's level changes nothing: no step.
        if (level == track->GetReverbDb()) {
            return;
        }
        const bool on = track->IsReverbOpen();
        auto* command = new TrackReverbCmd(state, track, parent);
        // The model was not touched during the drag, so the track still gives the old level. With
        // the model at -12 and the bar released at -6, the command goes from -12 to -6.
        command->SetOldReverb(on, track->GetReverbType(), track->GetReverbDb());
        command->SetNewReverb(on, track->GetReverbType(), level);
        parent->setText(command->text());
    }
    void Restore() override {
        // The engine back to the model's level, which the gesture never
        // wrote.
        AudioBridge::GetInstance()->ModifyReverb(track);
        if (bar) {
            bar->EndDrag();
        }
        state->TrackSettingsChanged(track);
    }

private:
    TrackState* state;
    const std::shared_ptr<SingTrack> track;
    QPointer<ReverbSetWidget> bar;
    float level;
};

}  // namespace

TrackHeadActions::TrackHeadActions(TrackState* state, EditStep::Push push)
    : state(state), push(push), mixer(std::make_unique<GestureHost>(push, GestureHost::Gate::kUngated)) {}

// Defined here, where GestureHost is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TrackHeadActions::~TrackHeadActions() = default;

// `add` is called before Step returns, so the callers' lambdas may capture their locals by
// reference. With an empty name the step is called after its first command, which is looked up
// only if `add` made one.
void TrackHeadActions::Step(const QString& name, const std::function<void(QUndoCommand* parent)>& add) {
    EditStep step(name, push);
    if (!step.Open()) {
        return;
    }
    add(step.Parent());
    if (name.isEmpty() && step.ChildCount() > 0) {
        step.SetName(step.Parent()->child(0)->text());
    }
    step.Commit();
}

void TrackHeadActions::Rename(const std::shared_ptr<Track>& track, const QString& name) {
    if (name == track->GetName()) {
        return;
    }
    Step(QString(), [&](QUndoCommand* parent) {
        auto* command = new TrackNameCmd(state, track, parent);
        command->SetOldName(track->GetName());
        command->SetNewName(name);
    });
}

void TrackHeadActions::ToggleSolo(const std::shared_ptr<Track>& track) {
    const bool solo = track->IsSolo();
    const bool mute = track->IsMute();
    Step(QString(), [&](QUndoCommand* parent) {
        auto* command = new TrackSoloMuteCmd(state, track, parent);
        command->SetOldState(solo, mute);
        // Turning solo on clears mute; turning it off leaves mute as it was. So (solo, mute) goes
        // from (off, on) to (on, off), and from (on, off) to (off, off).
        command->SetNewState(!solo, solo ? mute : false);
    });
}

void TrackHeadActions::ToggleMute(const std::shared_ptr<Track>& track) {
    const bool solo = track->IsSolo();
    const bool mute = track->IsMute();
    Step(QString(), [&](QUndoCommand* parent) {
        auto* command = new TrackSoloMuteCmd(state, track, parent);
        command->SetOldState(solo, mute);
        // The mirror of ToggleSolo: (on, off) becomes (off, on), and (off, on) becomes (off, off),
        // so a solo cleared by muting does not come back with the next click.
        command->SetNewState(mute ? solo : false, !mute);
    });
}

void TrackHeadActions::SetReverb(const std::shared_ptr<Track>& track, bool old_on, int old_preset, float old_level,
                                 bool on, int preset, float level) {
    Step(QString(), [&](QUndoCommand* parent) {
        auto* command = new TrackReverbCmd(state, track, parent);
        // The old values are the caller's and are not checked against the track, so undo returns
        // to whatever was passed in.
        command->SetOldReverb(old_on, old_preset, old_level);
        command->SetNewReverb(on, preset, level);
    });
}

void TrackHeadActions::SetColor(const QList<std::shared_ptr<Track>>& tracks, const QString& color) {
    Step(QStringLiteral("设置轨道颜色"), [&](QUndoCommand* parent) {
        for (const std::shared_ptr<Track>& track : tracks) {
            // Compares with the colour the track has now. Colours set by PreviewColor must be put
            // back before this call, or the tracks already match and get no command.
            if (track->GetColor() != color) {
                auto* command = new TrackColorCmd(state, track, parent);
                command->SetOldColor(track->GetColor());
                command->SetNewColor(color);
            }
        }
    });
}

void TrackHeadActions::PreviewColor(const QList<std::shared_ptr<Track>>& tracks, const QString& color) {
    for (const std::shared_ptr<Track>& track : tracks) {
        track->SetColor(color);
        state->TrackSettingsChanged(track);
    }
    state->RepaintScene();
}

void TrackHeadActions::ReplaceSinger(const std::shared_ptr<Track>& track, const QString& singer_id) {
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    const SingerCenter* singers = SingerCenter::GetInstance();
    const std::shared_ptr<AISinger> dropped = singers->GetSingerById(singer_id);
    // Only a singer the catalogue knows can be rendered.
    if (!sing || singer_id == sing->GetAiSingerId() || !dropped) {
        return;
    }
    const std::shared_ptr<AISinger> current = singers->GetSingerById(sing->GetAiSingerId());
    QString name = track->GetName();
    if (current && !current->GetName().isEmpty()) {
        // Replaces each occurrence of the old singer's name: "Mia 2" becomes "Luna 2" when Mia
        // gives way to Luna. The empty-name test above matters, as QString::replace with an empty
        // search text would insert the new name between all the characters. If the catalogue does
        // not know the old singer, the name stays.
        name.replace(current->GetName(), dropped->GetName(), Qt::CaseSensitive);
    }
    const QString old_id = sing->GetAiSingerId();
    const QString old_name = track->GetName();
    Step(QStringLiteral("替换轨道歌手"), [&](QUndoCommand* parent) {
        auto* singer = new TrackSingerCmd(state, track, parent);
        singer->SetOldSingerId(old_id);
        singer->SetNewSingerId(singer_id);
        // Made even when the name stays the same. Sharing the parent with the singer command makes
        // one undo take back both.
        auto* rename = new TrackNameCmd(state, track, parent);
        rename->SetOldName(old_name);
        rename->SetNewName(name);
    });
}

void TrackHeadActions::PressPan(PanSetWidget* knob, const std::shared_ptr<Track>& track) {
    // The knob also identifies the gesture to the mixer, so MoveControl and FinishControl must be
    // given this same knob.
    mixer->Begin([&] { return std::make_unique<PanGesture>(state, track, knob); }, knob);
}

void TrackHeadActions::PressReverbLevel(ReverbSetWidget* bar, const std::shared_ptr<SingTrack>& track) {
    mixer->Begin([&] { return std::make_unique<ReverbLevelGesture>(state, track, bar); }, bar);
}

void TrackHeadActions::MoveControl(const void* control, float value) {
    if (mixer->IsRunningFor(control)) {
        // The cast is unchecked: pass only controls pressed through PressPan or PressReverbLevel.
        // The volume faders share this mixer, and their gestures cannot derive from
        // ControlGesture, which is local to this source.
        static_cast<ControlGesture*>(mixer->Running())->Set(value);
    }
}

void TrackHeadActions::FinishControl(const void* control, float value) {
    if (mixer->IsRunningFor(control)) {
        // The release value is set first, so that the step is made from it and not from the last
        // move.
        static_cast<ControlGesture*>(mixer->Running())->Set(value);
        mixer->Finish();
    }
}

}  // namespace vynoa
