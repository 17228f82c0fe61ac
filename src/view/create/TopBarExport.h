#pragma once
// The top toolbar's doors to the export dialogs and the MIDI writer.
// The toolbar calls the static functions; the program's defaults open the
// real dialogs (ExportAudioSettingDialog, ExportMidiDialog) and write
// through the open work's MIDI export, and a test installs recording
// stand-ins. UI thread; install while nothing calls through the seam.

#include <QString>

#include <functional>

class QWidget;

namespace vynoa {

class TopBarExport {
public:
    // The functions behind the static calls; an empty member keeps the
    // program's default when installed.
    struct Functions {
        // Opens the audio export dialog window-modal on `parent` and returns
        // at once.
        std::function<void(QWidget* parent)> open_audio_dialog;
        // Whether the open work has a note to export.
        std::function<bool()> has_exportable_notes;
        // Runs the MIDI export dialog modally; true with the chosen name and
        // folder when the user confirmed.
        std::function<bool(QString* file_name, QString* save_path)> ask_midi_target;
        // Writes the open work's MIDI file; false when it was not written.
        std::function<bool(const QString& path)> export_midi_file;
    };

    static void OpenAudioDialog(QWidget* parent);
    static bool HasExportableNotes();
    static bool AskMidiTarget(QString* file_name, QString* save_path);
    static bool ExportMidiFile(const QString& path);

    static Functions Defaults();
    // Replaces the installed functions; empty members get the defaults.
    static void Install(Functions functions);
    static Functions Installed();

    // Installs `functions` for the life of the object, then puts back what
    // was installed before.
    class Scoped {
    public:
        explicit Scoped(Functions functions);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Functions previous_;
    };
};

}  // namespace vynoa
