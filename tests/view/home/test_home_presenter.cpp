// The home presenter through a recording view: what the update answer, the
// account answers and the home hub's notices become, and the settings it
// owns. Replies are emitted on the hub as the network provider's would
// arrive on the UI thread.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "models/works/UnsavedWorkMarker.h"
#include "view/common/QuietOffscreen.h"
#include "view/home/HomeWidgetPresenter.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

// Every call of the presenter on its view, in order.
class RecordingView : public HomeWidgetContract::ViewInterface {
public:
    QStringList calls;

    void InitView() override {}
    void InitConnect() override {}
    void ShowToast(const QString& text, int kind) override { calls << QStringLiteral("toast %1 %2").arg(kind).arg(text); }
    void ShowLoading() override { calls << QStringLiteral("loading"); }
    void HideLoading() override { calls << QStringLiteral("hide loading"); }
    void ShowRestProject() override { calls << QStringLiteral("recovery prompt"); }
    void ShowAppUpdate(bool need_update, std::shared_ptr<AppVersionInfo> version_info) override {
        calls << QStringLiteral("update %1 %2")
                     .arg(need_update ? QStringLiteral("offered") : QStringLiteral("none"))
                     .arg(version_info ? version_info->GetBuildId() : -1);
    }
    void UpdateLoginState() override { calls << QStringLiteral("login state"); }
    void OnLoadUserInfoSuccess(bool is_user_request) override {
        calls << QStringLiteral("account loaded user=%1").arg(is_user_request);
    }
    void UpdateUserAvatar() override { calls << QStringLiteral("avatar"); }
    void ShowBlackUserDialog() override { calls << QStringLiteral("blocked"); }
};

// Bounds a wait for the unsaved work's writer on a busy machine.
constexpr int kWriteWaitMs = 30000;

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

std::shared_ptr<AppVersionInfo> Release(int build_id, bool forced) {
    auto info = std::make_shared<AppVersionInfo>();
    info->SetBuildId(build_id);
    info->SetForced(forced);
    return info;
}

}  // namespace

class TestHomePresenter : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override {
        presenter_.reset();
        view_.reset();
    }

    void tidyUpAtEnd() override { QVERIFY(test::ReleaseProviders(*Hub())); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        Hub()->Init({test::SettingsIn(settings_dir_.path())});
    }

    void init() {
        view_ = std::make_unique<RecordingView>();
        presenter_ = std::make_unique<HomeWidgetPresenter>(view_.get());
        presenter_->InitSn();
    }

    // Releases up to this build's own code (17) are no update; a newer one
    // is offered unless the user ignored exactly that optional release; a
    // forced release is offered even when ignored.
    void updateAnswer_data() {
        QTest::addColumn<int>("build_id");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("ignored");  // -1: nothing ignored
        QTest::addColumn<QString>("call");
        QTest::newRow("own version") << 17 << false << -1 << "update none 17";
        QTest::newRow("older") << 16 << false << -1 << "update none 16";
        QTest::newRow("own version, forced") << 17 << true << -1 << "update none 17";
        QTest::newRow("newer") << 18 << false << -1 << "update offered 18";
        QTest::newRow("newer, ignored") << 18 << false << 18 << "update none 18";
        QTest::newRow("newer, another ignored") << 19 << false << 18 << "update offered 19";
        QTest::newRow("newer, forced and ignored") << 18 << true << 18 << "update offered 18";
    }
    void updateAnswer() {
        QFETCH(int, build_id);
        QFETCH(bool, forced);
        QFETCH(int, ignored);
        QFETCH(QString, call);
        Hub()->SetValue("app_version", "app_version_ignore_version_code", ignored);
        emit Hub()->SnRepCheckUpdateVersionSuccessByNet(Release(build_id, forced));
        QCOMPARE(view_->calls, QStringList{call});
    }

    void failedUpdateCheckGoesToTheRecoveryPrompt() {
        QSignalSpy requests(Hub(), &ModelProvider::SnReqCheckUpdateVersionByNet);
        presenter_->CheckAppUpdate();
        QCOMPARE(requests.count(), 1);
        emit Hub()->SnRepCheckUpdateVersionFailByNet(QStringLiteral("无法获取升级信息"));
        QCOMPARE(view_->calls, QStringList{"recovery prompt"});
        QCOMPARE(test::ShownToast(), QString());
    }

    // The refresh is sent with the overlay already up.
    void refreshRequestComesAfterTheOverlay_data() {
        QTest::addColumn<bool>("is_user_request");
        QTest::newRow("silent") << false;
        QTest::newRow("user") << true;
    }
    void refreshRequestComesAfterTheOverlay() {
        QFETCH(bool, is_user_request);
        QStringList calls_at_request;
        QList<QVariantList> arguments;
        QMetaObject::Connection connection =
            connect(Hub(), &ModelProvider::SnReqRefreshAFToken, this, [&](bool force, bool user) {
                calls_at_request = view_->calls;
                arguments << QVariantList{force, user};
            });
        if (is_user_request) {
            presenter_->RefreshAFToken(true);
        } else {
            presenter_->InitData();
        }
        disconnect(connection);
        QCOMPARE(calls_at_request, QStringList{"loading"});
        QCOMPARE(arguments, (QList<QVariantList>{{false, is_user_request}}));
    }

    // A failed refresh resets both consents, refreshes the login button and
    // hides the overlay; only a user's own refresh with a text shows it.
    void refreshFailure_data() {
        QTest::addColumn<bool>("is_user_request");
        QTest::addColumn<QString>("err_msg");
        QTest::addColumn<QString>("toast");
        QTest::newRow("silent start-up refresh") << false << "登录失败，请稍后重试～" << "";
        QTest::newRow("user login, with text") << true << "账号已过期，请重新登录～" << "账号已过期，请重新登录～";
        QTest::newRow("user login, no text") << true << "" << "";
    }
    void refreshFailure() {
        QFETCH(bool, is_user_request);
        QFETCH(QString, err_msg);
        QFETCH(QString, toast);
        presenter_->SetHaveShowCreateAgreement1(true);
        presenter_->SetAgreeUserAgreementAndPrivacyPolicy(true);
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(is_user_request, err_msg);
        QCOMPARE(view_->calls, (QStringList{"login state", "hide loading"}));
        QCOMPARE(test::ShownToast(), toast);
        QVERIFY(!presenter_->IsHaveShowCreateAgreement1());
        QVERIFY(!presenter_->IsAgreeUserAgreementAndPrivacyPolicy());
        // Stored, not only remembered.
        QCOMPARE(Hub()->GetBoolValue("account", "account_is_have_show_create_agreement1", true), false);
        QCOMPARE(Hub()->GetBoolValue("account", "account_is_agree_user_agreement_and_privacy_policy", true), false);
    }

    void refreshSuccess_data() {
        QTest::addColumn<bool>("is_user_request");
        QTest::newRow("silent") << false;
        QTest::newRow("user") << true;
    }
    void refreshSuccess() {
        QFETCH(bool, is_user_request);
        presenter_->SetAgreeUserAgreementAndPrivacyPolicy(true);
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(is_user_request);
        QCOMPARE(view_->calls,
                 (QStringList{QStringLiteral("account loaded user=%1").arg(is_user_request), "hide loading"}));
        QVERIFY(presenter_->IsAgreeUserAgreementAndPrivacyPolicy());
    }

    // A refused account (HTTP 403): the empty failure first (no toast), then
    // the blocked-account notice.
    void blockedAccount() {
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(false, QString());
        emit HomeModuleService::GetInstance()->SnUserEventAtBlackListByHomeService();
        QCOMPARE(view_->calls, (QStringList{"login state", "hide loading", "blocked", "hide loading"}));
        QCOMPARE(test::ShownToast(), QString());
    }

    void avatarNotice() {
        emit HomeModuleService::GetInstance()->SnUserOpenMusicAvatarImgUpdateByHomeService();
        QCOMPARE(view_->calls, QStringList{"avatar"});
        // The presenter's end ends its connections.
        presenter_.reset();
        emit HomeModuleService::GetInstance()->SnUserOpenMusicAvatarImgUpdateByHomeService();
        QCOMPARE(view_->calls, QStringList{"avatar"});
    }

    // The crashed work's id is the upload's and is read as it is.
    void crashWorkIsReadAsItIs() {
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 42);
        QCOMPARE(presenter_->GetLatestCrashWorkId(), 42);
        QCOMPARE(presenter_->GetLatestCrashWorkId(), 42);
        QCOMPARE(Hub()->GetIntValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, -1), 42);
    }

private:
    QTemporaryDir settings_dir_;
    std::unique_ptr<RecordingView> view_;
    std::unique_ptr<HomeWidgetPresenter> presenter_;
};

QTEST_MAIN(TestHomePresenter)
#include "test_home_presenter.moc"
