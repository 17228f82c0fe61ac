/*
 * Each static call looks up the installed function set and runs the matching member, so callers
 * never learn whether a default or a replacement answers. The defaults forward to the dialogs and
 * the MIDI writer. The MIDI dialog's answer comes back through the caller's two strings.
 */
#include "view/create/TopBarExport.h"

#include <QPointer>

#include <utility>

#include "models/midi/OpenWorkMidi.h"
// The dialog header returns its progress window by pointer inline.
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/midi/ExportMidiDialog.h"

namespace vynoa {

namespace {

bool RunMidiDialog(QString* file_name, QString* save_path) {
    bool answered = false;
    // The dialog deletes itself when it closes.
    QPointer<ExportMidiDialog> dialog = new ExportMidiDialog();
    // Capturing locals by reference works because exec() blocks this frame until the dialog is
    // done. Without a posted result both strings stay untouched and the answer is false.
    QObject::connect(dialog, &ExportMidiDialog::postSettingResult, dialog,
                     [&](const QString& name, const QString& folder) {
                         answered = true;
                         *file_name = name;
                         *save_path = folder;
                     });
    dialog->exec();
    // The QPointer is null once the dialog has deleted itself, and deleting null does nothing.
    delete dialog.data();
    return answered;
}

}  // namespace

void TopBarExport::Functions::ProgramOpenAudioDialog(QWidget* parent) {
    ExportAudioSettingDialog::Open(parent);
}

bool TopBarExport::Functions::ProgramHasExportableNotes() {
    // The namespace qualifier is needed: unqualified, the name finds TopBarExport's own static,
    // which would call back here endlessly.
    return vynoa::HasExportableNotes();
}

bool TopBarExport::Functions::ProgramAskMidiTarget(QString* file_name, QString* save_path) {
    return RunMidiDialog(file_name, save_path);
}

void TopBarExport::Functions::ProgramExportMidiFile(const QString& path, QObject* context, MidiDone done) {
    ExportMidiFileLater(path, context, std::move(done));
}

void TopBarExport::OpenAudioDialog(QWidget* parent) {
    InstalledSeam<Functions>().open_audio_dialog(parent);
}

bool TopBarExport::HasExportableNotes() {
    return InstalledSeam<Functions>().has_exportable_notes();
}

bool TopBarExport::AskMidiTarget(QString* file_name, QString* save_path) {
    return InstalledSeam<Functions>().ask_midi_target(file_name, save_path);
}

void TopBarExport::ExportMidiFile(const QString& path, QObject* context, MidiDone done) {
    InstalledSeam<Functions>().export_midi_file(path, context, std::move(done));
}

}  // namespace vynoa
