/*
 * Joins the home window to the settings and the services: the getters and setters read and write
 * stored values through the hub, and the requests go out as hub signals. Answers do not come back
 * as return values but through the slots connected in InitSn, which turn them into view calls, so
 * InitSn has to run before a reply can arrive. A refresh puts the busy overlay up, and the slots
 * that receive its outcome take it down.
 */
#include "view/home/HomeWidgetPresenter.h"

#include "models/account/UserAccount.h"
#include "models/diagnostics/CrashLogUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/common/VnToast.h"

namespace vynoa {

namespace {

// The group and key texts are where the consents are stored. With a changed text the saved answers
// would no longer be found, the reads would fall back to false and the user would be asked again.
constexpr char kAccountGroup[] = "account";
constexpr char kHaveShowCreateAgreement1[] = "account_is_have_show_create_agreement1";
constexpr char kAgreeUserAgreement[] = "account_is_agree_user_agreement_and_privacy_policy";

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

}  // namespace

HomeWidgetPresenter::HomeWidgetPresenter(HomeWidgetContract::ViewInterface* view, QObject* parent)
    : HomeWidgetContract::PresenterInterface(parent), view_(view) {}

void HomeWidgetPresenter::InitData() {
    // The start-up refresh waits for the saved login, read off the UI thread.
    // One the secret store did not give is said; nothing of the account is
    // cleared (the refresh would log out and ask for the agreements again).
    UserAccount::GetInstance()->WhenTokensLoaded(this, [this](bool readable) {
        if (readable) {
            RefreshAFToken(false);
            return;
        }
        // RefreshAFToken, which raises the busy overlay, is not called on this path, so there is
        // none to hide; only the login button is brought up to date.
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, UserAccount::kUnreadableLoginText);
        view_->UpdateLoginState();
    });
}

// To be called once: the connections are not unique, so a second call would make each slot run
// twice for one reply.
void HomeWidgetPresenter::InitSn() {
    HomeModuleService* home = HomeModuleService::GetInstance();
    connect(home, &HomeModuleService::SnUserOpenMusicAvatarImgUpdateByHomeService, this,
            &HomeWidgetPresenter::SlUpdateUserAvatarImg);
    connect(home, &HomeModuleService::SnUserEventAtBlackListByHomeService, this,
            &HomeWidgetPresenter::SlUserAtBlackList);
    ModelProvider* hub = Hub();
    connect(hub, &ModelProvider::SnRepRefreshUserInfoWithOpenMusicTokenFailByNet, this,
            &HomeWidgetPresenter::SlLoadUserInfoFail);
    connect(hub, &ModelProvider::SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet, this,
            &HomeWidgetPresenter::SlLoadUserInfoSuccess);
    connect(hub, &ModelProvider::SnRepCheckUpdateVersionFailByNet, this, &HomeWidgetPresenter::SlCheckAppUpdateFail);
    connect(hub, &ModelProvider::SnRepCheckUpdateVersionSuccessByNet, this,
            &HomeWidgetPresenter::SlCheckAppUpdateSuccess);
}

QString HomeWidgetPresenter::GetLatestCrashDumpId() {
    return Hub()->GetStringValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, QString());
}

// Gives 0 when no work id has been stored.
int HomeWidgetPresenter::GetLatestCrashWorkId() {
    return Hub()->GetIntValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 0);
}

bool HomeWidgetPresenter::IsNotRemindUploadCrashTips() {
    return Hub()->GetBoolValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS, false);
}

bool HomeWidgetPresenter::IsHaveShowCreateAgreement1() {
    return Hub()->GetBoolValue(kAccountGroup, kHaveShowCreateAgreement1, false);
}

bool HomeWidgetPresenter::IsAgreeUserAgreementAndPrivacyPolicy() {
    return Hub()->GetBoolValue(kAccountGroup, kAgreeUserAgreement, false);
}

void HomeWidgetPresenter::SetHaveShowCreateAgreement1(bool value) {
    Hub()->SetValue(kAccountGroup, kHaveShowCreateAgreement1, value);
}

void HomeWidgetPresenter::SetAgreeUserAgreementAndPrivacyPolicy(bool value) {
    Hub()->SetValue(kAccountGroup, kAgreeUserAgreement, value);
}

// The work id is handed over in either case; with_project decides about the project file, and it
// is false until the setting has been turned on.
void HomeWidgetPresenter::UploadCrashLog(const QString& dump_id) {
    const bool with_project = Hub()->GetBoolValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE, false);
    CrashLogUtils::GetInstance()->UploadCrashLogWithProFile(dump_id, GetLatestCrashWorkId(), with_project);
}

void HomeWidgetPresenter::CheckAppUpdate() {
    emit Hub()->SnReqCheckUpdateVersionByNet();
}

// The overlay goes up before the signal is emitted. A reply delivered during the emit would
// otherwise hide it first, and the late ShowLoading would leave the window covered.
// is_user_request travels with the request and tells the reply slots whether the user is waiting
// for the result.
void HomeWidgetPresenter::RefreshAFToken(bool is_user_request) {
    view_->ShowLoading();
    emit Hub()->SnReqRefreshAFToken(false, is_user_request);
}

void HomeWidgetPresenter::RefreshUserInfoWithOpenMusicToken(bool is_user_request) {
    view_->ShowLoading();
    emit Hub()->SnReqRefreshUserInfoWithOpenMusicTokenByNet(false, is_user_request);
}

void HomeWidgetPresenter::SlCheckAppUpdateFail(QString err_msg) {
    // The start checks go on quietly: no update is offered.
    Q_UNUSED(err_msg);
    view_->ShowRestProject();
}

void HomeWidgetPresenter::SlCheckAppUpdateSuccess(std::shared_ptr<AppVersionInfo> version_info) {
    // A missing release counts as no update, so the view can receive a null version_info together
    // with false. With own code 17, a build id of 17 ends here and 18 goes on to the test of the
    // ignored release.
    if (!version_info || version_info->GetBuildId() <= kOwnVersionCode) {
        view_->ShowAppUpdate(false, version_info);
        return;
    }
    // Only the exact build id is ignored: with 18 stored, release 18 is held back unless it is
    // forced, and 19 is offered again. The default -1 means that nothing has been ignored yet.
    const int ignored = Hub()->GetIntValue(kAppVersionGroup, kIgnoreVersionCode, -1);
    // A forced release is offered even when the user ignored it before.
    const bool offer = version_info->IsForced() || version_info->GetBuildId() != ignored;
    view_->ShowAppUpdate(offer, version_info);
}

void HomeWidgetPresenter::SlLoadUserInfoFail(bool is_user_request, QString err_msg) {
    // The silent start-up refresh (which fails at once for a user who never
    // logged in) shows nothing.
    if (is_user_request && !err_msg.isEmpty()) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, err_msg);
    }
    // Without a loaded account the creation notice and the user agreement
    // are asked again at the next occasion.
    SetHaveShowCreateAgreement1(false);
    SetAgreeUserAgreementAndPrivacyPolicy(false);
    view_->UpdateLoginState();
    view_->HideLoading();
}

void HomeWidgetPresenter::SlLoadUserInfoSuccess(bool is_user_request) {
    view_->OnLoadUserInfoSuccess(is_user_request);
    view_->HideLoading();
}

void HomeWidgetPresenter::SlUpdateUserAvatarImg() {
    view_->UpdateUserAvatar();
}

// Hides the overlay just as the success and failure slots do; a refresh that ended in this refusal
// would otherwise leave the window covered.
void HomeWidgetPresenter::SlUserAtBlackList() {
    view_->ShowBlackUserDialog();
    view_->HideLoading();
}

}  // namespace vynoa
