/*
 * Writes both flags into the track, then updates the engine, the head, the patterns and the piano
 * module, in that order.
 */
#include "view/undo/command/TrackSoloMuteCmd.h"

#include "models/audio/AudioBridge.h"
#include "models/module/PianoModuleService.h"
#include "works/bean/track/Track.h"

namespace vynoa {


TrackSoloMuteCmd::TrackSoloMuteCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent)
    : TrackFieldCmd(view, std::move(track), parent, false, false) {
    setText(QStringLiteral("设置独奏或静音"));
}

void TrackSoloMuteCmd::Apply(const SoloMute& flags) {
    if (!track) {
        return;
    }
    track->SetSolo(flags.solo);
    track->SetMute(flags.mute);
    // Takes no track, so both flags must be in the model before this call.
    AudioBridge::GetInstance()->ModifySoloOrMute();
    Refresh();
    if (view) {
        view->RepaintPatterns();
    }
    // Sent without a view too, and also when just the mute flag differs.
    emit PianoModuleService::GetInstance()->TrackSoloChanged(track);
}

}  // namespace vynoa
