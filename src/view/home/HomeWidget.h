#pragma once
// The home window: the program's first window. It shows the logo, the login
// button, "开始创作" and below it the works panel, and it is the gate to
// the editor: a work is opened or created only for a logged-in user, a path
// from the command line once the user is logged in, a crashed work after the
// recovery prompt. Once the work has opened, the editor comes up and this
// window closes for good; a work that does not open leaves the user here with
// the reason. Closing it otherwise ends the program: a close while a work is
// being opened gives the open up (its late answer is dropped, no editor
// comes) and ends the program, it never turns into the open. The user may
// also give a long open up from the busy box ("放弃打开", "放弃恢复"): the
// window is back as it was.
//
// Built with no parent by start-up and handed to the home manager, which
// calls InitView and InitConnect (the start checks) before showing it. It
// deletes itself when closed. Its presenter (HomeWidgetPresenter) owns the
// settings and the requests. UI thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "view/common/RecoveryQuestion.h"
#include "view/common/VNLoading.h"
#include "view/home/HomeWidgetContract.h"
#include "view/login/LoginNewDialog.h"

class QCloseEvent;

namespace vynoa {

class CreateMainWindow;
class SentryEvent;

namespace Ui {
class HomeWidget;
}

class HomeWidgetPresenter;
class HomeWorksWidget;
class WindowScreenFit;

class HomeWidget : public QWidget, public HomeWidgetContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::HomeWidgetContract::ViewInterface)
public:
    explicit HomeWidget(QWidget* parent = nullptr);
    ~HomeWidget() override;

    // Logos, centring on the primary screen, the works lists, connections.
    void InitView() override;
    // The start checks: the crash-log question or upload, the update check,
    // and the silent account refresh behind the busy overlay.
    void InitConnect() override;

    void ShowRestProject() override;
    void ShowAppUpdate(bool need_update, std::shared_ptr<AppVersionInfo> version_info) override;
    void UpdateLoginState() override;
    void OnLoadUserInfoSuccess(bool is_user_request) override;
    void UpdateUserAvatar() override;
    void ShowBlackUserDialog() override;
    // The busy overlay through the home page's gate: asked for before the
    // window is shown, it comes up after it.
    void ShowLoading() override;
    void HideLoading() override;

    // What tests replace; the program's defaults are set at construction.
    struct Seams {
        // Where logging out posts its crash-report event (the report queue
        // by default; tests record it).
        std::function<void(const SentryEvent&)> post_event;
        // What the browser login dialogs opened from this window use (tests
        // give an opener that plays the browser).
        LoginNewDialog::Options login_dialog;
    };
    Seams seams;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void SlOpenProgramWorkPath(QString path);
    void on_jump_studio__clicked();
    void OnOpenMusicLoginBtnClicked(bool checked);
    void OnOpenMusicLogoutBtnClicked();

private:
    void InitLogo();
    void InitWorksWidget();
    void InitSignals();
    // The gate: refreshing tokens or no login refuse with a toast; then the
    // creation notice; then JumpToCreate.
    void TryJumpToCreate(int type, int work_id, const QString& path);
    // Opens the work in a new editor window, after the recovery question
    // for a work with offered edits (RecoveryQuestion); once the work has
    // opened, the editor comes up and this window closes for good. A work
    // that does not open leaves this window as it was, with the reason
    // (StayAfterFailedOpen).
    void JumpToCreate(int type, int work_id, const QString& path);
    void OpenInEditor(int type, int work_id, const QString& path);
    // Makes the editor window (hidden, its views built), which then takes the
    // open request (CreateModuleService::SnOpenProjectByCreateService).
    CreateMainWindow* CreateEditorWindow();
    void StayAfterFailedOpen(const QString& tips);
    // The open given up by the user: the works centre drops its answer, the
    // editor made for it goes, this window is as it was before it.
    void AbandonOpen();
    // After an open that did not end in the editor: the editor made for it
    // deleted, the window no longer held, later paths taken here again.
    void ComeBackFromOpen();
    void OpenPendingWorkPath();
    // The account roads. The creation notice runs modally; true when it was
    // acknowledged (the editor may open).
    bool AskCreationNotice();
    // The user agreement unless already accepted, then the browser login.
    void ShowLoginEntry();
    void ShowLoginDialog();
    void LogoutUser();
    void ShowUpdateDialog(std::shared_ptr<AppVersionInfo> version_info);
    // Runs `open` (which shows a window of its own) at once when this window
    // is on screen, else once it has been shown.
    void OpenOnceShown(std::function<void()> open);

    std::unique_ptr<Ui::HomeWidget> ui_;
    std::unique_ptr<HomeWidgetPresenter> presenter_;
    // The recovery question, at the start and before an open.
    RecoveryQuestion* recovery_ = nullptr;
    // The works panel, child of home_content_parent_layout.
    HomeWorksWidget* works_widget_ = nullptr;
    QString pending_work_path_;
    // The editor made for a work being opened, until it comes up or is
    // deleted because the work did not open.
    QPointer<CreateMainWindow> opening_editor_;
    // The work being opened holds this window, covered until the open has
    // answered (the editor up, or the open failed), however long it takes.
    VNLoading::WorkHold open_hold_;
    // A pending path waits for its timer; every other way into the editor
    // is refused meanwhile.
    bool is_opening_pending_work_ = false;
    // The window closed itself to open the editor: closing does not end the
    // program.
    bool is_jump_to_create_ = false;
    // The window has been closed (it is deleted on the next turn of the
    // event loop): nothing opens the editor from it any more.
    bool is_closed_ = false;
    std::vector<std::function<void()>> open_once_shown_;
    // The window fits its screen: on a screen that cannot hold the page at
    // its full size the window is smaller and the page scrolls in it.
    WindowScreenFit* screen_fit_ = nullptr;
};

}  // namespace vynoa
