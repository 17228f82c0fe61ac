#pragma once
// The top toolbar's doors to the export dialogs and the MIDI writer.
// The toolbar calls the static functions; the program's defaults open the
// real dialogs (ExportAudioSettingDialog, ExportMidiDialog) and write
// through the open work's MIDI export, and a test installs recording
// stand-ins through a `TopBarExport::Scoped` (ScopedSeam). UI thread;
// install while nothing calls through the seam.

#include <QString>

#include <functional>

#include "models/module/ScopedSeam.h"

class QObject;
class QWidget;

namespace vynoa {

class TopBarExport {
public:
    // The outcome of a MIDI export.
    using MidiDone = std::function<void(bool written, const QString& reason)>;

    // The functions behind the static calls; `Functions{}` is the program's.
    struct Functions {
        // Opens the audio export dialog window-modal on `parent` and returns
        // at once.
        std::function<void(QWidget* parent)> open_audio_dialog = ProgramOpenAudioDialog;
        // Whether the open work has a note to export.
        std::function<bool()> has_exportable_notes = ProgramHasExportableNotes;
        // Runs the MIDI export dialog modally; true with the chosen name and
        // folder when the user confirmed.
        std::function<bool(QString* file_name, QString* save_path)> ask_midi_target = ProgramAskMidiTarget;
        // Writes the open work's MIDI file off the UI thread and returns at
        // once; `done` comes later on the UI thread (unless `context` is gone
        // by then), false when the file was not written, with what the system
        // said in `reason` (may be empty).
        std::function<void(const QString& path, QObject* context, MidiDone done)> export_midi_file =
            ProgramExportMidiFile;

        static void ProgramOpenAudioDialog(QWidget* parent);
        static bool ProgramHasExportableNotes();
        static bool ProgramAskMidiTarget(QString* file_name, QString* save_path);
        static void ProgramExportMidiFile(const QString& path, QObject* context, MidiDone done);
    };
    // Installs functions for the life of the object.
    using Scoped = ScopedSeam<Functions>;

    static void OpenAudioDialog(QWidget* parent);
    static bool HasExportableNotes();
    static bool AskMidiTarget(QString* file_name, QString* save_path);
    static void ExportMidiFile(const QString& path, QObject* context, MidiDone done);
};

}  // namespace vynoa
