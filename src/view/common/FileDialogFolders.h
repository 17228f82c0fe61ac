#pragma once
// Where the editor's file dialogs start: the folder last used for that kind
// of file (kept in the settings), else the user's documents folder, else
// (a desktop without one) the home folder. On Linux a file dialog given no
// folder, or one that does not exist, starts in whatever folder the program
// was started from.
//
//     QFileDialog dialog(parent, caption, FileDialogFolders::StartFolder(FileDialogFolders::Kind::kMidi), filter);
//     ... accepted:
//     FileDialogFolders::RememberFile(FileDialogFolders::Kind::kMidi, chosen);
//
// UI thread (the settings store itself may be read from any thread).

#include <QString>

namespace vynoa {

class FileDialogFolders {
public:
    enum class Kind {
        kProject,  // project files, opened or saved
        kMidi,     // MIDI files to import
        kAudio,    // audio files to import
    };

    // The remembered folder while it still exists, else DocumentsFolder().
    static QString StartFolder(Kind kind);
    // The user's documents folder while it exists, else the home folder.
    static QString DocumentsFolder();
    // The export dialogs' folder chooser ("选择导出目录", folders only),
    // starting in the folder the dialog shows while it exists, else in
    // DocumentsFolder(); empty when cancelled.
    static QString ChooseExportFolder(const QString& shown_folder);
    // Remembers the folder holding `chosen_file`; an empty path (a cancelled
    // dialog) changes nothing.
    static void RememberFile(Kind kind, const QString& chosen_file);
};

}  // namespace vynoa
