#pragma once
// The recent works list's presenter: loads the list from the works centre,
// follows the centre's new works (files opened by path, works saved for the
// first time) and re-sorts, and carries out rename, delete and
// show-in-folder against the files and the centre. The count the panel
// shows is the centre's list, told again on each change of it: load, new
// work, delete. Keeps no state of its own. UI thread only.
//
// A rename touches only what belongs to the work: the project file is
// renamed in its folder, and the folder too only when it is the work's own
// (named like the file and holding nothing else). When the second of the two
// moves fails the first is undone; should that fail as well, the record takes
// the file's actual path, so no record points at a missing file. The works
// database takes a new path only once the folders the moves changed are
// synced, so that it never outlasts the moves in a power cut.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "view/home/UserWorkWidgetContract.h"

namespace vynoa {

class UserWorkCenter;

class UserWorkWidgetPresenter : public UserWorkWidgetContract::PresenterInterface {
    Q_OBJECT
public:
    // `view` and `centre` (null: the program's centre) must outlive it.
    explicit UserWorkWidgetPresenter(UserWorkWidgetContract::ViewInterface* view, UserWorkCenter* centre = nullptr,
                                     QObject* parent = nullptr);

    // The busy overlay and the first load.
    void InitData() override;
    // The works centre's list, new-work and modification-time signals.
    void InitSn() override;

    void RenameUserWork(int id, QString new_name) override;
    void DeleteUserWorks(QList<int> ids, bool delete_local_files) override;
    void ExploreUserWork(int id) override;

    // What tests replace; the program's defaults are set at construction.
    struct Seams {
        // The moves of a rename: false when nothing moved. QDir::rename and
        // FileUtils::RenameFile without overwrite by default.
        std::function<bool(const QString& from, const QString& to)> rename_folder;
        std::function<bool(const QString& from, const QString& to)> rename_file;
    };
    Seams seams;

    // Whether `name` can name a file here: not "." or "..", no separator or
    // control character, at most 255 bytes in UTF-8.
    static bool IsValidWorkName(const QString& name);

private slots:
    void SlLoadUserWorkSuccess(QList<std::shared_ptr<vynoa::UserWorkInfo>> user_work_list);
    void SlAddNewWork(int int_work_id, std::shared_ptr<vynoa::UserWorkInfo> new_work);
    void SlModifyTimeChanged();

private:
    // The record and the row take `new_path`; the database too once the
    // folders `moved_in` are synced (off this thread, by the works centre).
    void CompleteRename(int id, const QString& new_path, const QStringList& moved_in);
    // Tells the view how many works the centre's list holds now.
    void ShowCount();

    UserWorkWidgetContract::ViewInterface* view_;
    UserWorkCenter* centre_;
};

}  // namespace vynoa
