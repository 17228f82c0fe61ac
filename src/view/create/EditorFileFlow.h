#pragma once
// The editor window's guard around the open work: every way of leaving it
// (a new work, the open dialog, a recent entry, a dropped or handed-over
// project file, closing the window) pauses playback, remembers the request,
// asks through the save prompt when the work has unsaved edits, saves when
// the user says so and only then carries the request out. It also holds
// Save and Save As with their file dialog, the works centre's save replies
// and, at the end, the exit sequence.
//
// A prompt whose loop the program's end stopped (a quit signal while it is
// open) counts as unanswered: nothing is saved or given up.
//
// A save that fails never costs the work: the failure is shown, the request
// that waited behind it is dropped, and the editor stays on the work with
// its unsaved state.
//
// Every open and save it asks the works centre for holds the window's work
// (VNLoading::HoldForWork): the window stays covered until the centre
// answers, however long that takes, so that no edit is made that the answer
// would drop (an open replacing the work, a save marking it saved), and a
// project file handed over meanwhile waits for the answer too.
//
// Whether a save leaves the work clean is decided by the works centre's edit
// stamp alone: clean when the stamp is still the one the save copied, else
// the work stays modified until its next save (an edit or an undo made while
// the file was written is not in it).
//
// A close made while a save runs waits for the save's reply and is then
// carried out (the save prompt or the end): a save is never given up by a
// close. (The window's own busy state holds the close back first, says so
// and offers the program's end instead: VNLoading.) A request that waited
// behind that save (an open) is not carried out then: the close is.
//
// A close stays a close. An open this flow asked for is given up by a close
// (the window's busy state gives it up, the close goes on: the end, or the
// save prompt of the work still open); the user may also give it up from
// the busy window's box ("放弃打开"), which leaves the work open as it was.
// A close made while the open dialog runs (a close the program makes: a
// taskbar, a logout; the window system's own is held back by the dialog)
// closes the dialog and is carried out once its loop has returned, instead
// of the open.
//
// The window owns it (a child) and forwards its slots, the open and the save
// replies; the presenter's modified state comes in through `modified`. The
// dialogs and the save prompt are replaceable (`dialogs`) for tests. UI
// thread.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "view/common/VNLoading.h"
#include "works/bean/EditStamp.h"

class QAction;
class QWidget;

namespace vynoa {

class BaseViewInterface;
class EditorExitSequence;
class RecoveryQuestion;

// What waits behind the save prompt: the window's pending action.
namespace CheckSaveType {
enum Value : int {
    Exit = 0,
    OpenWorks = 1,
    NewWorks = 2,
    OpenRecent = 3,
    None = 4,
};
}  // namespace CheckSaveType

class EditorFileFlow : public QObject {
    Q_OBJECT
public:
    // The open work's modified state, as the presenter keeps it.
    struct Modified {
        std::function<bool()> is_modified;
        // The present position becomes the saved state.
        std::function<void()> mark_saved;
        // The work counts as modified until it is next saved: its file holds
        // none of the states the undo stack can go back or forth to.
        std::function<void()> keep_modified;
    };

    struct Dialogs {
        // The save file dialog: the chosen path, empty when cancelled.
        std::function<QString(QWidget* parent, const QString& caption)> choose_save_path;
        // The open dialog: the chosen project file, empty when cancelled.
        std::function<QString(QWidget* parent)> choose_open_path;
        // The save prompt's result (SaveTipsDialog::Result).
        std::function<int(QWidget* parent)> ask_save;
    };

    // `window` is the editor window (parent, dialogs' parent, deleted by the
    // exit sequence); `view` its view interface (toasts, busy overlay).
    EditorFileFlow(QWidget* window, BaseViewInterface* view, Modified modified);

    // Makes "新建", "打开工程", "保存" and "另存为" (with their keys from
    // EditorKeys) as actions of the window, so the keys work with or without
    // a menu showing them.
    void AddFileActions();
    QAction* NewAction() const { return new_action_; }
    QAction* OpenAction() const { return open_action_; }
    QAction* SaveAction() const { return save_action_; }
    QAction* SaveAsAction() const { return save_as_action_; }

    // ---- Entry points ----
    void NewWork();
    void OpenWorkFromDialog();
    // A recent entry (from_list, by id) or a project file by path.
    void RequestOpenWork(bool from_list, int work_id, const QString& path);
    // The window's close: the exit sequence, after the prompt when modified.
    void Close();
    void Save();
    void SaveAs();

    // ---- Steps ----
    void OpenExistWorks();
    void SaveWorks();
    void SaveWorksToLocal(bool is_save_as);
    void ShowSaveDialog();
    void CheckSaveState(bool success);

    // ---- Works centre's replies ----
    void SaveWorkSuccess(bool is_save_as);
    void SaveWorkFail(const QString& file_path, const QString& tips);
    // An open answered (opened, failed, or the work asked for was open
    // already): the window is no longer held for it.
    void OpenWorkEnded();
    // The user gives the running open up: the works centre drops its answer
    // when it comes, the window is no longer held, the work open stays.
    void AbandonOpen();

    // A CheckSaveType value.
    int GetPending() const { return pending_; }
    QString GetPendingPath() const { return pending_path_; }
    EditorExitSequence* GetExitSequence() const { return exit_; }
    // A save runs (asked for, not answered yet).
    bool IsSaving() const { return saving_; }
    // An open this flow asked for runs (not answered yet).
    bool IsOpening() const { return open_hold_.IsHeld(); }
    // A close came while a save ran and waits for its reply.
    bool HoldsClose() const { return close_waiting_; }

    Dialogs dialogs;
    // Called after a plain save succeeded (the title follows the path).
    std::function<void()> on_saved;
    // Called when the save prompt on the way out is answered "don't save":
    // the user gave the edits up.
    std::function<void()> on_edits_given_up;

private:
    void Leave(CheckSaveType::Value pending, const std::function<void()>& when_unmodified);
    // The recovery question first, for a work with offered edits
    // (RecoveryQuestion); then the works centre is asked to open, and the
    // window is held until it answers (OpenWorkEnded).
    void StartOpen(int type, int work_id, const QString& path);
    void AskCentreToOpen(int type, int work_id, const QString& path);
    // The works centre is asked to save; its reply ends it (SaveEnded).
    void StartSave(const QString& path, bool is_save_as);
    // After a save's reply: a close that waited for it is carried out.
    void SaveEnded();
    // A close waits (here, or in the window's busy state).
    bool CloseWaits() const;

    QWidget* window_;
    BaseViewInterface* view_;
    Modified modified_;
    EditorExitSequence* exit_;
    RecoveryQuestion* recovery_;
    bool saving_ = false;
    bool close_waiting_ = false;
    // The open dialog's loop runs; a close came meanwhile.
    bool in_open_dialog_ = false;
    bool close_after_dialog_ = false;
    CheckSaveType::Value pending_ = CheckSaveType::None;
    QString pending_path_;
    // The work's edit stamp when the running save that makes the work's file
    // was asked for (a plain save, or a save as of a work without a file);
    // none for a copy elsewhere.
    std::optional<EditStamp> saved_stamp_;
    int saved_work_id_ = -1;
    VNLoading::WorkHold open_hold_;
    VNLoading::WorkHold save_hold_;
    QAction* new_action_ = nullptr;
    QAction* open_action_ = nullptr;
    QAction* save_action_ = nullptr;
    QAction* save_as_action_ = nullptr;
};

}  // namespace vynoa
