// The home manager and the home window, offscreen, built the way start-up
// builds them (BindView, then the home page asked for) with the engine start
// stubbed and the application's start and end recorded: the engine's
// outcome, the gate to the editor, a path from the command line, a work that
// does not open, the start checks, the recovery prompt and closing the
// window. Provider replies are
// emitted on the hub as they would arrive on the UI thread.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "models/account/UserAccount.h"
#include "models/diagnostics/CrashLogUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/module/CreateModuleService.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/records/TemplateWorkInfo.h"
#include "models/support/RecordingUploadNet.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "models/works/UnsavedWorkMarker.h"
#include "models/works/UserWorkCenter.h"
#include "support/DamagedProjects.h"
#include "view/common/AvatarIcon.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/create/CreateMainWindow.h"
#include "view/diagnostics/UploadCrashDialog.h"
#include "view/home/HomeManager.h"
#include "view/home/HomeWidget.h"
#include "view/home/HomeWorksWidget.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/TemplateWorkWidget.h"
#include "view/home/UserWorkWidget.h"
#include "view/common/OpSelDialog.h"
#include "view/home/UpdateVersionDialog.h"
#include "view/support/AccessibleNames.h"
#include "view/support/BeforeFirstReply.h"
#include "HomeProcess.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/OffscreenScreens.h"
#include "view/support/RecordingLifecycle.h"
#include "view/support/ScaledChild.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;
using test::RecordingUploadNet;

namespace {

const QString kDumpId = QStringLiteral("5e0c2a1b-7d3f-4b6e-9a8c-1f2e3d4c5b6a");
constexpr int kCrashWorkId = 77;
// Well past the 500 ms a command-line path waits, for what must not happen.
constexpr int kQuietMs = 1200;

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

QString Setting(const char* group, const char* key) {
    return Hub()->GetStringValue(group, key, QStringLiteral("(none)"));
}

void LogIn() {
    UserAccount* account = UserAccount::GetInstance();
    account->SetAccessToken(QStringLiteral("access"));
    account->SetRefreshToken(QStringLiteral("refresh"));
    account->SetPhoneNum(QStringLiteral("13800138000"));
}

void SilenceCreationNotice() {
    Hub()->SetValue("account", "account_is_have_show_create_agreement1", true);
}

// The row of the list that shows `path`, or -1.
int RowOfPath(const UserWorkWidget& list, const QString& path) {
    for (int i = 0; i < list.ListWidget()->count(); ++i) {
        const auto info = UserWorkCenter::GetInstance()->GetUserWorkInfo(list.RowAt(i)->GetWorkId());
        if (info && info->GetPath() == path) {
            return i;
        }
    }
    return -1;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A project file that opens: a blank work.
bool WriteProject(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path);
}

// The works a start after an unclean end offers, newest first (their backups
// written before).
bool OfferRecovery(const QList<int>& ids) {
    UnsavedWorkKeeper* keeper = UnsavedWorkKeeper::GetInstance();
    QList<UnsavedWorkMarker::Mark> offers;
    for (int id : ids) {
        UnsavedWorkMarker::Mark offer;
        offer.work_id = id;
        offers.append(offer);
    }
    // Nothing else: no marker of an earlier case, and none of its writes
    // still to come.
    UnsavedWorkKeeper::WaitForWrites(test::kViewWaitMs);
    QFile::remove(keeper->MarkerPath());
    return UnsavedWorkMarker::WriteList(keeper->OffersPath(), offers) && keeper->TakePending() == ids;
}

QList<int> Offered() {
    return UnsavedWorkKeeper::GetInstance()->Offered();
}

// The recovery question, naming the work `name`.
bool QuestionNames(QWidget* question, const QString& name) {
    const QString title = question->findChild<QLabel*>(QStringLiteral("op_title"))->text();
    const QString text = question->findChild<QLabel*>(QStringLiteral("op_content"))->text();
    return title == QStringLiteral("恢复工程文件") &&
           text.startsWith(QStringLiteral("检测到程序意外退出，是否打开并恢复上次编辑的工程文件？")) &&
           text.contains(QStringLiteral("工程：") + name) && text.contains(QStringLiteral("编辑于："));
}

// The editor windows that exist, shown or not.
int EditorWindowCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += qobject_cast<CreateMainWindow*>(widget) ? 1 : 0;
    }
    return count;
}

std::shared_ptr<TemplateWorkInfo> Template(const QString& file) {
    auto work = std::make_shared<TemplateWorkInfo>();
    work->SetFile(file);
    return work;
}

// The home page as start-up builds it: the manager binds a new window (its
// start checks run), then the home page is asked for.
class Home {
public:
    explicit Home(bool engine_starts = true) {
        manager_.seams.start_engine = [engine_starts] { return engine_starts; };
        window_ = new HomeWidget;
        manager_.BindView(window_);
        emit HomeModuleService::GetInstance()->SnShowHomePageByHomeService();
    }
    ~Home() {
        delete window_.data();
        // The editor the home page may have opened goes too.
        test::DeleteEditorWindows();
        VNLoading::HideAll();
    }

    HomeWidget* Window() const { return window_.data(); }
    bool Gone() const { return window_.isNull(); }
    QPushButton* StartButton() const { return window_->findChild<QPushButton*>(QStringLiteral("jump_studio_")); }

    // Answers the start-up account refresh as the network provider would,
    // which takes the busy overlay down.
    void AnswerRefresh(bool success) const {
        if (success) {
            emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(false);
        } else {
            emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(false, QStringLiteral("登录失败，请稍后重试～"));
        }
    }

    // An open failed: the window is still on screen, no editor is left and
    // the busy overlay is down.
    bool StayedAfterAFailedOpen() const {
        return !Gone() && window_->isVisible() && EditorWindowCount() == 0 && !VNLoading::AnyShown();
    }

    // Shown on screen, the start-up refresh answered.
    bool Ready(bool refresh_succeeds) const {
        AnswerRefresh(refresh_succeeds);
        return !VNLoading::AnyShown() && QTest::qWaitForWindowExposed(window_.data());
    }

private:
    HomeManager manager_;
    QPointer<HomeWidget> window_;
};

}  // namespace

class TestHomeWindow : public test::ViewTestCase {
    Q_OBJECT
public:
    // Before the application is made: a 1280 x 720 screen, which holds the
    // page at its full size (the offscreen platform's own is smaller; a
    // screen that cannot hold it: test_windows_fit_the_screen).
    static void initMain() { test::UseOffscreenScreens({{QStringLiteral("laptop"), QRect(0, 0, 1280, 720)}}); }

protected:
    void tidyUpAtEnd() override { home_.End(); }

private slots:
    void initTestCase() { home_.Start(); }

    void init() {
        home_.Reset();
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 0);
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS, false);
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE, false);
        QFile::remove(UserWorkCenter::GetAutoBackupPath(kCrashWorkId));
        QVERIFY(OfferRecovery({}));
        // The creation notice has its own tests (test_home_account).
        SilenceCreationNotice();
        home_.lifecycle->SetObserver(nullptr);
    }

    // ---- The engine

    // The engine does not start: the warning box, then the quit on start
    // failure; the window is never shown and the first start stays open.
    void engineFailure() {
        Hub()->SetValue("app_setting", "app_setting_is_first_start", true);
        test::ModalAnswerer answer(test::ModalAnswerer::ClickButton(QMessageBox::Ok), test::kViewWaitMs,
                                   "QMessageBox");
        const Home home(false);
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Title(), QStringLiteral("错误信息"));
        QCOMPARE(answer.Text(), QStringLiteral("加载AudioSdk失败，请联系客服人员"));
        QCOMPARE(home_.lifecycle->Calls(), QStringList{"QuitOnStartFailure(false, Init audio sdk failed.)"});
        QVERIFY(!home.Window()->isVisible());
        QCOMPARE(Setting("app_setting", "app_setting_is_first_start"), QStringLiteral("true"));
    }

    // The engine starts: the launch event reports the first-start flag as
    // stored before, which is cleared afterwards; the window is shown at its
    // fixed size, centred on the primary screen.
    void engineStarts_data() {
        QTest::addColumn<bool>("first_start");
        QTest::newRow("first start") << true;
        QTest::newRow("later start") << false;
    }
    void engineStarts() {
        QFETCH(bool, first_start);
        Hub()->SetValue("app_setting", "app_setting_is_first_start", first_start);
        QString first_start_at_launch;
        home_.lifecycle->SetObserver([&first_start_at_launch](const QString& call) {
            if (call.startsWith(QLatin1String("SendLaunchEvent"))) {
                first_start_at_launch = Setting("app_setting", "app_setting_is_first_start");
            }
        });
        const Home home;
        QCOMPARE(home_.lifecycle->Calls(), QStringList{"SendLaunchEvent(true, )"});
        QCOMPARE(first_start_at_launch, first_start ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(Setting("app_setting", "app_setting_is_first_start"), QStringLiteral("false"));

        HomeWidget* window = home.Window();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Vynoa 3"));
        QCOMPARE(window->size(), QSize(890, 532));
        QCOMPARE(window->minimumSize(), QSize(890, 532));
        QCOMPARE(window->maximumSize(), QSize(890, 532));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window->pos(), QPoint(screen.x() + (screen.width() - 890) / 2, screen.y() + (screen.height() - 532) / 2));
        QCOMPARE(qobject_cast<HomeWidgetContract::ViewInterface*>(window),
                 static_cast<HomeWidgetContract::ViewInterface*>(window));
        const auto* logo = window->findChild<QLabel*>(QStringLiteral("logo_img_"));
        QVERIFY(logo && !logo->pixmap().isNull());
        QVERIFY(!window->grab().isNull());
    }

    // ---- The gate to the editor

    void startCreating_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("opens");
        QTest::newRow("refreshing") << "refreshing" << "正在登录中，请稍等～" << false;
        QTest::newRow("logged out") << "logged out" << "请登录后再进行创作哦~" << false;
        QTest::newRow("logged in") << "logged in" << "" << true;
    }
    void startCreating() {
        QFETCH(QString, account);
        QFETCH(QString, toast);
        QFETCH(bool, opens);
        const Home home;
        QVERIFY(home.Ready(false));
        if (account == QLatin1String("refreshing")) {
            UserAccount::GetInstance()->SetRefreshingToken(true);
        } else if (account == QLatin1String("logged in")) {
            LogIn();
            SilenceCreationNotice();  // reset by the failed start-up refresh
        }
        home_.lifecycle->Clear();
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        QTest::mouseClick(home.StartButton(), Qt::LeftButton);
        QCOMPARE(test::ShownToast(), toast);
        if (!opens) {
            QCOMPARE(opened.count(), 0);
            QVERIFY(home.Window()->isVisible());
            return;
        }
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first(), (QVariantList{QVariant::fromValue(UserWorkCenter::NEW_WORK), -1, QString()}));
        // The window gave way for good, without ending the program.
        QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
        QCOMPARE(home_.lifecycle->Calls(), QStringList{});
    }

    // The work being opened holds the window: past the overlay's time limit
    // it stays covered and says it is still working, and the answer of a
    // wait that holds no work (the works list, the account) does not uncover
    // it; the open's answer does (the editor up, the window gone).
    void openHoldsTheWindowPastTheLimit() {
        const Home home;
        QVERIFY(home.Ready(false));
        LogIn();
        SilenceCreationNotice();
        VNLoading* overlay = VNLoading::Of(home.Window());
        overlay->SetLimitMs(1);
        test::BeforeFirstReply held(UserWorkCenter::GetInstance(), [&] {
            auto* limit = overlay->findChild<QTimer*>(QStringLiteral("limitTimer"));
            QVERIFY(QTest::qWaitFor([&] { return !limit->isActive(); }, test::kViewWaitMs));
            QVERIFY(overlay->isVisible());
            // It names what it waits for, and offers to give it up.
            QCOMPARE(overlay->NoticeLines(),
                     QStringList({VNLoading::StillWorkingText(), QStringLiteral("正在新建：未命名工程")}));
            QVERIFY(overlay->OffersWayOut());
            QCOMPARE(overlay->WayOutButton()->text(), QStringLiteral("放弃新建"));
            home.Window()->HideLoading();
            QVERIFY(overlay->isVisible());
            QVERIFY(!home.Gone());
        });
        QTest::mouseClick(home.StartButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
        QVERIFY(held.Ran());
    }

    // ---- The works panel

    // The panel fills the works lists' place with the recent list shown; the
    // template reply gives its button the count.
    void worksPanel() {
        const Home home;
        QVERIFY(home.Ready(false));
        auto* place = home.Window()->findChild<QWidget*>(QStringLiteral("home_content_parent_layout"));
        QVERIFY(place);
        auto* panel = place->findChild<HomeWorksWidget*>();
        QVERIFY(panel && panel->parentWidget() == place);
        QVERIFY(panel->isVisible());
        QVERIFY(panel->RecentList()->isVisible() && !panel->TemplateList()->isVisible());
        QVERIFY(place->rect().contains(panel->geometry()));
        emit Hub()->SnRepLoadTemplateWorksSuccessByResource({Template(QStringLiteral("/nowhere/a.vynp3"))});
        QCOMPARE(panel->TemplateButton()->text(), QStringLiteral("模板工程（1）"));
        QVERIFY(!home.Window()->grab().isNull());
    }

    // A template click reaches the gate as (2, -1, path): a logged-in user
    // past the notice gets the editor with it; a template whose file is gone
    // gives the error toast and opens nothing.
    void templateOpensEditor_data() {
        QTest::addColumn<bool>("file_exists");
        QTest::newRow("file exists") << true;
        QTest::newRow("file missing") << false;
    }
    void templateOpensEditor() {
        QFETCH(bool, file_exists);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("模板/模板.vynp3"));
        if (file_exists) {
            QVERIFY(WriteProject(path));
        }
        LogIn();
        const Home home;
        QVERIFY(home.Ready(true));
        auto* panel = home.Window()->findChild<HomeWorksWidget*>();
        QVERIFY(panel);
        emit Hub()->SnRepLoadTemplateWorksSuccessByResource({Template(path)});
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        QListWidget* list = panel->TemplateList()->ListWidget();
        QVERIFY(list->isVisible());
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        if (!file_exists) {
            QCOMPARE(test::ShownToast(), QStringLiteral("指定工程文件不存在!"));
            QCOMPARE(opened.count(), 0);
            QVERIFY(home.Window()->isVisible());
            return;
        }
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first(), (QVariantList{QVariant::fromValue(UserWorkCenter::TEMPLATE_WORK), -1, path}));
        QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
    }

    // ---- A path from the command line

    // Logged in: the editor opens the path about 500 ms later, by itself;
    // a second path handed over meanwhile takes the first one's place (the
    // path asked for last is opened, none is dropped), "开始创作" is ignored.
    // The editor comes up with the work, and the window gives way.
    void pendingPathWhileLoggedIn() {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("第一首.vynp3"));
        const QString second = dir.filePath(QStringLiteral("second.vynp3"));
        QVERIFY(WriteProject(first) && WriteProject(second));
        LogIn();
        const Home home;
        QVERIFY(home.Ready(true));
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        QElapsedTimer since;
        since.start();
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(first);
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(second);
        QTest::mouseClick(home.StartButton(), Qt::LeftButton);
        QCOMPARE(opened.count(), 0);
        QVERIFY(opened.wait(test::kViewWaitMs));
        QVERIFY2(since.elapsed() >= 450, qPrintable(QString::number(since.elapsed())));
        QCOMPARE(opened.first(), (QVariantList{QVariant::fromValue(UserWorkCenter::FILE_WORK), -1, second}));
        QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
        QCOMPARE(UserWorkCenter::GetInstance()->GetCurrentWork()->GetProjectFilePath(), second);
        QTest::qWait(kQuietMs);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(home_.lifecycle->Calls(), QStringList{"SendLaunchEvent(true, )"});
    }

    // Logged out: the path waits for the silent start-up refresh to succeed;
    // a login the user makes does not release it.
    void pendingPathWaitsForTheStartUpRefresh() {
        const Home home;
        QVERIFY(QTest::qWaitForWindowExposed(home.Window()));
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(QStringLiteral("/songs/a.vynp3"));
        LogIn();
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(true);
        QTest::qWait(kQuietMs);
        QCOMPARE(opened.count(), 0);
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(false);
        QVERIFY(opened.wait(test::kViewWaitMs));
        QCOMPARE(opened.first(), (QVariantList{QVariant::fromValue(UserWorkCenter::FILE_WORK), -1, QStringLiteral("/songs/a.vynp3")}));
    }

    // A path handed over while the program runs, to a user who is neither
    // logged in nor logging in: the gate's toast says why nothing opens, and
    // the path waits as one of the command line does. While the saved login
    // is still being read (a path of the start-up) there is no toast.
    void pathWhileLoggedOut_data() {
        QTest::addColumn<bool>("logging_in");
        QTest::addColumn<QString>("toast");
        QTest::newRow("logged out") << false << "请登录后再进行创作哦~";
        QTest::newRow("logging in") << true << "";
    }
    void pathWhileLoggedOut() {
        QFETCH(bool, logging_in);
        QFETCH(QString, toast);
        const Home home;
        QVERIFY(home.Ready(false));
        UserAccount::GetInstance()->SetRefreshingToken(logging_in);
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        const QString path = QStringLiteral("/songs/作品 1.vynp3");
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(path);
        QCOMPARE(test::ShownToast(), toast);
        QVERIFY(home.Window()->isVisible());
        UserAccount::GetInstance()->SetRefreshingToken(false);
        LogIn();
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(false);
        QVERIFY(opened.wait(test::kViewWaitMs));
        QCOMPARE(opened.first(), (QVariantList{QVariant::fromValue(UserWorkCenter::FILE_WORK), -1, path}));
    }

    // The window closed during the wait: nothing is opened.
    void windowClosedDuringTheWait() {
        LogIn();
        const Home home;
        QVERIFY(home.Ready(true));
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(QStringLiteral("/songs/a.vynp3"));
        home.Window()->close();
        QTest::qWait(kQuietMs);
        QCOMPARE(opened.count(), 0);
        QVERIFY(home.Gone());
    }

    // ---- A work that does not open

    // A path from the command line that is not a project file: the window
    // stays as it was, with the open failure's text, no editor is left, the
    // works list gains no row. A later path comes to the window again, and a
    // file that opens brings the editor up.
    void commandLinePathThatDoesNotOpen_data() {
        test::AddDamagedProjectRows({"empty", "random bytes", "renamed MP3", "text", "folder", "FIFO"});
    }
    void commandLinePathThatDoesNotOpen() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString error;
        const QString damaged = test::MakeDamagedProject(kind, dir.path(), &error);
        QVERIFY2(!damaged.isEmpty(), qPrintable(error));
        LogIn();
        const Home home;
        QVERIFY(home.Ready(true));
        const int inserts = home_.database->Count(test::FakeWorksDatabase::kInsert);
        const int listed = UserWorkCenter::GetInstance()->GetUserWorkInfos().size();
        test::ClearToasts();
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(damaged);
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), QStringLiteral("打开工程失败，请重试：") + damaged,
                                  test::kViewWaitMs);
        // It names the file: it stays until the user closes it.
        QVERIFY(VnToast::GetInstance()->IsLasting());
        QVERIFY(home.StayedAfterAFailedOpen());
        QCOMPARE(home_.database->Count(test::FakeWorksDatabase::kInsert), inserts);
        QCOMPARE(UserWorkCenter::GetInstance()->GetUserWorkInfos().size(), listed);
        QCOMPARE(home_.lifecycle->Calls(), QStringList{"SendLaunchEvent(true, )"});

        const QString good = dir.filePath(QStringLiteral("好的.vynp3"));
        QVERIFY(WriteProject(good));
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(good);
        QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
        QCOMPARE(UserWorkCenter::GetInstance()->GetCurrentWork()->GetProjectFilePath(), good);
        QCOMPARE(EditorWindowCount(), 1);
    }

    // A row of the recent works whose file no longer opens: clicked, it
    // leaves the window as it was, with the open failure's text; no editor is
    // left, no row added, and the open work is the one open before.
    void rowWhoseFileNoLongerOpens() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("旧歌.vynp3"));
        QVERIFY(WriteProject(path));
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        {
            // Listed as the program lists it, then left for a new work.
            QSignalSpy added(centre, &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
            centre->OpenWork(UserWorkCenter::FILE_WORK, -1, path);
            QVERIFY(added.wait(test::kViewWaitMs));
            QSignalSpy opened(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
            centre->OpenWork(UserWorkCenter::NEW_WORK, -1, QString());
            QVERIFY(opened.wait(test::kViewWaitMs));
        }
        const int open_id = centre->GetCurrentWorkId();
        QVERIFY(WriteFile(path, "damaged since"));
        LogIn();
        const Home home;
        QVERIFY(home.Ready(true));
        UserWorkWidget* recent = home.Window()->findChild<HomeWorksWidget*>()->RecentList();
        QListWidget* list = recent->ListWidget();
        int row = -1;
        QTRY_VERIFY_WITH_TIMEOUT((row = RowOfPath(*recent, path)) >= 0, test::kViewWaitMs);
        const int rows = list->count();
        const int inserts = home_.database->Count(test::FakeWorksDatabase::kInsert);
        test::ClearToasts();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), QStringLiteral("打开工程失败，请重试：") + path,
                                  test::kViewWaitMs);
        QVERIFY(home.StayedAfterAFailedOpen());
        QCOMPARE(list->count(), rows);
        QCOMPARE(home_.database->Count(test::FakeWorksDatabase::kInsert), inserts);
        QCOMPARE(centre->GetCurrentWorkId(), open_id);
        QCOMPARE(home_.lifecycle->Calls(), QStringList{"SendLaunchEvent(true, )"});
    }

    // ---- The start checks

    // With or without a crash log: the upload starts on its own, or the
    // question comes first and the update check waits for its answer; the
    // silent account refresh is sent at once, with the overlay asked for. The
    // overlay waits for the home window: it comes up only once that window
    // is on screen, which is the first window the user sees.
    void startChecks_data() {
        QTest::addColumn<QString>("dump_id");
        QTest::addColumn<bool>("no_reminder");
        QTest::addColumn<bool>("asks");
        QTest::newRow("no crash log") << "" << false << false;
        QTest::newRow("crash log, no reminder") << kDumpId << true << false;
        QTest::newRow("crash log, ask first") << kDumpId << false << true;
    }
    void startChecks() {
        QFETCH(QString, dump_id);
        QFETCH(bool, no_reminder);
        QFETCH(bool, asks);
        QDir(CrashLogUtils::DumpDir()).removeRecursively();
        QVERIFY(WriteFile(QDir(CrashLogUtils::DumpDir()).filePath(kDumpId + ".dmp"), "minidump"));
        QVERIFY(WriteFile(UserWorkCenter::GetAutoBackupPath(kCrashWorkId), "project"));
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, dump_id);
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, kCrashWorkId);
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS, no_reminder);
        Hub()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE, true);
        const int uploads_before = home_.net->Count();

        QSignalSpy updates(Hub(), &ModelProvider::SnReqCheckUpdateVersionByNet);
        QList<bool> overlay_at_refresh;
        QList<QVariantList> refreshes;
        const QMetaObject::Connection refresh_watch =
            connect(Hub(), &ModelProvider::SnReqRefreshAFToken, this, [&](bool force, bool user) {
                overlay_at_refresh << VNLoading::AnyShown();
                refreshes << QVariantList{force, user};
            });
        const Home home;
        disconnect(refresh_watch);
        QCOMPARE(refreshes, (QList<QVariantList>{{false, false}}));
        QCOMPARE(overlay_at_refresh, QList<bool>{false});
        // The window is shown first; the overlay follows on the next turn.
        QVERIFY(home.Window()->isVisible());
        QVERIFY(!VNLoading::AnyShown());
        QTRY_VERIFY_WITH_TIMEOUT(VNLoading::AnyShown(), test::kViewWaitMs);

        QPointer<UploadCrashDialog> question = home.Window()->findChild<UploadCrashDialog*>();
        QCOMPARE(!question.isNull(), asks);
        if (!asks) {
            QCOMPARE(updates.count(), 1);
            if (!dump_id.isEmpty()) {
                // Uploaded with the project, as the stored answer says.
                QTRY_COMPARE_WITH_TIMEOUT(home_.net->Count(), uploads_before + 1, test::kViewWaitMs);
                QStringList entries{kDumpId + ".dmp", QString::number(kCrashWorkId) + ".vynp3"};
                entries.sort();
                QCOMPARE(home_.net->Requests().constLast().entries, entries);
                // Finished before the next case begins.
                QTRY_COMPARE_WITH_TIMEOUT(Setting(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID), QString(),
                                          test::kViewWaitMs);
            } else {
                QTest::qWait(100);
                QCOMPARE(home_.net->Count(), uploads_before);
            }
            return;
        }
        QVERIFY(question->isVisible());
        QCOMPARE(question->windowModality(), Qt::WindowModal);
        QCOMPARE(updates.count(), 0);
        QVERIFY(home.Ready(false));
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("close_bt")), Qt::LeftButton);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(home_.net->Count(), uploads_before);
    }

    // Screen readers can name every control of the home page the focus
    // reaches: Tab goes round the page of a logged-in user with a work in
    // the recent list (its select-all box, the list, the row's box) and
    // round the template list, and at each stop every widget that says it
    // has the focus has a name.
    void everyControlTheFocusReachesHasAName() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("晚风.vynp3"));
        QVERIFY(WriteProject(path));
        QSignalSpy added(UserWorkCenter::GetInstance(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
        UserWorkCenter::GetInstance()->OpenWork(UserWorkCenter::FILE_WORK, -1, path);
        QVERIFY(added.wait(test::kViewWaitMs));
        LogIn();
        const Home home;
        QVERIFY(home.Ready(true));
        QVERIFY(test::ShowActive(home.Window()));
        auto* panel = home.Window()->findChild<HomeWorksWidget*>();
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(RowOfPath(*panel->RecentList(), path) >= 0, test::kViewWaitMs);
        emit Hub()->SnRepLoadTemplateWorksSuccessByResource({Template(dir.filePath(QStringLiteral("模板/模板.vynp3")))});
        home.StartButton()->setFocus(Qt::TabFocusReason);
        QStringList nameless = test::NamelessAroundTheTabRing(home.Window());
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        home.StartButton()->setFocus(Qt::TabFocusReason);
        for (const QString& name : test::NamelessAroundTheTabRing(home.Window())) {
            if (!nameless.contains(name)) {
                nameless << name;
            }
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
    }

    // The name beside the logo reads as one word: the gap between its red
    // "V" and the "ynoa" after it is no wider than the widest gap between
    // the letters of "ynoa" (a device pixel more at most), at each scale
    // (the pictures drawn at the screen's pixel ratio). The look is the
    // behaviour: the columns of the name's ink in the window's pixels.
    void nameBesideTheLogoReadsAsOneWord_data() { test::AddScaleRows(); }
    void nameBesideTheLogoReadsAsOneWord() {
        QFETCH(QString, scale);
        const test::ChildResult run = test::RunFunctionAtScale(QStringLiteral("nameBesideTheLogo"), scale);
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
    }
    void nameBesideTheLogo() {
        if (!test::IsScaledChild()) {
            QSKIP("run by nameBesideTheLogoReadsAsOneWord at each scale");
        }
        const Home home;
        QVERIFY(home.Ready(false));
        const QWidget* name = home.Window()->findChild<QWidget*>(QStringLiteral("old_logo_group_"));
        QVERIFY(name);
        const QImage look =
            home.Window()->grab(QRect(name->mapTo(home.Window(), QPoint(0, 0)), name->size())).toImage();
        // The runs of columns holding ink (the red "V", the white letters)
        // over the dark page.
        QList<QPair<int, int>> letters;
        for (int x = 0; x < look.width(); ++x) {
            bool ink = false;
            for (int y = 0; y < look.height() && !ink; ++y) {
                const QColor c = look.pixelColor(x, y);
                ink = std::max({c.red(), c.green(), c.blue()}) > 100;
            }
            if (ink && (letters.isEmpty() || letters.last().second != x - 1)) {
                letters.append({x, x});
            } else if (ink) {
                letters.last().second = x;
            }
        }
        QStringList runs;
        for (const auto& [first, last] : std::as_const(letters)) {
            runs << QStringLiteral("%1..%2").arg(first).arg(last);
        }
        QVERIFY2(letters.size() == 5, qPrintable(runs.join(QLatin1Char(' '))));
        int widest_inside = 0;
        for (int i = 2; i < letters.size(); ++i) {
            widest_inside = std::max(widest_inside, letters[i].first - letters[i - 1].second - 1);
        }
        const int after_v = letters[1].first - letters[0].second - 1;
        QVERIFY2(after_v <= widest_inside + 1,
                 qPrintable(QStringLiteral("%1 after the V, at most %2 between the others: %3")
                                .arg(after_v)
                                .arg(widest_inside)
                                .arg(runs.join(QLatin1Char(' ')))));
    }

    // The avatar notice of the home hub shows the user's downloaded picture
    // on the login button.
    void avatarNoticeRefreshesTheLoginButton() {
        const QString url = QStringLiteral("https://h.example/home-window.png");
        const QString path = UserAccount::AvatarFilePath(url);
        QFile::remove(path);
        LogIn();
        UserAccount::GetInstance()->SetHeadImgUrl(url);
        const Home home;
        QVERIFY(home.Ready(true));
        // The user's number widens the left column: the name's two parts
        // stay side by side at the logo's own spacing.
        const auto* logo_v = home.Window()->findChild<QLabel*>(QStringLiteral("logo_v_lb_"));
        const auto* logo_n = home.Window()->findChild<QLabel*>(QStringLiteral("logo_n_lb_"));
        QVERIFY(logo_v && logo_n);
        QTRY_COMPARE(logo_n->x() - (logo_v->x() + logo_v->width()), 4);
        const auto* avatar = home.Window()->findChild<AvatarIcon*>();
        QVERIFY(avatar);
        QImage red(40, 40, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path, "PNG"));
        QVERIFY(avatar->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) != red);
        emit HomeModuleService::GetInstance()->SnUserOpenMusicAvatarImgUpdateByHomeService();
        QCOMPARE(avatar->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), red);
        QFile::remove(path);
    }

    // ---- The recovery prompt

    // A work with unsaved edits in its backup is offered until the question
    // is answered: "确定" opens its backup in the editor (the keeper strikes
    // it once the restored edits are saved); "取消" declines it and leaves the
    // window as it is, so a second check asks nothing. Escape, the
    // question's close button or its window closed only put it off: it
    // stays offered and the next check asks again. Without a backup nothing
    // is asked and the offer goes.
    void recovery_data() {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("button");  // a button's name, "Escape", "close"; "" when nothing is asked
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("declined");
        QTest::newRow("确定") << true << "confirm_bt" << true << false;
        QTest::newRow("取消") << true << "cancel_bt" << false << true;
        QTest::newRow("close button") << true << "close_bt" << false << false;
        QTest::newRow("Escape") << true << "Escape" << false << false;
        QTest::newRow("its window closed") << true << "close" << false << false;
        QTest::newRow("no backup file") << false << "" << false << false;
    }
    void recovery() {
        QFETCH(bool, backup);
        QFETCH(QString, button);
        QFETCH(bool, opens);
        QFETCH(bool, declined);
        QVERIFY(WriteProject(UserWorkCenter::GetAutoBackupPath(kCrashWorkId)));
        QVERIFY(OfferRecovery({kCrashWorkId}));
        if (!backup) {
            QVERIFY(QFile::remove(UserWorkCenter::GetAutoBackupPath(kCrashWorkId)));
        }
        const Home home;
        QVERIFY(home.Ready(false));
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        // The update check failed: on to the recovery prompt.
        emit Hub()->SnRepCheckUpdateVersionFailByNet(QStringLiteral("无法获取升级信息"));
        QPointer<OpSelDialog> prompt = home.Window()->findChild<OpSelDialog*>();
        if (button.isEmpty()) {
            QVERIFY(prompt.isNull());
            QCOMPARE(Offered(), QList<int>{});
            return;
        }
        QVERIFY(prompt);
        QVERIFY(QTest::qWaitForWindowExposed(prompt.data()));
        QCOMPARE(prompt->windowModality(), Qt::WindowModal);
        QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("op_title"))->text(), QStringLiteral("恢复工程文件"));
        QVERIFY(QuestionNames(prompt, QStringLiteral("未命名工程")));
        if (button == QLatin1String("Escape")) {
            QTest::keyClick(prompt.data(), Qt::Key_Escape);
        } else if (button == QLatin1String("close")) {
            // The window system's close, as a close event.
            QVERIFY(prompt->close());
        } else {
            QTest::mouseClick(prompt->findChild<QPushButton*>(button), Qt::LeftButton);
        }
        if (opens) {
            // No login is needed to restore a work.
            QCOMPARE(opened.count(), 1);
            QCOMPARE(opened.first(), (QVariantList{QVariant::fromValue(UserWorkCenter::RECOVER_WORK), kCrashWorkId,
                                                   UserWorkCenter::GetAutoBackupPath(kCrashWorkId)}));
            QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
            return;
        }
        QCOMPARE(Offered(), declined ? QList<int>{} : QList<int>{kCrashWorkId});
        QCOMPARE(opened.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(prompt.isNull(), test::kViewWaitMs);
        QVERIFY(home.Window()->isVisible());
        // A second check asks again only when the question was put off.
        emit Hub()->SnRepCheckUpdateVersionFailByNet(QString());
        QPointer<OpSelDialog> again = home.Window()->findChild<OpSelDialog*>();
        QCOMPARE(!again.isNull(), !declined);
        if (again) {
            QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("cancel_bt")), Qt::LeftButton);
            QCOMPARE(Offered(), QList<int>{});
        }
    }

    // Several works offered (unclean ends of several runs): asked one after
    // another, the newest first, with the same texts. "取消" strikes one and
    // asks about the next; Escape puts it and the rest off; "确定" restores
    // one and the rest wait for the next start.
    void severalOfferedWorksAreAskedInTurn_data() {
        QTest::addColumn<QStringList>("answers");  // a button's name or "Escape", one per question
        QTest::addColumn<int>("restored");         // 0: none
        QTest::addColumn<QList<int>>("offered");   // after
        QTest::newRow("取消, 取消, 取消") << QStringList{"cancel_bt", "cancel_bt", "cancel_bt"} << 0 << QList<int>{};
        QTest::newRow("取消, 确定") << QStringList{"cancel_bt", "confirm_bt"} << 81 << QList<int>{81, 82};
        QTest::newRow("取消, Escape") << QStringList{"cancel_bt", "Escape"} << 0 << QList<int>{81, 82};
        QTest::newRow("Escape") << QStringList{"Escape"} << 0 << QList<int>{80, 81, 82};
    }
    void severalOfferedWorksAreAskedInTurn() {
        QFETCH(QStringList, answers);
        QFETCH(int, restored);
        QFETCH(QList<int>, offered);
        for (int id : {80, 81, 82}) {
            QVERIFY(WriteProject(UserWorkCenter::GetAutoBackupPath(id)));
        }
        QVERIFY(OfferRecovery({80, 81, 82}));
        const Home home;
        QVERIFY(home.Ready(false));
        QSignalSpy opened(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService);
        emit Hub()->SnRepCheckUpdateVersionFailByNet(QString());
        for (const QString& answer : std::as_const(answers)) {
            QPointer<OpSelDialog> prompt;
            for (OpSelDialog* dialog : home.Window()->findChildren<OpSelDialog*>()) {
                if (dialog->isVisible()) {
                    QVERIFY2(!prompt, "one question at a time");
                    prompt = dialog;
                }
            }
            QVERIFY(prompt);
            QVERIFY(QuestionNames(prompt, QStringLiteral("未命名工程")));
            if (answer == QLatin1String("Escape")) {
                QTest::keyClick(prompt.data(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(prompt->findChild<QPushButton*>(answer), Qt::LeftButton);
            }
        }
        const auto shown = home.Window()->findChildren<OpSelDialog*>();
        QVERIFY(std::none_of(shown.cbegin(), shown.cend(), [](OpSelDialog* dialog) { return dialog->isVisible(); }));
        QCOMPARE(opened.count(), restored != 0 ? 1 : 0);
        if (restored != 0) {
            QCOMPARE(opened.first().at(1).toInt(), restored);
            QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
        }
        QCOMPARE(Offered(), offered);
    }

    // The run ends over the question (the window closed under it): not
    // answered, it is asked at the next start.
    void unansweredRecoveryIsAskedAgain() {
        QVERIFY(WriteProject(UserWorkCenter::GetAutoBackupPath(kCrashWorkId)));
        QVERIFY(OfferRecovery({kCrashWorkId}));
        {
            const Home home;
            QVERIFY(home.Ready(false));
            emit Hub()->SnRepCheckUpdateVersionFailByNet(QString());
            QVERIFY(home.Window()->findChild<OpSelDialog*>());
        }
        QCOMPARE(Offered(), QList<int>{kCrashWorkId});
        const Home next;
        QVERIFY(next.Ready(false));
        emit Hub()->SnRepCheckUpdateVersionFailByNet(QString());
        QVERIFY(next.Window()->findChild<OpSelDialog*>());
    }

    // An offered release opens the update dialog over the window; ignoring
    // it keeps its build id and leads on to the recovery prompt.
    void offeredReleaseLeadsToTheRecoveryPrompt() {
        QVERIFY(WriteFile(UserWorkCenter::GetAutoBackupPath(kCrashWorkId), "project"));
        QVERIFY(OfferRecovery({kCrashWorkId}));
        Hub()->SetValue("app_version", "app_version_ignore_version_code", -1);
        const Home home;
        auto release = std::make_shared<AppVersionInfo>();
        release->SetBuildId(18);
        emit Hub()->SnRepCheckUpdateVersionSuccessByNet(release);
        QPointer<UpdateVersionDialog> offer = home.Window()->findChild<UpdateVersionDialog*>();
        QVERIFY(offer);
        QVERIFY(offer->isVisible());
        QCOMPARE(offer->windowModality(), Qt::WindowModal);
        QVERIFY(!home.Window()->findChild<OpSelDialog*>());
        QTest::mouseClick(offer->findChild<QPushButton*>(QStringLiteral("ignore_bt")), Qt::LeftButton);
        QCOMPARE(Hub()->GetIntValue("app_version", "app_version_ignore_version_code", -1), 18);
        QVERIFY(home.Window()->findChild<OpSelDialog*>());
        QTRY_VERIFY_WITH_TIMEOUT(offer.isNull(), test::kViewWaitMs);
    }

    // ---- Closing

    // The user closes the window: the program ends (exit usage event and
    // quit sequence).
    void closingEndsTheProgram() {
        const Home home;
        QVERIFY(home.Ready(false));
        home_.lifecycle->Clear();
        home.Window()->close();
        QCOMPARE(home_.lifecycle->Calls(), QStringList{"ExitApplication"});
        QTRY_VERIFY_WITH_TIMEOUT(home.Gone(), test::kViewWaitMs);
    }

private:
    test::HomeProcess home_;
};

QTEST_MAIN(TestHomeWindow)
#include "test_home_window.moc"
