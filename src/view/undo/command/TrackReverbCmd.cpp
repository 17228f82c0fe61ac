/*
 * Writes switch, preset and level into a singing track, tells the audio bridge through one of two
 * calls and refreshes the head. The setters keep the switch states a second time, beside the
 * values handed to the base, because Apply is given one side and needs both to choose the call.
 */
#include "view/undo/command/TrackReverbCmd.h"

#include "models/audio/AudioBridge.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {


TrackReverbCmd::TrackReverbCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent)
    : TrackFieldCmd(view, std::move(track), parent, false, false) {
    setText(QStringLiteral("设置轨道混响"));
}

void TrackReverbCmd::SetOldReverb(bool on, int preset, float level_db) {
    old_on = on;
    SetOld({on, preset, level_db});
}

void TrackReverbCmd::SetNewReverb(bool on, int preset, float level_db) {
    new_on = on;
    SetNew({on, preset, level_db});
}

void TrackReverbCmd::Apply(const ReverbSetting& reverb) {
    // The cast gives null for a null track as well as for one of another type.
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    if (!sing) {
        return;
    }
    sing->SetReverbOpen(reverb.on);
    sing->SetReverbType(reverb.preset);
    sing->SetReverbDb(reverb.level_db);
    // On to on with a new level takes the first branch; off to on takes the second, in both
    // directions.
    if (old_on == new_on) {
        AudioBridge::GetInstance()->ModifyReverb(track);
    } else {
        AudioBridge::GetInstance()->ModifyReverbSwitch(track);
    }
    Refresh();
}

}  // namespace vynoa
