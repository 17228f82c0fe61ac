#pragma once
// The editor's file dialogs for project files, and the rule that turns a
// typed save name into the file written.
//
//     const QString chosen = ChooseProjectSavePath(window, QStringLiteral("工程保存"));
//     const ProjectSaveTarget target = ResolveProjectSavePath(chosen);
//     if (!target.refusal.isEmpty()) { show target.refusal; return; }
//     save to target.path
//
// UI thread. The choosers run modally and return an empty text when the
// user cancels.

#include <QString>

class QWidget;

namespace vynoa {

// The suffix every project file gets (compared case-sensitively: "song.VYNP3"
// is saved as "song.VYNP3.vynp3").
inline constexpr char kProjectFileSuffix[] = ".vynp3";

// The save dialog: caption given, the filter "Vynoa 3 Project (*.vynp3)",
// the user's documents folder to start in, a typed name accepted whether or
// not it exists. The chosen folder is remembered for the open dialog.
QString ChooseProjectSavePath(QWidget* parent, const QString& caption);
// The open dialog ("打开工程"), project files only, starting in the folder
// last used for projects (FileDialogFolders), which it remembers.
QString ChooseProjectOpenPath(QWidget* parent);

struct ProjectSaveTarget {
    QString path;     // the file to write; empty when refused
    QString refusal;  // the user's text when refused; empty otherwise
};

// The project file for a chosen name: the suffix appended when missing. A
// name that gets the suffix and then names an existing file is refused: the
// dialog asked about replacing the typed name, not that file, so nothing may
// be overwritten behind the user's back. An empty choice gives an empty,
// unrefused target (nothing to do).
ProjectSaveTarget ResolveProjectSavePath(const QString& chosen);

}  // namespace vynoa
