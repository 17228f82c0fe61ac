#pragma once
// The recent works list and its presenter know each other only through these
// two interfaces. UI thread only.

#include <QList>
#include <QString>
#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "models/records/UserWorkInfo.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {
namespace UserWorkWidgetContract {

class ViewInterface : public BaseViewInterface {
public:
    // Appends one row (not sorted): hidden while the search typed does not
    // find it, else shown in place of the welcome text.
    virtual void AddUserWork(std::shared_ptr<UserWorkInfo> work) = 0;
    // A full delivery: appends the rows after any already shown, then shows
    // the list or the welcome text.
    virtual void ShowUserWorks(QList<std::shared_ptr<UserWorkInfo>> works) = 0;
    // The number of works in the list, for the panel's switch button.
    virtual void ShowWorksCount(int count) = 0;
    // Newest modification first.
    virtual void SortUserWorks() = 0;
    // The row of that work shows the base name of `new_path`.
    virtual void UpdateUserWorkName(int id, QString new_path) = 0;
    virtual void RemoveUserWorks(QList<int> ids) = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}

    virtual void RenameUserWork(int id, QString new_name) = 0;
    virtual void DeleteUserWorks(QList<int> ids, bool delete_local_files) = 0;
    // Opens the folder holding the work's project file.
    virtual void ExploreUserWork(int id) = 0;
};

}  // namespace UserWorkWidgetContract
}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::UserWorkWidgetContract::ViewInterface, "UserWorkWidgetContract::ViewInterface")
