#pragma once
// The editor window and its presenter know each other only through these two
// interfaces. The window (CreateMainWindow) builds the presenter and hands it
// the view interface; the presenter relays the works centre's replies and the
// editor hub's requests to the window through the view interface. UI thread
// only.

#include <QList>
#include <QString>
#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "models/records/UserWorkInfo.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {

class Work;

namespace CreateMainContract {

class ViewInterface : public BaseViewInterface {
public:
    // The recent-works submenu: the works list without the open work.
    virtual void UpdateRecentWorks(QList<std::shared_ptr<UserWorkInfo>> user_work_list) = 0;
    // One record added to the recent-works submenu.
    virtual void AddRecentWork(std::shared_ptr<UserWorkInfo> work_info) = 0;
    // Shows the window: restored from the stored geometry, or maximised on the
    // first run. The window comes up with its first work, once that opened.
    virtual void ShowMainWindow() = 0;
    // The first work asked for (the home page's request) did not open: the
    // window, never shown, gives way to the page it was asked from; `tips`
    // says why.
    virtual void FirstOpenFail(QString tips) = 0;
    // The works centre opened a work: it becomes the work shown.
    virtual void OpenWorkSuccess(std::shared_ptr<Work> work) = 0;
    // An open was refused; the open work stays.
    virtual void OpenWorkFail(QString tips) = 0;
    virtual void SaveWorkSuccess(bool is_save_as) = 0;
    virtual void SaveWorkFail(QString file_path, QString tips) = 0;
    // Leave the open work for another one (through the save prompt when it
    // has unsaved edits): a record of the works list (from_list) or a project
    // file by path.
    virtual void RequestOpenWork(bool from_list, int work_id, QString path) = 0;
    // Gives the piano roll all the height the window allows; called again
    // (the split not moved since), gives the track rows back the split they
    // had.
    virtual void MaxPianoArea() = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}
};

}  // namespace CreateMainContract
}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::CreateMainContract::ViewInterface, "CreateMainContract::ViewInterface")
