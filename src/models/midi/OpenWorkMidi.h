#pragma once
// The MIDI export of the open work (WorkServices::OpenWork), for the editor's
// top toolbar: it asks HasExportableNotes before it opens the export dialog
// and calls ExportMidiFileLater with the path built from the dialog's answer.
// UI thread.

#include <QString>

#include <functional>

class QObject;

namespace vynoa {

// Whether some singing pattern of the open work holds a note; false while no
// work is open.
bool HasExportableNotes();

// Writes the open work's singing tracks to `path` (see the ExportMidiFile of
// midi/works/MidiExport.h); false when no work is open or the file cannot be
// written (an earlier file at `path` is then left as it was; `reason`, when
// given, receives what the system said).
bool ExportMidiFile(const QString& path, QString* reason = nullptr);

// The same without waiting: a copy of the open work is made here and written
// by a job on Qt's global pool, so the disk's syncs never hold the UI thread.
// `done` is called on the UI thread with the outcome (`reason`: what the
// system said, may be empty), unless `context` is gone by then.
void ExportMidiFileLater(const QString& path, QObject* context,
                         std::function<void(bool written, const QString& reason)> done);

}  // namespace vynoa
