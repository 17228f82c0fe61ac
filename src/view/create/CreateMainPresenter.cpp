#include "view/create/CreateMainPresenter.h"

#include <QDebug>

#include <utility>

#include "models/log/AppLogLine.h"
#include "models/module/CreateModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "view/common/VnToast.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

constexpr char kLogCategory[] = "LOG_CAT_CREATE";


}  // namespace

CreateMainPresenter::CreateMainPresenter(CreateMainContract::ViewInterface* view, CreateMainWindow* window)
    : view_(view) {
    Q_UNUSED(window);
    seams.open_work = [](UserWorkCenter::WorkOpenType type, int work_id, QString path) {
        UserWorkCenter::GetInstance()->OpenWork(type, work_id, std::move(path));
    };
}

void CreateMainPresenter::InitData() {
    UserWorkCenter::GetInstance()->LoadUserWorkInfos();
}

void CreateMainPresenter::InitSn() {
    CreateModuleService* hub = CreateModuleService::GetInstance();
    UserWorkCenter* centre = UserWorkCenter::GetInstance();
    UndoModuleService* undo = UndoModuleService::GetInstance();

    connect(hub, &CreateModuleService::SnOpenDropWorks, this,
            [this](const QString& file_path) { view_->RequestOpenWork(false, -1, file_path); });
    // The home page's open, without a save prompt (nothing was open before):
    // the window comes up with the work once it has opened; a work that does
    // not open leaves the user on the home page.
    connect(hub, &CreateModuleService::SnOpenProjectByCreateService, this,
            [this](UserWorkCenter::WorkOpenType type, int work_id, const QString& path) {
                awaiting_first_work_ = !window_shown_;
                recovering_id_ = type == UserWorkCenter::RECOVER_WORK ? work_id : 0;
                seams.open_work(type, work_id, path);
            });
    connect(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, this,
            [this](int work_id, const std::shared_ptr<Work>& work, bool is_opened) {
                qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                                   QStringLiteral("open exist works success path: %1 is opened: %2")
                                                       .arg(CurrentWorkPath())
                                                       .arg(is_opened));
                if (std::exchange(awaiting_first_work_, false)) {
                    window_shown_ = true;
                    view_->ShowMainWindow();
                    // The work asked for is the open one, whether or not it
                    // was open already: the window shows it.
                    is_opened = false;
                }
                if (is_opened) {
                    view_->OpenWorkFail(tr("当前工程已打开"));
                } else {
                    view_->OpenWorkSuccess(UserWorkCenter::GetInstance()->GetCurrentWork());
                    // A restored work that was never saved has its edits in
                    // the backup only: closing it asks first.
                    if (recovering_id_ != 0 && recovering_id_ == work_id) {
                        recovering_id_ = 0;
                        if (work && work->GetProjectFilePath().isEmpty()) {
                            SetWorkModified(true);
                        }
                    }
                    // What the loader mended in the file (marks out of range
                    // it dropped), told once.
                    const QString notice = work ? work->TakeLoadNotice() : QString();
                    if (!notice.isEmpty()) {
                        // It names the file and the reason: it stays until
                        // the user closes it.
                        view_->ShowToast(notice, VnToast::kNotice | VnToast::kUntilClosed);
                    }
                }
                // The open work has changed (or is the one asked for again):
                // the submenu offers the others.
                view_->UpdateRecentWorks(RecentWorks(UserWorkCenter::GetInstance()->GetUserWorkInfos()));
            });
    connect(centre, &UserWorkCenter::SnOpenWorkFailByWorkCenter, this,
            [this](const QString& work_path, const QString& tips) {
                qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                                   QStringLiteral(" open exist works fail path: %1 reason: %2")
                                                       .arg(work_path, tips));
                recovering_id_ = 0;
                if (std::exchange(awaiting_first_work_, false)) {
                    view_->FirstOpenFail(tips);
                    return;
                }
                view_->OpenWorkFail(tips);
            });
    connect(centre, &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter, this, [this](bool is_save_as) {
        qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                           QStringLiteral("save works success: %1").arg(CurrentWorkPath()));
        view_->SaveWorkSuccess(is_save_as);
    });
    connect(centre, &UserWorkCenter::SnSaveWork2FileFailByWorkCenter, this,
            [this](const QString& file_path, const QString& tips, bool is_save_as) {
                Q_UNUSED(is_save_as);
                qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                                   QStringLiteral("save works fail: %1 error: %2")
                                                       .arg(file_path, tips));
                view_->SaveWorkFail(file_path, tips);
            });
    connect(undo, &UndoModuleService::OccursChanged, this, [this](int index) {
        qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("undo stack occurs changed: %1").arg(index));
        undo_index_ = index;
    });
    connect(undo, &UndoModuleService::CleanChanged, this, [this](bool clean) { SetClean(clean); });
    connect(centre, &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter, this,
            &CreateMainPresenter::SlLoadUserWorkInfosSuccess);
    connect(centre, &UserWorkCenter::SnAddNewWorkInfoByWorkCenter, this, &CreateMainPresenter::SlAddNewWorkInfo);
    connect(hub, &CreateModuleService::SnMaxPianoArea, this, [this] { view_->MaxPianoArea(); });
}

void CreateMainPresenter::SetClean(bool clean) {
    clean_ = clean;
    FollowUnsavedEdits();
}

void CreateMainPresenter::FollowUnsavedEdits() {
    const int work_id = clean_ ? 0 : UserWorkCenter::GetInstance()->GetCurrentWorkId();
    if (work_id == -1) {
        return;
    }
    // The keeper writes the marker off the UI thread; a failure is logged
    // there. (A save that lands keeps it naming only the edits made since.)
    UnsavedWorkKeeper::GetInstance()->Follow(work_id);
}

void CreateMainPresenter::GiveUpEdits() {
    UnsavedWorkKeeper::GetInstance()->GiveUp();
}

void CreateMainPresenter::SetWorkModified(bool modified) {
    SetClean(!modified);
    if (!modified) {
        // The stack answers with CleanChanged(true) when it was not clean.
        emit UndoModuleService::GetInstance()->SetClean();
    }
}

void CreateMainPresenter::KeepModifiedUntilSaved() {
    // The stack answers with CleanChanged(false) when it was clean.
    emit UndoModuleService::GetInstance()->ResetClean();
    SetClean(false);
}

QString CreateMainPresenter::CurrentWorkPath() const {
    const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
    return work ? work->GetProjectFilePath() : QString();
}

QList<std::shared_ptr<UserWorkInfo>> CreateMainPresenter::RecentWorks(
    const QList<std::shared_ptr<UserWorkInfo>>& works) const {
    const std::shared_ptr<Work> open = UserWorkCenter::GetInstance()->GetCurrentWork();
    const QString current = open ? open->GetProjectFilePath() : QString();
    // A listed work restored without its file is open under its list id.
    const int current_id = open ? open->GetWorkId() : -1;
    QList<std::shared_ptr<UserWorkInfo>> recent;
    recent.reserve(works.size());
    for (const std::shared_ptr<UserWorkInfo>& info : works) {
        // A record still waiting for its row is announced once it has one.
        if (info && info->GetId() != -1 && info->GetId() != current_id &&
            (current.isEmpty() || info->GetPath() != current)) {
            recent.append(info);
        }
    }
    return recent;
}

void CreateMainPresenter::SlLoadUserWorkInfosSuccess(QList<std::shared_ptr<UserWorkInfo>> user_work_list) {
    view_->UpdateRecentWorks(RecentWorks(user_work_list));
}

void CreateMainPresenter::SlAddNewWorkInfo(int int_work_id, std::shared_ptr<UserWorkInfo> new_work) {
    Q_UNUSED(int_work_id);
    // A work saved for the first time has its lasting id now.
    FollowUnsavedEdits();
    if (!new_work) {
        return;
    }
    const QString current = CurrentWorkPath();
    if (current.isEmpty() || new_work->GetPath() != current) {
        view_->AddRecentWork(new_work);
    }
}

}  // namespace vynoa
