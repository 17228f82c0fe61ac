#include "view/create/EditorSeams.h"

#include <QMetaObject>

#include "models/audio/AudioBridge.h"
#include "view/create/AboutVnDialog.h"
#include "view/create/FeedbackDialog.h"
#include "view/create/PreferencesSettingDialog.h"

namespace vynoa {

void ShowAboutDialog(QWidget* window) {
    // Modal through its form; deletes itself when closed.
    (new AboutVnDialog(window))->show();
}

void ShowPreferencesDialog(QWidget* window) {
    // Deletes itself when exec() returns.
    (new PreferencesSettingDialog(window, false))->exec();
}

void ShowFeedbackDialog() {
    // Deletes itself when exec() returns.
    (new FeedbackDialog(nullptr))->exec();
}

void OpenDeviceChangeDialog() {
    // open(), not exec(): this runs on an engine notification, under which
    // no nested event loop may run.
    auto* dialog = new PreferencesSettingDialog(nullptr, true);
    QObject::connect(dialog, &QDialog::finished, AudioBridge::GetInstance(), &AudioBridge::SlDeviceDialogFinished);
    dialog->open();
}

void ConnectDeviceChangeDialog() {
    static QMetaObject::Connection connection;
    if (!connection) {
        AudioBridge* bridge = AudioBridge::GetInstance();
        connection = QObject::connect(bridge, &AudioBridge::SnOpenDeviceDialog, bridge, &OpenDeviceChangeDialog);
    }
}

}  // namespace vynoa
