#pragma once
// One finished gesture on the master volume fader: redo and undo write the
// open work's master volume, have the audio bridge re-send it and repaint
// the fader. Neither a rendering pass nor playback is disturbed by it.

#include <QPointer>
#include <QWidget>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class MasterVolumeChangedCommand : public VNUndoCmd {
public:
    // `view` is the master fader, repainted after each change.
    explicit MasterVolumeChangedCommand(QWidget* view, QUndoCommand* parent = nullptr);

    // The master volume (dB) undo restores.
    void SetOldVolume(float volume);
    // The master volume (dB) redo sets; also names the command.
    void SetNewVolume(float volume);

    void undo() override;
    void redo() override;

private:
    void Apply(float volume);

    // Guarded: the toolbar holding the fader may go before the stack is
    // cleared.
    QPointer<QWidget> view;
    float old_volume = 0.0f;
    float new_volume = 0.0f;
};

}  // namespace vynoa
