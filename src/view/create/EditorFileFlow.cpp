#include "view/create/EditorFileFlow.h"

#include <QAction>
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <utility>

#include "models/audio/AudioControl.h"
#include "models/log/AppLogLine.h"
#include "models/module/ExitDeadline.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/BaseViewInterface.h"
#include "view/common/RecoveryQuestion.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/create/EditorExitSequence.h"
#include "view/common/EditorKeys.h"
#include "view/create/ProjectFileDialogs.h"
#include "view/create/SaveTipsDialog.h"

namespace vynoa {

namespace {

constexpr char kLogCategory[] = "LOG_CAT_CREATE";

QString SuccessText(bool success) {
    return success ? QStringLiteral("true") : QStringLiteral("false");
}

void Pause() {
    emit AudioControl::GetInstance()->ForcePause();
}

}  // namespace

EditorFileFlow::EditorFileFlow(QWidget* window, BaseViewInterface* view, Modified modified)
    : QObject(window), window_(window), view_(view), modified_(std::move(modified)),
      exit_(new EditorExitSequence(window)), recovery_(new RecoveryQuestion(this)) {
    dialogs.choose_save_path = &ChooseProjectSavePath;
    dialogs.choose_open_path = &ChooseProjectOpenPath;
    dialogs.ask_save = [](QWidget* parent) { return (new SaveTipsDialog(parent))->exec(); };
}

void EditorFileFlow::AddFileActions() {
    const auto make = [this](QAction*& action, const QString& text, EditorCommand command, const char* name,
                             void (EditorFileFlow::*run)()) {
        action = new QAction(text, window_);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(EditorKeys::Bindings(command));
        connect(action, &QAction::triggered, this, run);
        window_->addAction(action);
    };
    make(new_action_, QStringLiteral("新建"), EditorCommand::kNew, "action_new_works", &EditorFileFlow::NewWork);
    make(open_action_, QStringLiteral("打开工程"), EditorCommand::kOpen, "action_open_works",
         &EditorFileFlow::OpenWorkFromDialog);
    make(save_action_, QStringLiteral("保存"), EditorCommand::kSave, "action_save_works", &EditorFileFlow::Save);
    make(save_as_action_, QStringLiteral("另存为"), EditorCommand::kSaveAs, "action_save_as_works",
         &EditorFileFlow::SaveAs);
}

// ---- Entry points ----

void EditorFileFlow::Leave(CheckSaveType::Value pending, const std::function<void()>& when_unmodified) {
    pending_ = pending;
    if (modified_.is_modified()) {
        ShowSaveDialog();
    } else {
        when_unmodified();
    }
}

void EditorFileFlow::NewWork() {
    Pause();
    Leave(CheckSaveType::NewWorks, [this] { StartOpen(UserWorkCenter::NEW_WORK, -1, QString()); });
}

void EditorFileFlow::OpenWorkFromDialog() {
    Pause();
    Leave(CheckSaveType::OpenWorks, [this] { OpenExistWorks(); });
}

void EditorFileFlow::RequestOpenWork(bool from_list, int work_id, const QString& path) {
    Pause();
    pending_path_ = path;
    Leave(CheckSaveType::OpenRecent, [this, from_list, work_id, path] {
        StartOpen(from_list ? UserWorkCenter::USER_WORK : UserWorkCenter::FILE_WORK, work_id, path);
    });
}

void EditorFileFlow::Close() {
    // Closing again while the release is awaited changes nothing.
    if (exit_->IsStarted()) {
        VNLoading::LogClose(window_, QStringLiteral("refused, the end runs already"));
        return;
    }
    if (in_open_dialog_) {
        // The dialog goes first; the close is carried out once its loop has
        // returned, instead of the open.
        close_after_dialog_ = true;
        VNLoading::LogClose(window_, QStringLiteral("the open dialog is closed first"));
        for (QDialog* dialog : window_->findChildren<QDialog*>()) {
            if (dialog->isVisible() && dialog->isModal()) {
                dialog->reject();
            }
        }
        return;
    }
    if (open_hold_.IsHeld()) {
        // A close stays a close: the open is given up.
        VNLoading::LogClose(window_, QStringLiteral("the running open is given up"));
        AbandonOpen();
    }
    if (saving_) {
        // The save is not given up: the close follows its reply.
        close_waiting_ = true;
        VNLoading::LogClose(window_, QStringLiteral("deferred until the save has ended"));
        return;
    }
    VNLoading::LogClose(window_, modified_.is_modified() ? QStringLiteral("to the save prompt")
                                                         : QStringLiteral("to the end"));
    Leave(CheckSaveType::Exit, [this] { exit_->Start(); });
}

void EditorFileFlow::Save() {
    pending_ = CheckSaveType::None;
    SaveWorks();
}

void EditorFileFlow::SaveAs() {
    pending_ = CheckSaveType::None;
    SaveWorksToLocal(true);
}

// ---- Steps ----

void EditorFileFlow::OpenExistWorks() {
    // The dialog's loop runs the program's events: the window may be closed
    // (and its end begun) meanwhile.
    const QPointer<EditorFileFlow> alive(this);
    in_open_dialog_ = true;
    const QString path = dialogs.choose_open_path(window_);
    if (!alive) {
        return;
    }
    in_open_dialog_ = false;
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("open works file path: ") + path);
    if (std::exchange(close_after_dialog_, false)) {
        // The user closed the window: the close, not the open.
        VNLoading::LogClose(window_, QStringLiteral("the open dialog has closed, carried out instead of the open"));
        pending_ = CheckSaveType::None;
        Close();
        return;
    }
    if (path.isEmpty()) {
        return;
    }
    StartOpen(UserWorkCenter::FILE_WORK, -1, path);
}

void EditorFileFlow::StartOpen(int type, int work_id, const QString& path) {
    // A work with edits a run left unsaved asks for them first, whatever
    // road opens it.
    recovery_->BeforeOpen(window_, {type, work_id, path}, [this](const RecoveryQuestion::Request& open) {
        AskCentreToOpen(open.type, open.work_id, open.path);
    });
}

void EditorFileFlow::AskCentreToOpen(int type, int work_id, const QString& path) {
    if (exit_->IsStarted()) {
        return;  // the window is on its way out
    }
    // Until the answer: an edit made meanwhile would go with the work the
    // open replaces. The user may give it up (a file that does not answer).
    VNLoading::Operation opening;
    opening.verb = type == UserWorkCenter::NEW_WORK ? QStringLiteral("新建") : QStringLiteral("打开");
    opening.subject = path.isEmpty() ? QStringLiteral("未命名工程") : QFileInfo(path).fileName();
    opening.give_up = [this] { AbandonOpen(); };
    open_hold_ = VNLoading::Of(window_)->HoldForWork(std::move(opening));
    UserWorkCenter::GetInstance()->OpenWork(type, work_id, path);
}

void EditorFileFlow::OpenWorkEnded() {
    open_hold_.Release();
}

void EditorFileFlow::AbandonOpen() {
    if (!open_hold_.IsHeld()) {
        return;
    }
    qInfo().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("the running open given up: the work stays"));
    UserWorkCenter::GetInstance()->AbandonOpen();
    open_hold_.Release();
}

void EditorFileFlow::SaveWorks() {
    UserWorkCenter* centre = UserWorkCenter::GetInstance();
    const int id = centre->GetCurrentWorkId();
    if (centre->IsNewWork(id)) {
        SaveWorksToLocal(false);
        return;
    }
    StartSave(centre->GetWorkFilePath(id), false);
}

void EditorFileFlow::StartSave(const QString& path, bool is_save_as) {
    // Until the answer: an edit made meanwhile is not in the file. A save is
    // never given up; the way out of one that does not answer is the
    // program's end, the edits left to the next start's recovery.
    VNLoading::Operation saving;
    saving.verb = QStringLiteral("保存");
    saving.subject = QFileInfo(path).fileName();
    save_hold_ = VNLoading::Of(window_)->HoldForWork(std::move(saving));
    saving_ = true;
    UserWorkCenter* centre = UserWorkCenter::GetInstance();
    const int id = centre->GetCurrentWorkId();
    // A save as of a work with a file of its own writes a copy and leaves
    // the work as it is; any other save makes the file the work's, in the
    // state the centre copies now.
    saved_work_id_ = id;
    saved_stamp_.reset();
    if (centre->SaveMakesWorkFile(id, is_save_as)) {
        saved_stamp_ = centre->GetEditStamp(id);
    }
    centre->SaveWork(id, path, is_save_as);
}

bool EditorFileFlow::CloseWaits() const {
    const VNLoading* overlay = VNLoading::Find(window_);
    return close_waiting_ || (overlay && overlay->HoldsClose());
}

void EditorFileFlow::SaveEnded() {
    saving_ = false;
    if (std::exchange(close_waiting_, false)) {
        VNLoading::LogClose(window_, QStringLiteral("the save has ended, carried out next"));
        // After the reply's own handling (the work marked saved, the request
        // that waited carried out).
        QMetaObject::invokeMethod(this, &EditorFileFlow::Close, Qt::QueuedConnection);
    }
}

void EditorFileFlow::SaveWorksToLocal(bool is_save_as) {
    Pause();
    const QString chosen =
        dialogs.choose_save_path(window_, is_save_as ? QStringLiteral("工程另存为") : QStringLiteral("工程保存"));
    if (chosen.isEmpty()) {
        // Cancelled: the editor stays as it was, and a request that waited
        // for this save is not carried out.
        pending_ = CheckSaveType::None;
        return;
    }
    const ProjectSaveTarget target = ResolveProjectSavePath(chosen);
    if (!target.refusal.isEmpty()) {
        // Nothing was saved: whatever waited behind the save is dropped, as
        // after a failed save.
        pending_ = CheckSaveType::None;
        view_->ShowToast(target.refusal, VnToast::kNotice);
        return;
    }
    StartSave(target.path, is_save_as);
}

void EditorFileFlow::ShowSaveDialog() {
    const int answer = dialogs.ask_save(window_);
    if (ExitDeadline::IsArmed()) {
        // The program's end (a quit signal) stopped the prompt's loop: it
        // was not answered, and the edits stay where the end left them.
        pending_ = CheckSaveType::None;
        return;
    }
    switch (answer) {
        case SaveTipsDialog::kSave:
            SaveWorks();
            break;
        case SaveTipsDialog::kDontSave:
            if (pending_ == CheckSaveType::Exit && on_edits_given_up) {
                on_edits_given_up();
            }
            CheckSaveState(true);
            break;
        default:
            pending_ = CheckSaveType::None;
            break;
    }
}

void EditorFileFlow::CheckSaveState(bool success) {
    switch (pending_) {
        case CheckSaveType::Exit:
            exit_->Start();
            break;
        case CheckSaveType::OpenWorks:
            qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                               QStringLiteral("save works for open works: ") + SuccessText(success));
            OpenExistWorks();
            break;
        case CheckSaveType::NewWorks:
            qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                               QStringLiteral("save works for new works: ") + SuccessText(success));
            StartOpen(UserWorkCenter::NEW_WORK, -1, QString());
            break;
        case CheckSaveType::OpenRecent:
            qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                               QStringLiteral("save works for open recent: ") + SuccessText(success));
            StartOpen(UserWorkCenter::FILE_WORK, -1, pending_path_);
            break;
        default:
            break;
    }
}

// ---- Save replies ----

void EditorFileFlow::SaveWorkSuccess(bool is_save_as) {
    save_hold_.Release();
    if (const std::optional<EditStamp> saved = std::exchange(saved_stamp_, std::nullopt)) {
        // The file holds the state the save copied. Any move of the undo
        // stack since (an edit, an undo: the window is covered, but the
        // stack has other roads) counted in the stamp, and is not in it.
        if (UserWorkCenter::GetInstance()->GetEditStamp(saved_work_id_) == *saved) {
            modified_.mark_saved();
        } else {
            // Into the program's log: why a saved work still asks at its close.
            qInfo().noquote() << APP_LOG_LINE(kLogCategory,
                                              QStringLiteral("edits made while the save ran: the work stays modified"));
            modified_.keep_modified();
        }
        if (on_saved) {
            on_saved();
        }
    }
    if (pending_ != CheckSaveType::None && pending_ != CheckSaveType::Exit && CloseWaits()) {
        // The window was closed while the save ran: the close is carried out,
        // not the request that waited behind the save.
        qInfo().noquote() << APP_LOG_LINE(kLogCategory,
                                          QStringLiteral("a close waits: the request behind the save is dropped"));
        pending_ = CheckSaveType::None;
    }
    if (pending_ == CheckSaveType::None) {
        view_->ShowToast(is_save_as ? QStringLiteral("工程另存成功") : QStringLiteral("工程保存成功"), VnToast::kInfo);
    } else {
        CheckSaveState(true);
    }
    SaveEnded();
}

void EditorFileFlow::SaveWorkFail(const QString& file_path, const QString& tips) {
    Q_UNUSED(file_path);
    save_hold_.Release();
    saved_stamp_.reset();
    // The request that waited behind the save is dropped: carrying it out
    // would throw the unsaved edits away.
    pending_ = CheckSaveType::None;
    // The reason stays on screen until the user closes it.
    view_->ShowToast(tips, VnToast::kNotice | VnToast::kUntilClosed);
    SaveEnded();
}

}  // namespace vynoa
