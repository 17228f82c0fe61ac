/*
 * Passes each static call to the set of functions installed at that moment, so callers need not
 * know the audio bridge; the program's own set forwards to the AudioBridge singleton.
 */
#include "view/create/OutputDevices.h"

#include "models/audio/AudioBridge.h"

namespace vynoa {

QStringList OutputDevices::Functions::ProgramNames() {
    return AudioBridge::GetInstance()->GetOutputDeviceNames();
}

QString OutputDevices::Functions::ProgramCurrent() {
    return AudioBridge::GetInstance()->GetCurrentOutputDeviceName();
}

void OutputDevices::Functions::ProgramSet(const QString& name) {
    AudioBridge::GetInstance()->SetOutputDevice(name);
}

QStringList OutputDevices::Names() {
    // Looked up afresh on each call, so a replacement takes effect from the next one.
    return InstalledSeam<Functions>().names();
}

QString OutputDevices::Current() {
    return InstalledSeam<Functions>().current();
}

void OutputDevices::Set(const QString& name) {
    InstalledSeam<Functions>().set(name);
}

}  // namespace vynoa
