#include "view/create/ProjectFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "view/common/FileDialogFolders.h"

namespace vynoa {

namespace {

const QString kProjectFilter = QStringLiteral("Vynoa 3 Project (*.vynp3)");

}  // namespace

QString ChooseProjectSavePath(QWidget* parent, const QString& caption) {
    QFileDialog dialog(parent, caption, QString(), kProjectFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Any name: the user types the new project's name here, and the name
    // is what the rule below turns into the file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(FileDialogFolders::DocumentsFolder());
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return QString();
    }
    // The next open dialog starts where the user keeps projects.
    FileDialogFolders::RememberFile(FileDialogFolders::Kind::kProject, chosen.first());
    return chosen.first();
}

QString ChooseProjectOpenPath(QWidget* parent) {
    // Qt's own call: a desktop's dialog from the platform theme where there
    // is one.
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QStringLiteral("打开工程"),
                                     FileDialogFolders::StartFolder(FileDialogFolders::Kind::kProject),
                                     QStringLiteral("Vynoa 3 Project (*.vynp3 *.vynp)"));
    FileDialogFolders::RememberFile(FileDialogFolders::Kind::kProject, chosen);
    return chosen;
}

ProjectSaveTarget ResolveProjectSavePath(const QString& chosen) {
    if (chosen.isEmpty()) {
        return {};
    }
    const QString suffix = QString::fromLatin1(kProjectFileSuffix);
    if (chosen.endsWith(suffix, Qt::CaseSensitive)) {
        return {chosen, QString()};
    }
    const QString path = chosen + suffix;
    if (QFileInfo::exists(path)) {
        return {QString(), QStringLiteral("该路径不为空或已存在工程文件，请重新选取~")};
    }
    return {path, QString()};
}

}  // namespace vynoa
