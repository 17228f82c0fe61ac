// The home window's account roads, offscreen, with the hub's replies emitted
// as the network provider would send them: the user agreement before the
// browser login, the login reply, the blocked account, the creation notice
// before the editor and the logout. The browser is never started: a URL
// handler captures what would open in it. The three dialogs are also driven
// on their own, and the road to the editor by keyboard alone (Return, Enter
// and Space on the focused buttons), with the focus shown on "开始创作".
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "common/Constants.h"
#include "models/account/UserAccount.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/module/CreateModuleService.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/support/RecordingUploadNet.h"
#include "view/common/LoginButton.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VNLoading.h"
#include "view/home/BlackUserDialog.h"
#include "view/home/CreateAgreement1Dialog.h"
#include "view/home/HomeManager.h"
#include "view/home/HomeWidget.h"
#include "view/home/UserAgreementDialog.h"
#include "view/login/LoginNewDialog.h"
#include "HomeProcess.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/FocusFrame.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RecordingLifecycle.h"
#include "view/support/ToastReader.h"
#include "view/support/UrlRecorder.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;
using test::RecordingUploadNet;

namespace {

const QString kPhone = QStringLiteral("13800138000");
constexpr char kGroup[] = "account";
constexpr char kNoticeKey[] = "account_is_have_show_create_agreement1";
constexpr char kAgreedKey[] = "account_is_agree_user_agreement_and_privacy_policy";

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

bool Stored(const char* key) {
    return Hub()->GetBoolValue(kGroup, key, false);
}

void LogIn() {
    UserAccount* account = UserAccount::GetInstance();
    account->SetAccessToken(QStringLiteral("access"));
    account->SetRefreshToken(QStringLiteral("refresh"));
    account->SetPhoneNum(kPhone);
}

template <typename T>
T* Child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QLatin1String(name));
}

// Captures every address the program hands to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};

// The home window as start-up builds it, the start-up refresh answered as
// failed (a user who never logged in), the crash-report events recorded and
// the browser login given a browser that does nothing.
class Home {
public:
    Home() {
        manager_.seams.start_engine = [] { return true; };
        window_ = new HomeWidget;
        window_->seams.post_event = [this](const SentryEvent& event) { events << event.GetKind(); };
        LoginNewDialog::Options options;
        options.open_url = [](const QUrl&) { return true; };
        window_->seams.login_dialog = options;
        manager_.BindView(window_);
        emit HomeModuleService::GetInstance()->SnShowHomePageByHomeService();
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(false, QString());
    }
    ~Home() {
        delete window_.data();
        // The editor the home page may have opened goes too.
        test::DeleteEditorWindows();
        VNLoading::HideAll();
    }
    HomeWidget* Window() const { return window_.data(); }
    bool Gone() const { return window_.isNull(); }
    LoginButton* Button() const { return Child<LoginButton>(window_, "login_btn_"); }
    QString ButtonText() const { return Button()->accessibleName(); }
    QList<int> events;

private:
    HomeManager manager_;
    QPointer<HomeWidget> window_;
};

bool OverlayUp() {
    return VNLoading::AnyShown();
}

}  // namespace

class TestHomeAccount : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUpAtEnd() override { home_.End(); }

private slots:
    void initTestCase() { home_.Start(); }

    void init() { home_.Reset(); }

    // ---- The dialogs on their own

    // "同意并继续" starts grey but enabled and does nothing unticked; the
    // box turns it red and lets it accept. "不同意并退出" and Escape refuse.
    void userAgreementDialog_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("result");
        QTest::newRow("ticked, agree") << "tick" << 1;
        QTest::newRow("refuse") << "refuse" << 0;
        QTest::newRow("escape") << "escape" << 0;
    }
    void userAgreementDialog() {
        QFETCH(QString, gesture);
        QFETCH(int, result);
        QPointer<UserAgreementDialog> dialog = new UserAgreementDialog;
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* post = Child<QPushButton>(dialog, "post_bt");
        QCOMPARE(post->text(), QStringLiteral("同意并继续"));
        QVERIFY(post->isEnabled());
        QTest::mouseClick(post, Qt::LeftButton);
        QCOMPARE(finished.count(), 0);
        if (gesture == QLatin1String("tick")) {
            auto* box = Child<QCheckBox>(dialog, "agree_cb");
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            QVERIFY(box->isChecked());
            QVERIFY(post->styleSheet().contains(QLatin1String("#FF3A3A")));
            box->setChecked(false);
            QVERIFY(!post->isEnabled());
            box->setChecked(true);
            QTest::mouseClick(post, Qt::LeftButton);
        } else if (gesture == QLatin1String("refuse")) {
            QTest::mouseClick(Child<QPushButton>(dialog, "cancel_bt"), Qt::LeftButton);
        } else {
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    void agreementLinksOpenTheirDocuments() {
        UrlCatcher browser;
        QPointer<UserAgreementDialog> dialog = new UserAgreementDialog;
        dialog->show();
        QTest::mouseClick(Child<QPushButton>(dialog, "user_agreement_bt"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(dialog, "privacy_policy_bt"), Qt::LeftButton);
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl(URL_USER_AGREEMENT), QUrl(URL_PRIVACY_POLICY)}));
        delete dialog.data();
    }

    // The agreement by keys: it opens on its box, where Return ticks it and
    // opens no document, however often it is pressed; a link opens its
    // document only when Tab gave it the focus; back on the ticked box,
    // Return agrees.
    void agreementKeys() {
        test::UrlRecorder browser(QStringLiteral("https"));
        QPointer<UserAgreementDialog> dialog = new UserAgreementDialog;
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QVERIFY(test::ShowActive(dialog));
        auto* box = Child<QCheckBox>(dialog, "agree_cb");
        QVERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->isChecked());
        QCOMPARE(browser.urls, QList<QUrl>{});
        QCOMPARE(finished.count(), 0);
        QTest::keyClick(box, Qt::Key_Tab);
        auto* link = Child<QPushButton>(dialog, "user_agreement_bt");
        QVERIFY(link->hasFocus());
        QTest::keyClick(link, Qt::Key_Return);
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(URL_USER_AGREEMENT)});
        QTest::keyClick(link, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(browser.urls.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    // haveShowClick only when acknowledged with the box ticked.
    void creationNoticeDialog_data() {
        QTest::addColumn<bool>("tick");
        QTest::newRow("silenced") << true;
        QTest::newRow("not silenced") << false;
    }
    void creationNoticeDialog() {
        QFETCH(bool, tick);
        QPointer<CreateAgreement1Dialog> dialog = new CreateAgreement1Dialog;
        QSignalSpy silenced(dialog.data(), &CreateAgreement1Dialog::haveShowClick);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QCOMPARE(dialog->size(), QSize(360, 260));
        Child<QCheckBox>(dialog, "not_show_cb")->setChecked(tick);
        QTest::mouseClick(Child<QPushButton>(dialog, "post_bt"), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        QCOMPARE(silenced.count(), tick ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    void blackUserDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("确定") << "post_bt";
        QTest::newRow("close") << "close_bt";
    }
    void blackUserDialog() {
        QFETCH(QString, button);
        QPointer<BlackUserDialog> dialog = new BlackUserDialog;
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QCOMPARE(Child<QLabel>(dialog, "label_2")->text(), QStringLiteral("账号已关闭"));
        QVERIFY(Child<QLabel>(dialog, "label")->text().startsWith(QStringLiteral("您好，\n\n")));
        QVERIFY(Child<QLabel>(dialog, "label")->text().endsWith(QStringLiteral("\n             Vynoa 3 开发组")));
        QVERIFY(!Child<QLabel>(dialog, "label_4")->pixmap().isNull());
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    // ---- The window's roads

    // Logged out, not agreed: the agreement first; ticked and agreed, the
    // consent is stored and the browser login opens; its acceptance asks
    // for a user refresh behind the overlay; the reply shows the phone.
    void loginAfterAgreement() {
        const Home home;
        QVERIFY(!Stored(kAgreedKey));
        QSignalSpy refresh(Hub(), &ModelProvider::SnReqRefreshAFToken);
        test::ModalAnswerer answer(
            [](QWidget* modal) {
                auto* box = Child<QCheckBox>(modal, "agree_cb");
                box->setChecked(true);
                QTest::mouseClick(Child<QPushButton>(modal, "post_bt"), Qt::LeftButton);
            },
            test::kViewWaitMs, "vynoa::UserAgreementDialog");
        QTest::mouseClick(home.Button(), Qt::LeftButton);
        QVERIFY(answer.Answered());
        QVERIFY(Stored(kAgreedKey));
        auto* login = home.Window()->findChild<LoginNewDialog*>();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(login->isVisible(), test::kViewWaitMs);
        QCOMPARE(refresh.count(), 0);
        login->accept();
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(refresh.first(), (QVariantList{false, true}));
        QVERIFY(OverlayUp());
        LogIn();
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(true);
        QVERIFY(!OverlayUp());
        QCOMPARE(home.ButtonText(), kPhone);
        QCOMPARE(test::ShownToast(), QString());
    }

    // Already agreed: straight to the browser login. Cancelled: no refresh.
    void agreedGoesStraightToTheLogin() {
        const Home home;
        Hub()->SetValue(kGroup, kAgreedKey, true);
        QSignalSpy refresh(Hub(), &ModelProvider::SnReqRefreshAFToken);
        QTest::mouseClick(home.Button(), Qt::LeftButton);
        auto* login = home.Window()->findChild<LoginNewDialog*>();
        QVERIFY(login);
        login->reject();
        QCOMPARE(refresh.count(), 0);
    }

    void refusingTheAgreementEndsTheProgram_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("不同意并退出") << false;
        QTest::newRow("escape") << true;
    }
    void refusingTheAgreementEndsTheProgram() {
        QFETCH(bool, escape);
        const Home home;
        home_.lifecycle->Clear();  // the launch event
        test::ModalAnswerer answer(
            [escape](QWidget* modal) {
                if (escape) {
                    QTest::keyClick(modal, Qt::Key_Escape);
                } else {
                    QTest::mouseClick(Child<QPushButton>(modal, "cancel_bt"), Qt::LeftButton);
                }
            },
            test::kViewWaitMs, "vynoa::UserAgreementDialog");
        QTest::mouseClick(home.Button(), Qt::LeftButton);
        QVERIFY(answer.Answered());
        QCOMPARE(home_.lifecycle->Calls(), QStringList{"ExitApplication"});
        QVERIFY(!Stored(kAgreedKey));
        QVERIFY(!home.Window()->findChild<LoginNewDialog*>());
    }

    // A failed user refresh shows the provider's text; a silent one shows
    // nothing; both reset the consents and take the overlay down.
    void refreshFailure_data() {
        QTest::addColumn<bool>("user_request");
        QTest::newRow("user request") << true;
        QTest::newRow("silent") << false;
    }
    void refreshFailure() {
        QFETCH(bool, user_request);
        const Home home;
        Hub()->SetValue(kGroup, kAgreedKey, true);
        Hub()->SetValue(kGroup, kNoticeKey, true);
        home.Window()->ShowLoading();
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(user_request,
                                                                    QStringLiteral("登录失败，请稍后重试～"));
        QCOMPARE(test::ShownToast(), user_request ? QStringLiteral("登录失败，请稍后重试～") : QString());
        QVERIFY(!Stored(kAgreedKey));
        QVERIFY(!Stored(kNoticeKey));
        QVERIFY(!OverlayUp());
    }

    // 403: the failure without text first, then the notice; every refusal
    // opens one more notice.
    void blockedAccount() {
        const Home home;
        LogIn();
        Hub()->SetValue(kGroup, kAgreedKey, true);
        Hub()->SetValue(kGroup, kNoticeKey, true);
        home.Window()->ShowLoading();
        for (int refusal = 1; refusal <= 2; ++refusal) {
            UserAccount::GetInstance()->Logout();
            emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(true, QString());
            emit HomeModuleService::GetInstance()->SnUserEventAtBlackListByHomeService();
            QCOMPARE(home.Window()->findChildren<BlackUserDialog*>().size(), refusal);
        }
        QCOMPARE(test::ShownToast(), QString());
        QVERIFY(!Stored(kAgreedKey));
        QVERIFY(!Stored(kNoticeKey));
        QVERIFY(!OverlayUp());
        QCOMPARE(home.ButtonText(), QStringLiteral("点击登录账户"));
        auto* notice = home.Window()->findChildren<BlackUserDialog*>().first();
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), test::kViewWaitMs);
        QCOMPARE(notice->windowModality(), Qt::WindowModal);
    }

    // The creation notice before the editor: acknowledged with the box,
    // stored and opened; without it, opened and asked again; Escape opens
    // nothing and stores nothing.
    void creationNotice_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("stored");
        QTest::newRow("silenced") << "tick" << true << true;
        QTest::newRow("acknowledged") << "plain" << true << false;
        QTest::newRow("escape") << "escape" << false << false;
    }
    void creationNotice() {
        QFETCH(QString, gesture);
        QFETCH(bool, opens);
        QFETCH(bool, stored);
        const Home home;
        LogIn();
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        test::ModalAnswerer answer(
            [gesture](QWidget* modal) {
                if (gesture == QLatin1String("escape")) {
                    QTest::keyClick(modal, Qt::Key_Escape);
                    return;
                }
                Child<QCheckBox>(modal, "not_show_cb")->setChecked(gesture == QLatin1String("tick"));
                QTest::mouseClick(Child<QPushButton>(modal, "post_bt"), Qt::LeftButton);
            },
            test::kViewWaitMs, "vynoa::CreateAgreement1Dialog");
        QTest::mouseClick(Child<QPushButton>(home.Window(), "jump_studio_"), Qt::LeftButton);
        QVERIFY(answer.Answered());
        QCOMPARE(opened.count(), opens ? 1 : 0);
        QCOMPARE(Stored(kNoticeKey), stored);
        if (opens) {
            QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
        } else {
            QVERIFY(home.Window()->isVisible());
        }
    }

    // Return and Enter act on a focused button as Space does, all the way to
    // the editor by keyboard: "开始创作" with the focus opens the creation
    // notice, Tab from its box reaches "我已知悉", which confirms it.
    void keysPressTheFocusedButtons_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void keysPressTheFocusedButtons() {
        QFETCH(int, key);
        const Home home;
        LogIn();
        home.Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home.Window()));
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        bool confirm_focused = false;
        test::ModalAnswerer answer(
            [key, &confirm_focused](QWidget* modal) {
                // A tool window counts as active with its owner: make it the
                // window the keys go to, as the desktop does.
                QApplication::setActiveWindow(modal);
                if (QApplication::activeWindow() != modal) {
                    return;
                }
                auto* box = Child<QCheckBox>(modal, "not_show_cb");
                box->setFocus(Qt::TabFocusReason);
                QTest::keyClick(box, Qt::Key_Tab);
                auto* post = Child<QPushButton>(modal, "post_bt");
                confirm_focused = post->hasFocus();
                QTest::keyClick(post, Qt::Key(key));
                if (modal->isVisible()) {  // the key did nothing: do not hang
                    QTest::keyClick(modal, Qt::Key_Escape);
                }
            },
            test::kViewWaitMs, "vynoa::CreateAgreement1Dialog");
        auto* start = Child<QPushButton>(home.Window(), "jump_studio_");
        start->setFocus(Qt::TabFocusReason);
        QVERIFY(start->hasFocus());
        QTest::keyClick(start, Qt::Key(key));
        QVERIFY(answer.Answered());
        QVERIFY(confirm_focused);
        QCOMPARE(opened.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
    }

    // "点击登录账户" with the focus answers Return and keypad Enter: logged
    // out and not agreed, the agreement opens on its box; Return ticks it,
    // Return again agrees, and the browser login opens. No document opened.
    void loginButtonTakesReturn_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void loginButtonTakesReturn() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const Home home;
        home.Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home.Window()));
        test::UrlRecorder browser(QStringLiteral("https"));
        bool box_focused = false;
        bool ticked_and_open = false;
        test::ModalAnswerer answer(
            [key, modifiers, &box_focused, &ticked_and_open](QWidget* modal) {
                QApplication::setActiveWindow(modal);
                if (QApplication::activeWindow() != modal) {
                    return;
                }
                auto* box = Child<QCheckBox>(modal, "agree_cb");
                box_focused = box->hasFocus();
                QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                ticked_and_open = box->isChecked() && modal->isVisible();
                QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                if (modal->isVisible()) {  // the key did nothing: do not hang
                    QTest::keyClick(modal, Qt::Key_Escape);
                }
            },
            test::kViewWaitMs, "vynoa::UserAgreementDialog");
        home.Button()->setFocus(Qt::TabFocusReason);
        QVERIFY(home.Button()->hasFocus());
        QTest::keyClick(home.Button(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(answer.Answered());
        QVERIFY(box_focused);
        QVERIFY(ticked_and_open);
        QVERIFY(Stored(kAgreedKey));
        auto* login = home.Window()->findChild<LoginNewDialog*>();
        QVERIFY(login);
        login->reject();
        QCOMPARE(browser.urls, QList<QUrl>{});
    }

    // "开始创作" shows where the keyboard's focus is: Tab from the account
    // button gives it the focus and the focus frame round its edge. A press
    // of the mouse on it (released outside: no click) leaves it the focus
    // and no mark at all, not the box the platform style drew in its middle.
    void startButtonShowsTheKeyboardsFocus() {
        const Home home;
        home.Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home.Window()));
        auto* start = Child<QPushButton>(home.Window(), "jump_studio_");
        const QImage unfocused = test::Look(start);
        home.Button()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(home.Button(), Qt::Key_Tab);
        QVERIFY(start->hasFocus());
        QVERIFY(test::ShowsFocusFrame(start));
        QTest::keyClick(start, Qt::Key_Tab);
        QVERIFY(!start->hasFocus());
        QCOMPARE(test::Look(start), unfocused);
        QVERIFY(test::FocusByPress(start));
        QVERIFY(!test::ShowsFocusFrame(start));
        QCOMPARE(test::Look(start), unfocused);
    }

    // The user agreement's buttons take Return and Enter as Space: "不同意并
    // 退出" refuses.
    void agreementButtonsTakeReturn_data() { keysPressTheFocusedButtons_data(); }
    void agreementButtonsTakeReturn() {
        QFETCH(int, key);
        QPointer<UserAgreementDialog> dialog = new UserAgreementDialog;
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(dialog.data()));
        auto* refuse = Child<QPushButton>(dialog, "cancel_bt");
        refuse->setFocus(Qt::TabFocusReason);
        QVERIFY(refuse->hasFocus());
        QTest::keyClick(refuse, Qt::Key(key));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    // Logout, in order: overlay up, logout page of the configured server
    // opened, account cleared, consents reset, the hub told, the button
    // refreshed, overlay down, the crash-report user forgotten.
    void logout() {
        const Home home;
        LogIn();
        home.Window()->UpdateLoginState();
        QCOMPARE(home.ButtonText(), kPhone);
        Hub()->SetValue(kGroup, kAgreedKey, true);
        Hub()->SetValue(kGroup, kNoticeKey, true);
        QStringList steps;
        UrlCatcher browser;
        QSignalSpy logged_out(HomeModuleService::GetInstance(), &HomeModuleService::SnUserEventLogoutByHomeService);
        connect(HomeModuleService::GetInstance(), &HomeModuleService::SnUserEventLogoutByHomeService, this,
                [&steps, &browser, &home] {
                    steps << QStringLiteral("logout signal");
                    QVERIFY(OverlayUp());
                    QCOMPARE(browser.opened.size(), 1);
                    QVERIFY(!UserAccount::GetInstance()->IsLogin());
                    QVERIFY(!Stored(kAgreedKey));
                    QVERIFY(!Stored(kNoticeKey));
                    QCOMPARE(home.ButtonText(), kPhone);  // refreshed after the signal
                    QVERIFY(home.events.isEmpty());
                });
        emit home.Button()->SnLogoutClickedByLoginBt();
        QCOMPARE(steps, QStringList{"logout signal"});
        QCOMPARE(logged_out.count(), 1);
        const QString expected =
            RebaseUrl(URL_ACCOUNT_LOGOUT, SERVER_BASE_URL, Hub()->GetServerBaseUrl());
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(expected)});
        QVERIFY(expected.endsWith(QLatin1String("/account/logout_ext")));
        QCOMPARE(home.ButtonText(), QStringLiteral("点击登录账户"));
        QVERIFY(!OverlayUp());
        QCOMPARE(home.events, QList<int>{SentryEvent::KIND_REMOVE_USER});
        disconnect(HomeModuleService::GetInstance(), nullptr, this, nullptr);
    }

private:
    test::HomeProcess home_;
};

QTEST_MAIN(TestHomeAccount)
#include "test_home_account.moc"
