#pragma once
// Transposes an audio pattern (semitones): the model, the engine (which
// re-reads the pitch shift) and a repaint of the track scene, where the item
// shows the value. Leaves rendering and playback running. The creator names
// the command.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class AudioPattern;
class TrackState;

class PatternToneCmd : public VNUndoCmd {
public:
    PatternToneCmd(TrackState* state, std::shared_ptr<AudioPattern> pattern, QUndoCommand* parent = nullptr);

    void SetNewTone(float semitones) { new_tone = semitones; }
    void SetOldTone(float semitones) { old_tone = semitones; }

    void undo() override;
    void redo() override;

private:
    void Apply(float semitones);

    float old_tone = 0.0f;
    float new_tone = 0.0f;
    TrackState* state;
    std::shared_ptr<AudioPattern> pattern;
};

}  // namespace vynoa
