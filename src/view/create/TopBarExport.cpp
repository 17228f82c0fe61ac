#include "view/create/TopBarExport.h"

#include <QPointer>

#include "models/midi/OpenWorkMidi.h"
// The dialog header returns its progress window by pointer inline.
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/midi/ExportMidiDialog.h"

namespace vynoa {

namespace {

TopBarExport::Functions& Current() {
    static TopBarExport::Functions functions = TopBarExport::Defaults();
    return functions;
}

bool RunMidiDialog(QString* file_name, QString* save_path) {
    bool answered = false;
    // The dialog deletes itself when it closes.
    QPointer<ExportMidiDialog> dialog = new ExportMidiDialog();
    QObject::connect(dialog, &ExportMidiDialog::postSettingResult, dialog,
                     [&](const QString& name, const QString& folder) {
                         answered = true;
                         *file_name = name;
                         *save_path = folder;
                     });
    dialog->exec();
    delete dialog.data();
    return answered;
}

}  // namespace

TopBarExport::Functions TopBarExport::Defaults() {
    Functions functions;
    functions.open_audio_dialog = [](QWidget* parent) { ExportAudioSettingDialog::Open(parent); };
    functions.has_exportable_notes = [] { return vynoa::HasExportableNotes(); };
    functions.ask_midi_target = RunMidiDialog;
    functions.export_midi_file = [](const QString& path) { return vynoa::ExportMidiFile(path); };
    return functions;
}

void TopBarExport::Install(Functions functions) {
    const Functions defaults = Defaults();
    if (!functions.open_audio_dialog) {
        functions.open_audio_dialog = defaults.open_audio_dialog;
    }
    if (!functions.has_exportable_notes) {
        functions.has_exportable_notes = defaults.has_exportable_notes;
    }
    if (!functions.ask_midi_target) {
        functions.ask_midi_target = defaults.ask_midi_target;
    }
    if (!functions.export_midi_file) {
        functions.export_midi_file = defaults.export_midi_file;
    }
    Current() = std::move(functions);
}

TopBarExport::Functions TopBarExport::Installed() {
    return Current();
}

void TopBarExport::OpenAudioDialog(QWidget* parent) {
    Current().open_audio_dialog(parent);
}

bool TopBarExport::HasExportableNotes() {
    return Current().has_exportable_notes();
}

bool TopBarExport::AskMidiTarget(QString* file_name, QString* save_path) {
    return Current().ask_midi_target(file_name, save_path);
}

bool TopBarExport::ExportMidiFile(const QString& path) {
    return Current().export_midi_file(path);
}

TopBarExport::Scoped::Scoped(Functions functions) : previous_(Installed()) {
    Install(std::move(functions));
}

TopBarExport::Scoped::~Scoped() {
    Install(previous_);
}

}  // namespace vynoa
