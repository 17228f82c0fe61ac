#pragma once
// The home window's presenter: the start checks' settings (crash log,
// consents, the ignored release), the recovery offers (the unsaved work's
// keeper), the update-check and account-refresh requests, and what their
// replies mean for the window. It keeps no state of its own; everything that
// lasts is in the settings and the keeper. Created by the home window with no
// parent and deleted by it. UI thread.

#include <QString>

#include <memory>

#include "models/records/AppVersionInfo.h"
#include "view/home/HomeWidgetContract.h"

namespace vynoa {

class HomeWidgetPresenter : public HomeWidgetContract::PresenterInterface {
    Q_OBJECT
public:
    // This build's own version code: releases up to it are no update.
    static constexpr int kOwnVersionCode = 17;
    // Where the build id of the release the user ignored is kept.
    static constexpr char kAppVersionGroup[] = "app_version";
    static constexpr char kIgnoreVersionCode[] = "app_version_ignore_version_code";

    // `view` must outlive the presenter.
    explicit HomeWidgetPresenter(HomeWidgetContract::ViewInterface* view, QObject* parent = nullptr);

    // The silent account refresh of the start checks.
    void InitData() override;
    // The account, update and hub replies the home page listens to.
    void InitSn() override;

    QString GetLatestCrashDumpId() override;
    int GetLatestCrashWorkId() override;
    bool IsNotRemindUploadCrashTips() override;
    bool IsHaveShowCreateAgreement1() override;
    bool IsAgreeUserAgreementAndPrivacyPolicy() override;
    void SetHaveShowCreateAgreement1(bool value) override;
    void SetAgreeUserAgreementAndPrivacyPolicy(bool value) override;
    void UploadCrashLog(const QString& dump_id) override;
    void CheckAppUpdate() override;
    void RefreshAFToken(bool is_user_request) override;
    void RefreshUserInfoWithOpenMusicToken(bool is_user_request) override;

private slots:
    void SlCheckAppUpdateFail(QString err_msg);
    void SlCheckAppUpdateSuccess(std::shared_ptr<vynoa::AppVersionInfo> version_info);
    void SlLoadUserInfoFail(bool is_user_request, QString err_msg);
    void SlLoadUserInfoSuccess(bool is_user_request);
    void SlUpdateUserAvatarImg();
    void SlUserAtBlackList();

private:
    HomeWidgetContract::ViewInterface* view_;
};

}  // namespace vynoa
