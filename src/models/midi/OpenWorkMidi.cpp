#include "models/midi/OpenWorkMidi.h"

#include <QDir>
#include <QFileInfo>

#include "midi/works/MidiExport.h"
#include "models/works/WorkServices.h"

#include <memory>

namespace vynoa {

bool HasExportableNotes() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && HasExportableNotes(*work);
}

bool ExportMidiFile(const QString& path, QString* reason) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return false;
    }
    // The folder offered first (the desktop) may not exist on this account;
    // the audio export makes its folder too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ExportMidiFile(*work, path, reason);
}

}  // namespace vynoa
