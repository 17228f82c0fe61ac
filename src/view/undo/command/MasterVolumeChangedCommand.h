#pragma once
// One finished gesture on the master volume fader: redo and undo write the
// open work's master volume, have the audio bridge re-send it and repaint
// the fader. Neither a rendering pass nor playback is disturbed by it.

#include <functional>

#include "view/undo/VNUndoCmd.h"

class QWidget;

namespace vynoa {

class MasterVolumeChangedCommand : public VNUndoCmd {
public:
    // `view` is the master fader, repainted after each change while it
    // lives; the command keeps only a guarded repaint of it.
    explicit MasterVolumeChangedCommand(QWidget* view, QUndoCommand* parent = nullptr);
    // The same with the repaint given as a call (empty: none).
    explicit MasterVolumeChangedCommand(std::function<void()> repaint, QUndoCommand* parent = nullptr);

    // The master volume (dB) undo restores.
    void SetOldVolume(float volume);
    // The master volume (dB) redo sets; also names the command.
    void SetNewVolume(float volume);

    void undo() override;
    void redo() override;

private:
    void Apply(float volume);

    // The toolbar holding the fader may go before the stack is cleared: the
    // call checks that the fader still lives.
    std::function<void()> repaint;
    float old_volume = 0.0f;
    float new_volume = 0.0f;
};

}  // namespace vynoa
