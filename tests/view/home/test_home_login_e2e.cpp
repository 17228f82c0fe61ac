// The home window's login and refresh roads end to end: the real network
// provider against fake_rest_server on 127.0.0.1 (its address given through
// app_setting_server_base_url), the real browser login dialog whose opener
// plays the browser (it fetches the login page and follows the server's
// redirect back to the dialog's listener).
#include <QCheckBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "FakeRestServer.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/NetworkTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/module/HomeModuleService.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "view/common/LoginButton.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VNLoading.h"
#include "view/home/HomeLoadingGate.h"
#include "view/home/BlackUserDialog.h"
#include "view/home/HomeManager.h"
#include "view/home/HomeWidget.h"
#include "view/login/LoginNewDialog.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RecordingLifecycle.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;

namespace {

// Upper bound for one wait, not a fixed delay: the QTRY macros return as soon as their condition
// holds, so only a failing step uses the full 30 seconds.
constexpr int kWaitMs = 30000;
constexpr char kGroup[] = "account";
constexpr char kAgreedKey[] = "account_is_agree_user_agreement_and_privacy_policy";

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

// GETs an address following redirects, as a browser does.
class Browser {
public:
    Browser() { manager_.setProxy(QNetworkProxy::NoProxy); }
    // Returns true once the GET is started, without waiting for a reply. The redirect is followed
    // later, while the test's waits run the event loop.
    bool Open(const QUrl& url) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = manager_.get(request);
        // The reply frees itself when finished; one still running is a child of the manager and
        // goes with it.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        return true;
    }

private:
    QNetworkAccessManager manager_;
};

}  // namespace

// One server and one set of providers serve all rows. Each row builds its own window, logs in
// through the browser road, then scripts one refused refresh and checks toast, consent, login
// button and blocked-account dialog.
class TestHomeLoginE2e : public test::ViewTestCase {
    Q_OBJECT
protected:
    // The providers are released while the server they talk to still exists.
    void tidyUpAtEnd() override {
        lifecycle_.reset();
        QVERIFY(test::ReleaseProviders(*Hub()));
        server_.reset();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
        server_ = std::make_unique<FakeRestServer>();
        QVERIFY(server_->Start());
        // The server is started first because the network provider receives its address here.
        Hub()->Init({test::SettingsIn(dir_.path()), test::NetworkProviderAt(dir_.path(), server_->BaseUrl())});
        lifecycle_ = std::make_unique<test::RecordingLifecycle>();
    }

    void init() {
        QVERIFY(server_->Reset());
    }

    // Logged out and not agreed: the agreement, the browser login through
    // the fake's redirect, the refresh as a user request answered 200, and
    // the button shows the phone number. Then the refusals of a refresh.
    void loginThenRefreshReplies_data() {
        // "script" holds only the reply; the path is added later. An empty "toast" means that none
        // may be shown.
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<bool>("user_request");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("401") << QJsonObject{{"status", 401}} << true << "账号已过期，请重新登录～" << false;
        QTest::newRow("500") << QJsonObject{{"status", 500}} << true << "登录失败，请重试～" << false;
        QTest::newRow("no answer") << QJsonObject{{"close", true}} << true << "登录失败，请检查网络～" << false;
        QTest::newRow("401 silent") << QJsonObject{{"status", 401}} << false << "" << false;
        QTest::newRow("500 silent") << QJsonObject{{"status", 500}} << false << "" << false;
        QTest::newRow("no answer silent") << QJsonObject{{"close", true}} << false << "" << false;
        // A user request, yet without a toast: the blocked-account dialog tells the user instead.
        QTest::newRow("403") << QJsonObject{{"status", 403}} << true << "" << true;
    }
    void loginThenRefreshReplies() {
        QFETCH(QJsonObject, script);
        QFETCH(bool, user_request);
        QFETCH(QString, toast);
        QFETCH(bool, blocked);

        HomeManager manager;
        manager.seams.start_engine = [] { return true; };
        QPointer<HomeWidget> window = new HomeWidget;
        // The opener below captures this object by reference, so it has to outlive the window's
        // use of the options.
        Browser browser;
        LoginNewDialog::Options options;
        options.open_url = [&browser](const QUrl& url) { return browser.Open(url); };
        window->seams.login_dialog = options;
        window->seams.post_event = [](const SentryEvent&) {};
        manager.BindView(window);
        emit HomeModuleService::GetInstance()->SnShowHomePageByHomeService();
        // The silent start-up refresh of a user who never logged in: answered
        // once its overlay neither waits for the window nor shows.
        QTRY_VERIFY_WITH_TIMEOUT(!HomeLoadingGate::IsWaiting() && !VNLoading::AnyShown(), kWaitMs);
        // The fallback is the opposite of the expected value, so a missing key fails too: only a
        // stored false passes.
        QVERIFY(!Hub()->GetBoolValue(kGroup, kAgreedKey, true));

        // Must exist before the click: Answered() is checked right after it with no wait, so the
        // agreement has to be handled while the click is still being processed.
        test::ModalAnswerer answer(
            [](QWidget* modal) {
                modal->findChild<QCheckBox*>(QStringLiteral("agree_cb"))->setChecked(true);
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("post_bt")), Qt::LeftButton);
            },
            kWaitMs, "vynoa::UserAgreementDialog");
        auto* button = window->findChild<LoginButton*>(QStringLiteral("login_btn_"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(answer.Answered());
        QVERIFY(Hub()->GetBoolValue(kGroup, kAgreedKey, false));
        // The login finishes in the event loop: login page, redirect to the listener, then the
        // refresh.
        QTRY_VERIFY_WITH_TIMEOUT(UserAccount::GetInstance()->IsLogin(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(button->accessibleName(), QStringLiteral("13800000000"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!VNLoading::AnyShown(), kWaitMs);
        QCOMPARE(test::ShownToast(), QString());

        // Scripted only now, so the refresh that belongs to the login above still gets the
        // server's normal answer.
        script.insert("path", "/account/refresh");
        QVERIFY(server_->Script(script));
        // Emitting the request directly bypasses the presenter, which normally raises the overlay.
        // Without this call the wait for the overlay to go could pass before any reply arrived.
        window->ShowLoading();
        emit Hub()->SnReqRefreshAFToken(false, user_request);
        QTRY_VERIFY_WITH_TIMEOUT(!VNLoading::AnyShown(), kWaitMs);
        QCOMPARE(test::ShownToast(), toast);
        // Every refused refresh withdraws the consent, silent ones included: the true stored by
        // the login becomes false.
        QVERIFY(!Hub()->GetBoolValue(kGroup, kAgreedKey, true));
        if (blocked) {
            // The blocked notice is separate from the refresh failure that hides the overlay, so
            // the dialog gets its own wait.
            QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<BlackUserDialog*>().size(), 1, kWaitMs);
            QVERIFY(!UserAccount::GetInstance()->IsLogin());
            QCOMPARE(button->accessibleName(), QStringLiteral("点击登录账户"));
        } else {
            QCOMPARE(window->findChildren<BlackUserDialog*>().size(), 0);
        }
        // Deleted here, before the browser and manager it was set up with leave scope.
        delete window.data();
    }

private:
    // Declared first, so destroyed last: the settings and network provider were given this folder.
    QTemporaryDir dir_;
    std::unique_ptr<FakeRestServer> server_;
    std::unique_ptr<test::RecordingLifecycle> lifecycle_;
};

QTEST_MAIN(TestHomeLoginE2e)
#include "test_home_login_e2e.moc"
