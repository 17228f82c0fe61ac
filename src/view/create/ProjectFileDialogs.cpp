#include "view/create/ProjectFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "common/FileUtils.h"

namespace vynoa {

QString ChooseProjectSavePath(QWidget* parent, const QString& caption) {
    QFileDialog dialog(parent, caption, QString(), QString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Any name: the user types the new project's name here, and the name
    // is what the rule below turns into the file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(FileUtils::GetDocumentsDir());
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString ChooseProjectOpenPath(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("打开工程"), QString(),
                                        QStringLiteral("%1 (*.vynp3 *.vynp)").arg(QStringLiteral("Vynoa 3 Project")));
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
