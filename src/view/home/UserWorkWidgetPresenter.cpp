/*
 * Connects the recent works list with the works centre and the disk: the view's requests name
 * works by id, and the centre's signals bring lists, new works and time changes back to the view.
 * A rename or delete touches the disk first, then the centre's records, then the rows, so a failed
 * step leaves record and row as they were unless its undo fails too. InitSn has to connect the
 * signals before the load started by InitData delivers its list, or the rows never arrive.
 */
#include "view/home/UserWorkWidgetPresenter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "common/FileUtils.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/VnToast.h"

namespace vynoa {

namespace {

const QString kRenameFailed = QStringLiteral("重命名失败，请重新尝试更换名称～");

// The folder holds the project file alone and carries its base name: it was
// made for this work, so it may follow the work's new name.
bool IsOwnFolder(const QString& path) {
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    // For /w/Song/Song.ext the folder and the file share the name Song, so the folder may qualify;
    // for /w/Music/Song.ext they differ and a rename leaves the folder alone.
    if (folder.dirName() != FileUtils::GetFileBaseName(path) || folder.isRoot()) {
        return false;
    }
    // Hidden and system entries are listed as well, because moving the folder would carry them
    // along. One extra entry of any kind makes the comparison below fail.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return entries == QStringList{file.fileName()};
}

}  // namespace

UserWorkWidgetPresenter::UserWorkWidgetPresenter(UserWorkWidgetContract::ViewInterface* view,
                                                 UserWorkCenter* centre, QObject* parent)
    : PresenterInterface(parent),
      seams{[](const QString& from, const QString& to) { return QDir().rename(from, to); },
            [](const QString& from, const QString& to) { return FileUtils::RenameFile(from, to, false); }},
      view_(view),
      centre_(centre ? centre : UserWorkCenter::GetInstance()) {}

void UserWorkWidgetPresenter::InitData() {
    // The overlay goes up before the load is asked for, and SlLoadUserWorkSuccess takes it down.
    // In the reverse order, a load that answered at once would leave it standing.
    view_->ShowLoading();
    centre_->LoadUserWorkInfos();
}

void UserWorkWidgetPresenter::InitSn() {
    connect(centre_, &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter, this,
            &UserWorkWidgetPresenter::SlLoadUserWorkSuccess);
    connect(centre_, &UserWorkCenter::SnAddNewWorkInfoByWorkCenter, this, &UserWorkWidgetPresenter::SlAddNewWork);
    connect(centre_, &UserWorkCenter::SnWorkModifyTimeChanged, this, &UserWorkWidgetPresenter::SlModifyTimeChanged);
}

bool UserWorkWidgetPresenter::IsValidWorkName(const QString& name) {
    // The limit counts UTF-8 bytes, not characters: 85 Chinese characters of three bytes each make
    // 255 and pass, 86 make 258 and are refused. An empty name passes here, so RenameUserWork
    // tests for that itself.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 255) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

void UserWorkWidgetPresenter::RenameUserWork(int id, QString new_name) {
    const std::shared_ptr<UserWorkInfo> info = centre_->GetUserWorkInfo(id);
    if (!info) {
        view_->ShowToast(QStringLiteral("工程不存在，重命名失败"), VnToast::kError);
        return;
    }
    const QString path = info->GetPath();
    if (!QFileInfo::exists(path)) {
        view_->ShowToast(QStringLiteral("指定工程文件不存在!"), VnToast::kError);
        return;
    }
    const QString base = FileUtils::GetFileBaseName(path);
    // An unchanged name has to end here: further down, the existence checks would find the work's
    // own file or folder and report a clash.
    if (new_name == base) {
        return;
    }
    if (new_name.isEmpty()) {
        view_->ShowToast(QStringLiteral("名称不能为空"), VnToast::kError);
        return;
    }
    if (!IsValidWorkName(new_name)) {
        view_->ShowToast(kRenameFailed, VnToast::kError);
        return;
    }
    const QString suffix = FileUtils::GetFileSuffix(path);
    const QString new_file_name = FileUtils::AppendSuffix(new_name, suffix);
    const QString folder = QFileInfo(path).absolutePath();

    if (!IsOwnFolder(path)) {
        const QString new_path = QDir(folder).filePath(new_file_name);
        // Tested ahead of the move so that a taken name gets its own message instead of the
        // general failure.
        if (QFileInfo::exists(new_path)) {
            view_->ShowToast(new_name + QStringLiteral("文件已存在，请更换名称。"), VnToast::kError);
            return;
        }
        if (!seams.rename_file(path, new_path)) {
            view_->ShowToast(kRenameFailed, VnToast::kError);
            return;
        }
        CompleteRename(id, new_path, {folder});
        return;
    }

    // The work's own folder: folder first, then the file inside it. The
    // folders whose entries these moves change: the one holding the work's
    // folder, and the work's folder under its new name.
    const QString parent = QFileInfo(folder).absolutePath();
    const QString new_folder = QDir(parent).filePath(new_name);
    if (QFileInfo::exists(new_folder)) {
        view_->ShowToast(new_name + QStringLiteral("目录已存在，请更换名称。"), VnToast::kError);
        return;
    }
    if (!seams.rename_folder(folder, new_folder)) {
        view_->ShowToast(new_name + QStringLiteral("目录已存在，请更换名称。"), VnToast::kError);
        return;
    }
    // The folder has moved but the file inside still has its old name: /w/A/A.ext is now
    // /w/B/A.ext, and the second move makes it /w/B/B.ext. From here on `path` is stale unless the
    // folder is moved back.
    const QString moved_file = QDir(new_folder).filePath(QFileInfo(path).fileName());
    const QString new_path = QDir(new_folder).filePath(new_file_name);
    if (QFileInfo::exists(new_path)) {
        // With the folder back under its old name, the recorded path is right again and the record
        // needs no change. If it cannot go back, the record takes `moved_file`; only the entries
        // of `parent` have changed by then, since the file itself was not renamed.
        if (!seams.rename_folder(new_folder, folder)) {
            CompleteRename(id, moved_file, {parent});
        }
        view_->ShowToast(new_name + QStringLiteral("文件已存在，请更换名称。"), VnToast::kError);
        return;
    }
    if (!seams.rename_file(moved_file, new_path)) {
        // Put the folder back; if even that fails the record follows the
        // file to where it now is.
        if (!seams.rename_folder(new_folder, folder)) {
            CompleteRename(id, moved_file, {parent});
        }
        view_->ShowToast(kRenameFailed, VnToast::kError);
        return;
    }
    CompleteRename(id, new_path, {parent, new_folder});
}

void UserWorkWidgetPresenter::CompleteRename(int id, const QString& new_path, const QStringList& moved_in) {
    const QString native = FileUtils::ToNativeSeparators(new_path);
    centre_->UpdateWorkPath(id, native, moved_in);
    view_->UpdateUserWorkName(id, native);
}

void UserWorkWidgetPresenter::DeleteUserWorks(QList<int> ids, bool delete_local_files) {
    QList<int> deleted;
    bool kept = false;
    for (int id : std::as_const(ids)) {
        if (delete_local_files) {
            const std::shared_ptr<UserWorkInfo> info = centre_->GetUserWorkInfo(id);
            // A file that is gone is skipped; one that stays where it is keeps
            // its record, so the user still finds it.
            if (info && QFileInfo::exists(info->GetPath()) && !FileUtils::MoveFileToTrash(info->GetPath())) {
                // The id stays out of `deleted`, so its record and its row both remain while the
                // loop goes on with the other ids.
                kept = true;
                continue;
            }
        }
        // Ids without a record also arrive here, which clears their rows from the view.
        deleted.append(id);
    }
    if (!deleted.isEmpty()) {
        centre_->DeleteUserWorkInfos(deleted);
    }
    view_->RemoveUserWorks(deleted);
    // The count is read from the centre, so it has to follow the deletion of the records.
    ShowCount();
    if (kept) {
        view_->ShowToast(QStringLiteral("本地文件删除失败，已保留工程记录"), VnToast::kError);
    }
}

void UserWorkWidgetPresenter::ExploreUserWork(int id) {
    const std::shared_ptr<UserWorkInfo> info = centre_->GetUserWorkInfo(id);
    if (!info) {
        return;
    }
    const QFileInfo file(info->GetPath());
    if (!file.exists()) {
        view_->ShowToast(QStringLiteral("文件不存在，无法查看"), VnToast::kError);
        return;
    }
    // The desktop's file manager opens the folder; no program is started here.
    const QString folder = file.isDir() ? file.absoluteFilePath() : file.absolutePath();
    // fromLocalFile takes the text as a plain path, so a "#" or "%" in a folder's name is not read
    // as URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void UserWorkWidgetPresenter::ShowCount() {
    view_->ShowWorksCount(static_cast<int>(centre_->GetUserWorkInfos().size()));
}

void UserWorkWidgetPresenter::SlLoadUserWorkSuccess(QList<std::shared_ptr<vynoa::UserWorkInfo>> user_work_list) {
    view_->ShowUserWorks(user_work_list);
    // ShowUserWorks only appends, so the order is made afterwards, over old and new rows together.
    view_->SortUserWorks();
    ShowCount();
    view_->HideLoading();
}

void UserWorkWidgetPresenter::SlAddNewWork(int /*int_work_id*/, std::shared_ptr<vynoa::UserWorkInfo> new_work) {
    view_->AddUserWork(new_work);
    view_->SortUserWorks();
    ShowCount();
}

void UserWorkWidgetPresenter::SlModifyTimeChanged() {
    view_->SortUserWorks();
}

}  // namespace vynoa
