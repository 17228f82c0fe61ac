/*
 * Keeps one remembered folder per kind of file in the settings group "preferences". RememberFile
 * writes it and StartFolder reads it back through the same Key, so the two stay matched. Whether
 * the folder still exists is checked when it is read, not when it is stored.
 */
#include "view/common/FileDialogFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "common/FileUtils.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {

namespace {

constexpr char kGroup[] = "preferences";

const char* Key(FileDialogFolders::Kind kind) {
    switch (kind) {
        case FileDialogFolders::Kind::kProject:
            return "preferences_last_project_folder";
        case FileDialogFolders::Kind::kMidi:
            return "preferences_last_midi_folder";
        case FileDialogFolders::Kind::kAudio:
            return "preferences_last_audio_folder";
    }
    // Reached only by a value outside the enumerators; it shares the project folder's entry.
    return "preferences_last_project_folder";
}

// `folder` while it exists, else the documents folder: a file dialog given
// a folder that does not exist starts where the program was started from.
QString ExistingOrDocuments(const QString& folder) {
    // isDir is also false when the path now names a plain file, so that case falls back like a
    // missing folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        return folder;
    }
    return FileDialogFolders::DocumentsFolder();
}

}  // namespace

QString FileDialogFolders::StartFolder(Kind kind) {
    return ExistingOrDocuments(ModelProvider::GetInstance()->GetStringValue(kGroup, Key(kind), QString()));
}

QString FileDialogFolders::DocumentsFolder() {
    const QString documents = FileUtils::GetDocumentsDir();
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString FileDialogFolders::ChooseExportFolder(const QString& shown_folder) {
    return QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择导出目录"),
                                             ExistingOrDocuments(shown_folder), QFileDialog::ShowDirsOnly);
}

void FileDialogFolders::RememberFile(Kind kind, const QString& chosen_file) {
    if (chosen_file.isEmpty()) {
        return;
    }
    // Only the parent folder is kept: choosing /a/b/song.mid stores /a/b.
    ModelProvider::GetInstance()->SetValue(kGroup, Key(kind), QFileInfo(chosen_file).absolutePath());
}

}  // namespace vynoa
