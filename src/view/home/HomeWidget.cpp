#include "view/home/HomeWidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

#include "common/Constants.h"
#include "models/account/UserAccount.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/log/AppLogLine.h"
#include "models/module/AppLifecycle.h"
#include "models/module/CreateModuleService.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UserWorkCenter.h"
#include "ui_HomeWidget.h"
#include "view/common/ButtonKeys.h"
#include "view/common/DialogSetUp.h"
#include "view/common/ImageUtils.h"
#include "view/common/ScreenUtil.h"
#include "view/common/VnToast.h"
#include "view/common/WindowScreenFit.h"
#include "view/create/CreateMainWindow.h"
#include "view/diagnostics/UploadCrashDialog.h"
#include "view/home/BlackUserDialog.h"
#include "view/home/CreateAgreement1Dialog.h"
#include "view/common/VNLoading.h"
#include "view/home/HomeLoadingGate.h"
#include "view/home/HomeWidgetPresenter.h"
#include "view/home/HomeWorksWidget.h"
#include "view/home/UpdateVersionDialog.h"
#include "view/home/UserAgreementDialog.h"

namespace vynoa {

namespace {

constexpr int kWidth = 890;
constexpr int kHeight = 532;
// How long a path from the command line waits before the editor opens it.
constexpr int kPendingPathDelayMs = 500;

}  // namespace

HomeWidget::HomeWidget(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::HomeWidget>()) {
    ui_->setupUi(this);
    // A focused button of the page ("点击登录账户", "开始创作", the lists'
    // bars) answers Return and keypad Enter as Space: no dialog's default
    // takes them here.
    ReturnClicksAll(this);
    seams.post_event = [](const SentryEvent& event) { SentryCenter::GetInstance()->PostEvent(event); };
    // Toasts and the busy overlay are placed over this window.
    ScreenUtil::GetInstance()->SetAnchorWidget(this);
    setWindowTitle(QStringLiteral("Vynoa 3"));
    // The page scrolls in a window its screen makes smaller than the page
    // (a small screen, a large scale); else the window is the page's size.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("home_scroll_"));
    // Not a stop of Tab of its own: it shows each control Tab reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    scroll->viewport()->setAutoFillBackground(false);
    ui_->gridLayout_2->removeWidget(ui_->home_frame_);
    scroll->setWidget(ui_->home_frame_);
    scroll->setWidgetResizable(true);
    ui_->gridLayout_2->addWidget(scroll, 0, 0);
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kHeight);
    screen_fit_ = new WindowScreenFit(this, [this](const QSize& room) {
        const QSize least = QSize(kWidth, kHeight).boundedTo(room);
        if (least == minimumSize()) {
            return false;
        }
        setMinimumSize(least);
        return true;
    });
    // Inside its screen, title bar included, each time it shows.
    screen_fit_->FitEachShow();
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    presenter_ = std::make_unique<HomeWidgetPresenter>(this);
    presenter_->InitSn();
    recovery_ = new RecoveryQuestion(this);
}

HomeWidget::~HomeWidget() = default;

void HomeWidget::OpenOnceShown(std::function<void()> open) {
    if (isVisible()) {
        open();
        return;
    }
    open_once_shown_.push_back(std::move(open));
}

void HomeWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (open_once_shown_.empty()) {
        return;
    }
    // The show event comes before the window goes to the screen: what waits
    // for it opens on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, waiting = std::move(open_once_shown_)] {
            for (const auto& open : waiting) {
                open();
            }
        },
        Qt::QueuedConnection);
    open_once_shown_.clear();
}

void HomeWidget::ShowLoading() {
    HomeLoadingGate::Show(this);
}

void HomeWidget::HideLoading() {
    HomeLoadingGate::Hide(this);
}

void HomeWidget::InitView() {
    InitLogo();
    InitWorksWidget();
    InitSignals();
}

void HomeWidget::InitLogo() {
    const qreal ratio = devicePixelRatioF();
    const std::pair<QLabel*, const char*> logos[] = {
        {ui_->logo_img_, "vynoa_logo"}, {ui_->logo_v_lb_, "logo_v"}, {ui_->logo_n_lb_, "logo_n"}};
    for (const auto& [label, name] : logos) {
        label->setPixmap(
            ImageUtils::GetSvgPixmap(QStringLiteral(":/img/home/%1").arg(QLatin1String(name)), label->size(), ratio));
    }
    // Centred on the primary screen's free area (offset by its position,
    // which is not the origin on every multi-screen desktop); fitted into it
    // as it is shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void HomeWidget::InitWorksWidget() {
    works_widget_ = new HomeWorksWidget(ui_->home_content_parent_layout);
    works_widget_->InitView();
    works_widget_->InitConnect();
}

void HomeWidget::InitSignals() {
    connect(HomeModuleService::GetInstance(), &HomeModuleService::SnOpenProgramWorkPath, this,
            &HomeWidget::SlOpenProgramWorkPath);
    connect(ui_->login_btn_, &QPushButton::clicked, this, &HomeWidget::OnOpenMusicLoginBtnClicked);
    connect(ui_->login_btn_, &LoginButton::SnLogoutClickedByLoginBt, this, &HomeWidget::OnOpenMusicLogoutBtnClicked);
    connect(works_widget_, &HomeWorksWidget::SlJumpCreation, this,
            [this](UserWorkCenter::WorkOpenType type, int work_id, const QString& path) {
                TryJumpToCreate(type, work_id, path);
            });
}

void HomeWidget::InitConnect() {
    const QString dump_id = presenter_->GetLatestCrashDumpId();
    if (dump_id.isEmpty()) {
        presenter_->CheckAppUpdate();
    } else if (presenter_->IsNotRemindUploadCrashTips()) {
        presenter_->UploadCrashLog(dump_id);
        presenter_->CheckAppUpdate();
    } else {
        // The update check (and after it the recovery prompt) waits until
        // the user has answered the crash-log question, whatever the answer.
        auto* dialog = new UploadCrashDialog(dump_id, presenter_->GetLatestCrashWorkId(), this);
        connect(dialog, &QDialog::finished, presenter_.get(), [this] { presenter_->CheckAppUpdate(); });
        // A window of its own: it opens over the home window once that is on
        // screen, never before it.
        const QPointer<UploadCrashDialog> question(dialog);
        OpenOnceShown([question] {
            if (question) {
                question->open();
            }
        });
    }
    presenter_->InitData();
}

void HomeWidget::ShowRestProject() {
    if (is_opening_pending_work_ || !pending_work_path_.isEmpty() || opening_editor_ || is_closed_) {
        // A work is being opened (a path handed over, the command line): it
        // asks for its own offered edits; the rest wait for the next start.
        return;
    }
    // Every offer in turn, newest first; "确定" opens that one, the rest wait
    // for the next start (one work opens at a time).
    recovery_->AtStart(this, [this](const RecoveryQuestion::Request& restore) {
        JumpToCreate(restore.type, restore.work_id, restore.path);
    });
}

void HomeWidget::ShowAppUpdate(bool need_update, std::shared_ptr<AppVersionInfo> version_info) {
    if (need_update) {
        ShowUpdateDialog(std::move(version_info));
    } else {
        ShowRestProject();
    }
}

void HomeWidget::ShowUpdateDialog(std::shared_ptr<AppVersionInfo> version_info) {
    // Declined (ignored, closed, or the package handed over), the offer
    // leads on to the recovery prompt.
    auto* dialog = new UpdateVersionDialog(std::move(version_info), this);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Rejected) {
            ShowRestProject();
        }
    });
    dialog->open();
}

void HomeWidget::UpdateLoginState() {
    ui_->login_btn_->RefreshLoginState();
}

void HomeWidget::OnLoadUserInfoSuccess(bool is_user_request) {
    ui_->login_btn_->RefreshLoginState();
    // Only the silent start-up refresh releases a waiting command-line path,
    // not a login the user made.
    if (!is_user_request) {
        OpenPendingWorkPath();
    }
}

void HomeWidget::UpdateUserAvatar() {
    ui_->login_btn_->UpdateAvatar();
}

void HomeWidget::ShowBlackUserDialog() {
    // The account has already been logged out and the button refreshed.
    // Every refusal opens its own notice.
    auto* dialog = new BlackUserDialog(this);
    dialog->open();
}

void HomeWidget::SlOpenProgramWorkPath(QString path) {
    pending_work_path_ = path;
    if (is_opening_pending_work_) {
        return;  // the wait's end opens the path handed over last
    }
    const UserAccount* account = UserAccount::GetInstance();
    if (account->IsLogin()) {
        OpenPendingWorkPath();
    } else if (!account->IsRefreshingToken()) {
        // Handed over while the program runs (a project file opened from the
        // file manager) to a user who is not logged in: the gate says why
        // nothing opens. A path of the start-up waits for the saved login,
        // which is still being read then.
        ShowToast(tr("请登录后再进行创作哦~"), VnToast::kNotice);
    }
}

void HomeWidget::OpenPendingWorkPath() {
    if (pending_work_path_.isEmpty() || is_opening_pending_work_) {
        return;
    }
    is_opening_pending_work_ = true;
    // The window is the timer's context: a window closed and deleted during
    // the wait is not called. A path handed over during the wait takes the
    // place of the one waiting.
    QTimer::singleShot(kPendingPathDelayMs, this, [this] {
        // Later paths go to the editor window.
        disconnect(HomeModuleService::GetInstance(), &HomeModuleService::SnOpenProgramWorkPath, this,
                   &HomeWidget::SlOpenProgramWorkPath);
        is_opening_pending_work_ = false;
        const QString path = std::exchange(pending_work_path_, QString());
        JumpToCreate(UserWorkCenter::FILE_WORK, -1, path);
    });
}

void HomeWidget::on_jump_studio__clicked() {
    TryJumpToCreate(UserWorkCenter::NEW_WORK, -1, QString());
}

void HomeWidget::TryJumpToCreate(int type, int work_id, const QString& path) {
    const UserAccount* account = UserAccount::GetInstance();
    if (account->IsRefreshingToken()) {
        ShowToast(tr("正在登录中，请稍等～"), VnToast::kNotice);
        return;
    }
    if (!account->IsLogin()) {
        ShowToast(tr("请登录后再进行创作哦~"), VnToast::kNotice);
        return;
    }
    if (!presenter_->IsHaveShowCreateAgreement1() && !AskCreationNotice()) {
        return;
    }
    JumpToCreate(type, work_id, path);
}

bool HomeWidget::AskCreationNotice() {
    auto* dialog = new CreateAgreement1Dialog(this);
    connect(dialog, &CreateAgreement1Dialog::haveShowClick, presenter_.get(),
            [this] { presenter_->SetHaveShowCreateAgreement1(true); });
    const QPointer<HomeWidget> alive(this);
    const int result = dialog->exec();  // deletes the dialog
    return alive && result == QDialog::Accepted;
}

void HomeWidget::JumpToCreate(int type, int work_id, const QString& path) {
    if (is_opening_pending_work_ || is_closed_ || opening_editor_) {
        return;
    }
    // A work with edits a run left unsaved asks for them first, whatever
    // road opens it.
    recovery_->BeforeOpen(this, {type, work_id, path}, [this](const RecoveryQuestion::Request& open) {
        OpenInEditor(open.type, open.work_id, open.path);
    });
}

void HomeWidget::OpenInEditor(int type, int work_id, const QString& path) {
    // Checked again: the question may have been answered much later.
    if (is_opening_pending_work_ || is_closed_ || opening_editor_) {
        return;
    }
    // The editor comes up once the work has opened; meanwhile this window
    // stays, behind the busy overlay, and it stays for good when the work
    // does not open.
    opening_editor_ = CreateEditorWindow();
    connect(opening_editor_, &CreateMainWindow::SnWindowShown, this, [this] {
        // The editor asks for the works list once it is up: asked for
        // earlier, the list's delivery would come to this window's list a
        // second time while it may stay.
        opening_editor_->InitConnect();
        opening_editor_ = nullptr;
        is_jump_to_create_ = true;
        // The open has ended: this window is no longer busy, and goes.
        open_hold_.Release();
        HideLoading();
        close();  // deleted on the next turn of the event loop
    });
    // Queued: the editor is deleted once its own handling of the reply has
    // returned.
    connect(opening_editor_, &CreateMainWindow::SnFirstOpenFailed, this, &HomeWidget::StayAfterFailedOpen,
            Qt::QueuedConnection);
    // The new editor took the toast: it stays over this window, busy, until
    // the editor comes up or the open fails (past the overlay's time limit
    // too: the work being opened or restored is not renamed or deleted from
    // the list meanwhile).
    ScreenUtil::GetInstance()->SetAnchorWidget(this);
    // The user may give it up (a file that does not answer); a close gives
    // it up too.
    VNLoading::Operation opening;
    opening.verb = type == UserWorkCenter::RECOVER_WORK ? QStringLiteral("恢复")
                   : type == UserWorkCenter::NEW_WORK   ? QStringLiteral("新建")
                                                        : QStringLiteral("打开");
    QString file = path;
    if (type == UserWorkCenter::RECOVER_WORK) {
        const auto entry = UserWorkCenter::GetInstance()->GetUserWorkInfo(work_id);
        file = entry ? entry->GetPath() : QString();
    }
    opening.subject = file.isEmpty() ? QStringLiteral("未命名工程") : QFileInfo(file).fileName();
    opening.give_up = [this] { AbandonOpen(); };
    open_hold_ = VNLoading::Of(this)->HoldForWork(std::move(opening));
    emit CreateModuleService::GetInstance()->SnOpenProjectByCreateService(
        static_cast<UserWorkCenter::WorkOpenType>(type), work_id, path);
}

CreateMainWindow* HomeWidget::CreateEditorWindow() {
    // Once shown, the editor lives until the program ends; its exit sequence
    // deletes it.
    auto* editor = new CreateMainWindow(nullptr);
    editor->InitView();
    return editor;
}

void HomeWidget::StayAfterFailedOpen(const QString& tips) {
    ComeBackFromOpen();
    // The reason and the file, after a wait that may have been long: it stays
    // until the user closes it.
    ShowToast(tips, VnToast::kInfo | VnToast::kUntilClosed);
}

void HomeWidget::AbandonOpen() {
    if (!opening_editor_ && !open_hold_.IsHeld()) {
        return;
    }
    qInfo().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("the open given up: no editor comes"));
    UserWorkCenter::GetInstance()->AbandonOpen();
    ComeBackFromOpen();
}

void HomeWidget::ComeBackFromOpen() {
    delete opening_editor_.data();
    opening_editor_ = nullptr;
    open_hold_.Release();
    HideLoading();
    // Later paths come here again, as before the open.
    connect(HomeModuleService::GetInstance(), &HomeModuleService::SnOpenProgramWorkPath, this,
            &HomeWidget::SlOpenProgramWorkPath, Qt::UniqueConnection);
}

void HomeWidget::OnOpenMusicLoginBtnClicked(bool checked) {
    Q_UNUSED(checked);
    const UserAccount* account = UserAccount::GetInstance();
    if (account->IsLogin()) {
        return;  // the button's own logout entry serves a logged-in user
    }
    if (account->IsRefreshingToken()) {
        ShowToast(tr("正在登录中，请稍等～"), VnToast::kNotice);
        return;
    }
    ShowLoginEntry();
}

void HomeWidget::ShowLoginEntry() {
    if (!presenter_->IsAgreeUserAgreementAndPrivacyPolicy()) {
        auto* dialog = new UserAgreementDialog(this);
        const QPointer<HomeWidget> alive(this);
        const int result = dialog->exec();  // deletes the dialog
        if (!alive) {
            return;
        }
        if (result == QDialog::Rejected) {
            AppLifecycle::Get()->ExitApplication();
            return;
        }
        if (result != QDialog::Accepted) {
            return;
        }
        presenter_->SetAgreeUserAgreementAndPrivacyPolicy(true);
    }
    ShowLoginDialog();
}

void HomeWidget::ShowLoginDialog() {
    auto* dialog = new LoginNewDialog(this, seams.login_dialog);
    connect(dialog, &QDialog::finished, presenter_.get(), [this](int result) {
        if (result == QDialog::Accepted) {
            presenter_->RefreshAFToken(true);
        }
    });
    dialog->open();
}

void HomeWidget::OnOpenMusicLogoutBtnClicked() {
    if (UserAccount::GetInstance()->IsLogin()) {
        LogoutUser();
    }
}

void HomeWidget::LogoutUser() {
    ShowLoading();
    // The web site ends its own session too; the page lives on the
    // configured application server.
    const QString logout_page =
        RebaseUrl(URL_ACCOUNT_LOGOUT, SERVER_BASE_URL, ModelProvider::GetInstance()->GetServerBaseUrl());
    QDesktopServices::openUrl(QUrl(logout_page));
    UserAccount::GetInstance()->Logout();
    // After a logout the creation notice and the user agreement are asked
    // again.
    presenter_->SetHaveShowCreateAgreement1(false);
    presenter_->SetAgreeUserAgreementAndPrivacyPolicy(false);
    emit HomeModuleService::GetInstance()->SnUserEventLogoutByHomeService();
    ui_->login_btn_->RefreshLoginState();
    HideLoading();
    const SentryEvent forget_user(SentryEvent::KIND_REMOVE_USER);
    seams.post_event(forget_user);
}

void HomeWidget::closeEvent(QCloseEvent* event) {
    VNLoading::LogClose(this, event->spontaneous() ? QStringLiteral("reached the window (spontaneous)")
                                                   : QStringLiteral("reached the window (sent)"));
    QWidget::closeEvent(event);
    is_closed_ = true;
    if (!is_jump_to_create_) {
        // A close stays a close: a work still being opened is given up (the
        // busy window gave it up already), its editor is never shown.
        AbandonOpen();
        AppLifecycle::Get()->ExitApplication();
    }
}

}  // namespace vynoa
