#pragma once
// Transposes an audio pattern (semitones): the model, the engine (which
// re-reads the pitch shift) and a repaint of the track's patterns, where the
// item shows the value. Leaves rendering and playback running. The creator
// names the command.

#include <memory>

#include "view/undo/VNUndoCmd.h"
#include "view/undo/command/FieldCmd.h"

namespace vynoa {

class AudioPattern;
class PatternItemsView;

class PatternToneCmd : public FieldCmd<VNUndoCmd, float> {
public:
    PatternToneCmd(PatternItemsView* view, std::shared_ptr<AudioPattern> pattern, QUndoCommand* parent = nullptr);

    void SetNewTone(float semitones) { SetNew(semitones); }
    void SetOldTone(float semitones) { SetOld(semitones); }

protected:
    void Apply(const float& semitones) override;

private:
    PatternItemsView* view;
    std::shared_ptr<AudioPattern> pattern;
};

}  // namespace vynoa
