#include "models/midi/OpenWorkMidi.h"

#include "midi/works/MidiExport.h"
#include "models/works/WorkServices.h"

#include <memory>

namespace vynoa {

bool HasExportableNotes() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && HasExportableNotes(*work);
}

bool ExportMidiFile(const QString& path) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && ExportMidiFile(*work, path);
}

}  // namespace vynoa
