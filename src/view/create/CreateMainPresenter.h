#pragma once
// The editor window's presenter: relays the works centre's open, save and
// list replies and the editor hub's requests to the window, keeps whether the
// open work has unsaved edits, and keeps the recent works submenu to the
// works list without the open work: listed again whenever another work
// becomes the open one (a work saved and then left for a new one is offered
// there).
//
// Unsaved edits are the undo stack's clean state: the work is modified
// exactly while the stack is away from the position of the last save (or of
// the open), so an undo back past a save counts as a change too. The unsaved
// work's keeper (UnsavedWorkKeeper) is told whenever that changes, so that an
// end that skips the save prompt leads to the recovery question at the next
// start. UI thread.

#include <QList>

#include <functional>
#include <memory>

#include "models/records/UserWorkInfo.h"
#include "models/works/UserWorkCenter.h"
#include "view/create/CreateMainContract.h"

namespace vynoa {

class CreateMainWindow;

class CreateMainPresenter : public CreateMainContract::PresenterInterface {
    Q_OBJECT
public:
    // `window` is not kept.
    CreateMainPresenter(CreateMainContract::ViewInterface* view, CreateMainWindow* window);

    // Asks the works centre for the works list (answered at once when cached).
    void InitData() override;
    // The connections to the editor hub, the works centre and the undo hub.
    void InitSn() override;

    // The open work has edits since it was opened or last saved.
    bool IsWorkModified() const { return !clean_; }
    // false: the present position of the undo stack becomes its saved state.
    // true: the work counts as modified until the stack is next clean.
    void SetWorkModified(bool modified);
    // The work counts as modified until it is next saved, whatever position
    // the undo stack comes back to: its file holds a state the stack has
    // moved from (a save that an edit or an undo overtook).
    void KeepModifiedUntilSaved();
    // The undo stack's position as last reported (0: nothing to undo).
    int GetUndoIndex() const { return undo_index_; }
    // The user gave the edits up at the save prompt on the way out: nothing
    // of them is offered at the next start (a restored work's offer is
    // declined).
    void GiveUpEdits();

    // What tests replace; the program's defaults are set at construction.
    struct Seams {
        // How the presenter asks for a work; the works centre's OpenWork by
        // default.
        std::function<void(UserWorkCenter::WorkOpenType type, int work_id, QString path)> open_work;
    };
    Seams seams;

private slots:
    void SlLoadUserWorkInfosSuccess(QList<std::shared_ptr<vynoa::UserWorkInfo>> user_work_list);
    void SlAddNewWorkInfo(int int_work_id, std::shared_ptr<vynoa::UserWorkInfo> new_work);

private:
    // The open work's project file; null while no work is open, which no
    // record's path equals.
    QString CurrentWorkPath() const;
    // What the recent submenu lists of `works`: the records that have their
    // row, without the open work's (exact texts: a path that differs in
    // letter case or separators is another file as far as the list knows).
    QList<std::shared_ptr<UserWorkInfo>> RecentWorks(const QList<std::shared_ptr<UserWorkInfo>>& works) const;
    void SetClean(bool clean);
    // The keeper follows the modified state and the open work's id.
    void FollowUnsavedEdits();

    CreateMainContract::ViewInterface* view_;
    // The home page's request is being opened: the window is not shown yet.
    bool awaiting_first_work_ = false;
    // The window came up with its first work.
    bool window_shown_ = false;
    bool clean_ = true;
    // The work the home page's recovery is opening, 0 for none.
    int recovering_id_ = 0;
    int undo_index_ = 0;
};

}  // namespace vynoa
