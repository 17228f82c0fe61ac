#pragma once
// The edits the track heads (SingerHeadItem) hand to the track view's
// state: rename, solo, mute, the reverb switch and preset, colour (with
// its preview), the singer dropped on a head, and the gestures of the pan
// knob and the reverb level bar. Each is one undo step through the state's
// push; the step's command applies the change to the model and the engine
// and has the heads re-read their track. Solo, mute, name, reverb switch
// and preset, colour and singer wait for the editing gate (refused while a
// rendering pass reads the model: nothing changes); the pan and the reverb
// level, like the volume, are applied by the engine at once and never read
// by a pass, so their gestures run through the heads' ungated gesture host
// (`Mixer`), which the volume faders of the heads share.
//
// One per TrackState, made with its push. UI thread only.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "view/undo/EditStep.h"

class QUndoCommand;

namespace vynoa {

class GestureHost;
class PanSetWidget;
class ReverbSetWidget;
class SingTrack;
class Track;
class TrackState;

class TrackHeadActions {
public:
    TrackHeadActions(TrackState* state, EditStep::Push push);
    ~TrackHeadActions();
    TrackHeadActions(const TrackHeadActions&) = delete;
    TrackHeadActions& operator=(const TrackHeadActions&) = delete;

    // The ungated host of the heads' pan knobs, reverb level bars and
    // volume faders.
    GestureHost* Mixer() const { return mixer.get(); }

    // A new name (nothing when it is the track's).
    void Rename(const std::shared_ptr<Track>& track, const QString& name);
    // Solo off, or mute off and solo on.
    void ToggleSolo(const std::shared_ptr<Track>& track);
    // Mute off, or mute on and solo off.
    void ToggleMute(const std::shared_ptr<Track>& track);
    // The reverb of a singing track from (old_on, old_preset, old_level) to
    // (on, preset, level).
    void SetReverb(const std::shared_ptr<Track>& track, bool old_on, int old_preset, float old_level, bool on,
                   int preset, float level);
    // One step "设置轨道颜色" for the tracks whose colour differs.
    void SetColor(const QList<std::shared_ptr<Track>>& tracks, const QString& color);
    // Shows `color` on the tracks without a step (the colour dialog's
    // preview; the dialog puts the colours back itself).
    void PreviewColor(const QList<std::shared_ptr<Track>>& tracks, const QString& color);
    // One step "替换轨道歌手": the singer the catalogue knows as
    // `singer_id`, and the old singer's name replaced by the new one's in
    // the track's name. Nothing for an unknown singer or the same one.
    void ReplaceSinger(const std::shared_ptr<Track>& track, const QString& singer_id);

    // The gestures of a head's controls, each pressed here (a running
    // gesture of the mixer is aborted first), then moved and finished with
    // the control's value (MoveControl, FinishControl); a gesture that ends
    // otherwise (Escape, a press whose release never came) puts the press's
    // value back and ends the control's drag. Moves and finishes of a
    // control whose gesture no longer runs do nothing.
    //
    // The pan knob: the track's pan and the engine follow at once; one step
    // "设置声相：…" from the track's pan at the press.
    void PressPan(PanSetWidget* knob, const std::shared_ptr<Track>& track);
    // The reverb level bar of a singing track: the engine follows at once,
    // the model at the finish; one step "设置轨道混响" from the track's
    // level at the press (switch and preset as they are).
    void PressReverbLevel(ReverbSetWidget* bar, const std::shared_ptr<SingTrack>& track);
    void MoveControl(const void* control, float value);
    void FinishControl(const void* control, float value);

private:
    // One step named `name` (empty: after its first command), `add` making
    // its commands; nothing while the gate is closed.
    void Step(const QString& name, const std::function<void(QUndoCommand* parent)>& add);

    TrackState* state;
    EditStep::Push push;
    std::unique_ptr<GestureHost> mixer;
};

}  // namespace vynoa
