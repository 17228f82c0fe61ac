/*
 * Writes one of two stored volumes into whatever work is open when undo or redo runs, then tells
 * the audio bridge and repaints.
 */
#include "view/undo/command/MasterVolumeChangedCommand.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/audio/AudioBridge.h"
#include "models/works/WorkServices.h"
#include "works/bean/Work.h"

namespace vynoa {

MasterVolumeChangedCommand::MasterVolumeChangedCommand(QWidget* view, QUndoCommand* parent)
    : MasterVolumeChangedCommand(
          [guard = QPointer<QWidget>(view)] {
              // The guard turns null once the widget is destroyed, so a later undo skips the
              // repaint.
              if (guard) {
                  guard->update();
              }
          },
          parent) {}

MasterVolumeChangedCommand::MasterVolumeChangedCommand(std::function<void()> repaint, QUndoCommand* parent)
    : VNUndoCmd(parent, false, false), repaint(std::move(repaint)) {}

void MasterVolumeChangedCommand::SetOldVolume(float volume) {
    old_volume = volume;
}

void MasterVolumeChangedCommand::SetNewVolume(float volume) {
    new_volume = volume;
    // Six significant digits hide float noise: -3.1f, stored as about -3.0999999, shows as -3.1.
    setText(QStringLiteral("设置整体响度：") + QString::number(volume, 'g', 6));
}

void MasterVolumeChangedCommand::undo() {
    Apply(old_volume);
}

void MasterVolumeChangedCommand::redo() {
    Apply(new_volume);
}

void MasterVolumeChangedCommand::Apply(float volume) {
    // Without an open work the volume is dropped, but the repaint still runs.
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        work->GetMaster().SetVolume(volume);
        AudioBridge::GetInstance()->ModifyMasterVolume();
    }
    if (repaint) {
        repaint();
    }
}

}  // namespace vynoa
