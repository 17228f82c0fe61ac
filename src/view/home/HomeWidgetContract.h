#pragma once
// The home window and its presenter know each other only through these two
// interfaces. The window (HomeWidget) builds the presenter and hands it the
// view interface; the presenter owns the home page's settings and requests
// and answers through the view interface. UI thread only.

#include <QList>
#include <QString>
#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "models/records/AppVersionInfo.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {
namespace HomeWidgetContract {

class ViewInterface : public BaseViewInterface {
public:
    // The recovery prompt after an unexpected exit: once for each offered
    // work, newest first.
    virtual void ShowRestProject() = 0;
    // The update check's answer: true opens the update dialog with the
    // release, false goes on to the recovery prompt.
    virtual void ShowAppUpdate(bool need_update, std::shared_ptr<AppVersionInfo> version_info) = 0;
    // The login button reads the account again.
    virtual void UpdateLoginState() = 0;
    // The account was refreshed; after the silent start-up refresh a path
    // from the command line is opened.
    virtual void OnLoadUserInfoSuccess(bool is_user_request) = 0;
    // The user's picture is there: the login button shows it.
    virtual void UpdateUserAvatar() = 0;
    // The server refused the account (HTTP 403).
    virtual void ShowBlackUserDialog() = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}

    // Settings of the crash-log upload: the dump, and the work open at the
    // crash (whose backup goes with the upload).
    virtual QString GetLatestCrashDumpId() = 0;
    virtual int GetLatestCrashWorkId() = 0;
    virtual bool IsNotRemindUploadCrashTips() = 0;
    // The account's consents: the creation notice silenced for good, the
    // user agreement and privacy policy accepted.
    virtual bool IsHaveShowCreateAgreement1() = 0;
    virtual bool IsAgreeUserAgreementAndPrivacyPolicy() = 0;
    virtual void SetHaveShowCreateAgreement1(bool value) = 0;
    virtual void SetAgreeUserAgreementAndPrivacyPolicy(bool value) = 0;

    // Packs and sends the logs of the crash with that dump id.
    virtual void UploadCrashLog(const QString& dump_id) = 0;
    // Asks the server for the newest release.
    virtual void CheckAppUpdate() = 0;
    // Refreshes the account's tokens behind the busy overlay.
    virtual void RefreshAFToken(bool is_user_request) = 0;
    // Refreshes the account through the music service's token (unused by
    // the home page).
    virtual void RefreshUserInfoWithOpenMusicToken(bool is_user_request) = 0;
};

}  // namespace HomeWidgetContract
}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::HomeWidgetContract::ViewInterface, "HomeWidgetContract::ViewInterface")
