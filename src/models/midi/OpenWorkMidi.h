#pragma once
// The MIDI export of the open work (WorkServices::OpenWork), for the editor's
// top toolbar: it asks HasExportableNotes before it opens the export dialog
// and calls ExportMidiFile with the path built from the dialog's answer.
// UI thread.

#include <QString>

namespace vynoa {

// Whether some singing pattern of the open work holds a note; false while no
// work is open.
bool HasExportableNotes();

// Writes the open work's singing tracks to `path` (see the ExportMidiFile of
// midi/works/MidiExport.h); false when no work is open or the file cannot be
// written (an earlier file at `path` is then left as it was; `reason`, when
// given, receives what the system said).
bool ExportMidiFile(const QString& path, QString* reason = nullptr);

}  // namespace vynoa
