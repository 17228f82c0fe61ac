#pragma once
// A singing track's reverb: switch, preset and level (dB). When the switch
// state differs between old and new, only the switch is sent to the engine;
// otherwise preset and level are. The comparison is of the two stored
// switch states, so undo makes the same choice as redo. Made only for
// singing tracks.

#include "view/undo/command/TrackFieldCmd.h"

namespace vynoa {


struct ReverbSetting {
    bool on = false;
    int preset = 0;
    float level_db = 0.0f;
};

class TrackReverbCmd : public TrackFieldCmd<ReverbSetting> {
public:
    TrackReverbCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    void SetOldReverb(bool on, int preset, float level_db);
    void SetNewReverb(bool on, int preset, float level_db);

protected:
    void Apply(const ReverbSetting& reverb) override;

private:
    bool old_on = false;
    bool new_on = false;
};

}  // namespace vynoa
