#include "app/VynoaApplication.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QUuid>

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <glog/logging.h>

#include "app/AppServices.h"
#include "app/FileAssociationWriter.h"
#include "app/HandOverRequest.h"
#include "app/InstanceChannel.h"
#include "app/InstanceLock.h"
#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "models/account/UserAccount.h"
#include "models/account/AccountTokenStore.h"
#include "models/audio/AudioImporter.h"
#include "models/diagnostics/AppMessageHandler.h"
#include "models/export/AppConfigCenter.h"
#include "models/log/AppLogLine.h"
#include "models/module/ExitDeadline.h"
#include "models/module/HomeModuleService.h"
#include "models/module/ModuleRegistry.h"
#include "models/module/QuitSequence.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/SingerCenter.h"
#include "view/ViewModules.h"
#include "view/common/DialogFocusReturn.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/create/CreateMainWindow.h"
#include "view/diagnostics/AppMonitorControl.h"
#include "view/home/HomeWidget.h"

namespace vynoa {

const QString VynoaApplication::kLockFileName = QStringLiteral("vynoa.lock");

namespace {

constexpr const char kAppSetting[] = "app_setting";
// How often a handed path looks again whether the loop it came in has
// returned.
constexpr int kWaitingPathRetryMs = 50;
// How often a launch refused the lock tries again while no program listens.
constexpr unsigned long kSecondLaunchRetryMs = 50;
// How long a launch that took the runtime folder's lock from a program that
// has just ended waits for that program's data folder lock: the system lets
// an ending process's locks go one after the other.
constexpr int kDataLockAfterEndMs = 2000;
// How long a quit signal's end waits for the open work's backup.
constexpr int kSignalBackupWaitMs = 3000;
// How long an end that exit() began waits for the report queue to write
// what it holds.
constexpr int kReportQueueExitWaitMs = 2000;

void SwitchOffDefaultLogging() {
    QLoggingCategory* category = QLoggingCategory::defaultCategory();
    category->setEnabled(QtDebugMsg, false);
    category->setEnabled(QtWarningMsg, false);
    category->setEnabled(QtCriticalMsg, false);
    category->setEnabled(QtInfoMsg, false);
}

// Qt's own texts (file dialogs, message-box buttons, the history view's
// empty row) in the program's language. Without the translation file (the
// package is not installed) they stay English.
void InstallQtTranslation(QCoreApplication* app) {
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app->installTranslator(translator);
    } else {
        delete translator;
    }
}

// Qt's accessibility bridge connects to the session bus the first time a
// widget reports a change, which building the home page does on the UI
// thread, and waits there for the connection. Asked for on a worker first,
// the connection (a D-Bus handshake, or a missing bus failing) is made while
// start-up goes on; the bridge then finds it made. Nothing else changes: it
// is the connection Qt makes anyway.
void ConnectSessionBusAhead() {
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}

// The project path of the command line, as the file system's bytes: the
// first argument when it has more than two characters, else empty.
QByteArray CommandLineNativePath(int argc, char** argv) {
    if (argc < 2) {
        return QByteArray();
    }
    const QByteArray path(argv[1]);
    return QFile::decodeName(path).size() > 2 ? path : QByteArray();
}

// A name QString cannot hold (its bytes are not valid in the file system's
// encoding): said in the log and the toast, since no file of that name can
// be opened by the program.
bool RefuseUnrepresentable(const QByteArray& native_path) {
    if (HandOverRequest::IsRepresentable(native_path)) {
        return false;
    }
    const QString shown = QFile::decodeName(native_path);
    qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP",
                                         QStringLiteral("project path not opened, its name is not valid UTF-8: ") +
                                             QString::fromLatin1(native_path.toPercentEncoding("/")));
    VnToast::GetInstance()->ShowToast(VnToast::kError | VnToast::kUntilClosed,
                                      QStringLiteral("打开工程失败，请重试：") + shown);
    return true;
}

// What the user reads when the data folder is another session's program's.
const char kDataFolderInUseTitle[] = "错误信息";
const char kDataFolderInUseText[] =
    "Vynoa 3 已在另一个会话中运行，正在使用同一份数据，不能再启动一个。请先退出那里的 Vynoa 3，再重新打开。";

// What became of a launch refused the lock.
enum class SecondLaunch { kHandedOver, kQueued, kLockTaken, kFailed };

// A launch refused the lock: its path (made absolute against this process's
// working folder, which the running program does not share; the file
// system's bytes as they are), or the wish to see the program, goes to the
// running one. While none listens (it is still starting, or its end has
// begun), the lock is tried again: once the ending program has gone, this
// launch takes the lock and starts the program itself. All within
// InstanceChannel::kHandOverWaitMs. A path the running program holds behind a
// dialog (queued) is said on standard error, and so is a failure.
SecondLaunch HandOverToRunningProgram(const QString& lock_path, int argc, char** argv) {
    QByteArray path = CommandLineNativePath(argc, argv);
    if (!path.isEmpty() && !path.startsWith('/')) {
        // The working folder's own bytes (its name may not be UTF-8 either).
        char folder[PATH_MAX];
        path = (::getcwd(folder, sizeof(folder)) ? QByteArray(folder) : QFile::encodeName(QDir::currentPath())) +
               '/' + path;
    }
    const QString what =
        path.isEmpty() ? QString() : QStringLiteral(" (") + QFile::decodeName(path) + QStringLiteral(")");
    const QString socket_path = InstanceChannel::SocketPathBeside(lock_path);
    const QDeadlineTimer deadline(InstanceChannel::kHandOverWaitMs);
    const auto on_queued = [&what] {
        qInfo().noquote() << APP_LOG_LINE(
            "LOG_CAT_APP", QStringLiteral("the running program has queued the path") + what +
                               QStringLiteral(": it opens once the dialog or operation under way there has ended"));
    };
    QString error;
    for (;;) {
        const int remaining = static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
        const InstanceChannel::Attempt attempt =
            InstanceChannel::TryHandOver(socket_path, path, remaining, &error, on_queued);
        if (attempt == InstanceChannel::Attempt::kTaken) {
            return SecondLaunch::kHandedOver;
        }
        if (attempt == InstanceChannel::Attempt::kQueued) {
            // Held by the running program: nothing failed, the launch ends.
            qInfo().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("hand-over queued") + what +
                                                                 QStringLiteral(": ") + error +
                                                                 QStringLiteral("; the running program opens it once "
                                                                                "its dialog is closed"));
            return SecondLaunch::kQueued;
        }
        if (attempt == InstanceChannel::Attempt::kFailed) {
            break;
        }
        if (InstanceLock::TryAcquire(lock_path) == InstanceLock::Result::kAcquired) {
            qCritical().noquote() << APP_LOG_LINE("LOG_CAT_APP",
                                                  QStringLiteral("the running program has ended: starting"));
            return SecondLaunch::kLockTaken;
        }
        if (deadline.hasExpired()) {
            break;
        }
        QThread::msleep(kSecondLaunchRetryMs);
    }
    qCritical().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("hand-over to the running program failed") +
                                                             what + QStringLiteral(": ") + error);
    return SecondLaunch::kFailed;
}

}  // namespace

VynoaApplication::VynoaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(QStringLiteral("Kestrine"));
    setOrganizationDomain(QStringLiteral("kestrine.example"));
    setApplicationName(QStringLiteral("Vynoa3"));
    setDesktopFileName(FileAssociationWriter::kDesktopEntryId);
    setApplicationVersion(QStringLiteral("3.1.4"));
    // Closing a window never ends the program by itself: the home window
    // gives way to the editor window and back. The quit sequences end it.
    setQuitOnLastWindowClosed(false);
    InstallQtTranslation(this);
    // Before any widget: every button shows the keyboard's focus the
    // program's way.
    KeyboardFocusStyle::Install();
    // A closed dialog gives the focus back to where it was.
    DialogFocusReturn::Install();
    AppLifecycle::Install(this);
}

VynoaApplication::~VynoaApplication() {
    // The modules (the home manager) go with the application, not after it.
    ModuleRegistry::ReleaseModules();
    if (AppLifecycle::Get() == this) {
        AppLifecycle::Install(nullptr);
    }
}

QStringList VynoaApplication::DataLockFilePaths() {
    // The backups' folder lies in the local data folder, which portable mode
    // does not move: both folders are guarded when they differ.
    QStringList paths;
    for (const QString& folder :
         {FileUtils::GetAppDataDir(), QFileInfo(FileUtils::GetAutoBackupDir()).absolutePath()}) {
        const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(kLockFileName));
        if (!paths.contains(path)) {
            paths << path;
        }
    }
    return paths;
}

QString VynoaApplication::LockFilePath() {
    // One instance per user: the runtime folder is the user's own (the
    // temporary folder is shared by every user of the machine). Without
    // one, the data folder is the user's too.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        folder = FileUtils::GetAppDataDir();
    }
    return QDir(folder).absoluteFilePath(kLockFileName);
}

bool VynoaApplication::InitVynoa(int argc, char** argv) {
    // Held until the process ends, however it ends; a lock left by a killed
    // or crashed start is released by the system, so nothing is stale.
    QString lock_error;
    const QString lock_path = LockFilePath();
    bool after_an_end = false;
    switch (InstanceLock::TryAcquire(lock_path, &lock_error)) {
        case InstanceLock::Result::kAcquired:
            break;
        case InstanceLock::Result::kHeld:
            // The message handler is not installed yet and the default
            // category still writes: this line reaches standard error.
            qCritical().noquote() << APP_LOG_LINE(
                "LOG_CAT_APP", QStringLiteral("warn! warn! warn! ---------studio is running--------------"));
            switch (HandOverToRunningProgram(lock_path, argc, argv)) {
                case SecondLaunch::kHandedOver:
                case SecondLaunch::kQueued:
                    return false;
                case SecondLaunch::kFailed:
                    refused_exit_code_ = 1;
                    return false;
                case SecondLaunch::kLockTaken:
                    after_an_end = true;
                    break;
            }
            break;
        case InstanceLock::Result::kUnavailable:
            // Without the lock a second instance could not be told apart:
            // nothing starts, and the reason is said.
            qCritical().noquote() << APP_LOG_LINE(
                "LOG_CAT_APP", QStringLiteral("instance lock not taken: ") + lock_path + QStringLiteral(": ") + lock_error);
            return false;
    }
    if (!TakeDataFolderLocks(after_an_end)) {
        return false;
    }
    ListenForLaterLaunches(lock_path);
    ConnectSessionBusAhead();
    // The account tokens are read from the secret store while start-up goes
    // on; the account setting step's read takes the answer.
    AccountTokenStore::PrefetchDefault();
    InitBase();
    InitModules();
    OpenCommandLineWork(argc, argv);
    return true;
}

bool VynoaApplication::TakeDataFolderLocks(bool after_an_end) {
    for (const QString& path : DataLockFilePaths()) {
        const QDeadlineTimer deadline(after_an_end ? kDataLockAfterEndMs : 0);
        QString error;
        InstanceLock::Result result = InstanceLock::TryAcquire(path, &error);
        while (result == InstanceLock::Result::kHeld && !deadline.hasExpired()) {
            QThread::msleep(kSecondLaunchRetryMs);
            result = InstanceLock::TryAcquire(path, &error);
        }
        switch (result) {
            case InstanceLock::Result::kAcquired:
                break;
            case InstanceLock::Result::kUnavailable:
                // A folder whose file system cannot lock (or a lock file that
                // is not a file): the program starts; the session's lock still
                // keeps a second program of this session out.
                LOG(WARNING) << APP_LOG_LINE("LOG_CAT_APP",
                                             QStringLiteral("data folder lock not taken: \"%1\": %2; a program of "
                                                            "another session on this data folder would not be "
                                                            "noticed")
                                                 .arg(path, error))
                                    .toStdString();
                break;
            case InstanceLock::Result::kHeld: {
                // No program of this session holds the runtime folder's lock,
                // so the holder is another session's: no path can go to it
                // (its windows are on another display), and this one must not
                // start on the same data.
                const qint64 holder = InstanceLock::HolderPid(path);
                qCritical().noquote() << APP_LOG_LINE(
                    "LOG_CAT_APP", QStringLiteral("warn! warn! warn! ---------studio is running--------------"));
                // Into the log file as well: the user may ask about it later.
                LOG(ERROR) << APP_LOG_LINE("LOG_CAT_APP",
                                           QStringLiteral("the data folder is in use by a program of another "
                                                          "session (process %1, lock \"%2\"): not started")
                                               .arg(holder > 0 ? QString::number(holder) : QStringLiteral("unknown"),
                                                    path))
                                  .toStdString();
                QMessageBox::warning(nullptr, QString::fromUtf8(kDataFolderInUseTitle),
                                     QString::fromUtf8(kDataFolderInUseText), QMessageBox::Ok);
                return false;
            }
        }
    }
    return true;
}

void VynoaApplication::InitBase() {
    SwitchOffDefaultLogging();
    AppServices::CreateToast();
    SingerCenter::GetInstance();
    qInstallMessageHandler(&AppMessageHandler);
    AppMonitorControl::GetInstance();
    AppServices::InitProviders();
    // A crash of the last run becomes the settings the crash-log upload
    // reads; the settings store exists from here on.
    AppServices::TakePendingCrash();

    ModelProvider* hub = ModelProvider::GetInstance();
    // A setting that could not be written (a full disk) is said at once,
    // whichever thread stored it; the next change writes afresh.
    connect(
        hub, &ModelProvider::SnSettingNotSaved, this,
        [](const QString& reason) {
            VnToast::GetInstance()->ShowToast(
                VnToast::kError, AtomicFileWriter::WithReason(QStringLiteral("设置保存失败，请重试~"), reason));
        },
        Qt::QueuedConnection);
    if (hub->GetStringValue(kAppSetting, "app_setting_unique_code", QString()).isEmpty()) {
        hub->SetValue(kAppSetting, "app_setting_unique_code", QUuid::createUuid().toString());
    }
    AppServices::OpenFirstWork();
}

void VynoaApplication::InitModules() {
    RegisterFileAssociation();
    InitCrashReportAndDict();
    LoadAccountSetting();
    LoadExportSetting();
    RegisterModules();
    RegisterViewModules();
    ShowHomePage();
    start_time_ = QDateTime::currentDateTime();
}

void VynoaApplication::RegisterFileAssociation() {
    ModelProvider* hub = ModelProvider::GetInstance();
    if (hub->GetIntValue("preferences", "file_type_5", 0) != 0) {
        return;
    }
    const QString data_home = FileAssociationWriter::DataHome();
    if (!FileAssociationWriter::Write(data_home, QCoreApplication::applicationFilePath())) {
        // Not marked done: the next start tries again.
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP",
                                             QStringLiteral("file association not written in ") + data_home);
        return;
    }
    FileAssociationWriter::RefreshDesktopCaches(data_home);
    hub->SetValue("preferences", "file_type_5", 1);
}

void VynoaApplication::InitCrashReportAndDict() {
    AppServices::PostReportEvent({AppServices::ReportEvent::KIND_INIT, AppServices::ReportEvent::TRACK_NONE, {}});
    AppServices::LoadDictionaries();
}

void VynoaApplication::LoadAccountSetting() {
    ModelProvider* hub = ModelProvider::GetInstance();
    UserAccount* account = UserAccount::GetInstance();
    account->SetPhoneNum(hub->GetStringValue(UserAccount::kGroup, UserAccount::kPhoneNumKey, QString()));
    account->SetHeadImgUrl(hub->GetStringValue(UserAccount::kGroup, UserAccount::kHeadImgUrlKey, QString()));
    // The tokens come from the desktop's secret store, which may prompt for
    // its password: read off the UI thread (what was read ahead is taken
    // there), taken into the account when they are there. Tokens left in the
    // settings file move to the store then when one answers; a token that
    // does not decrypt comes back empty.
    account->StartLoadingTokens();
}

void VynoaApplication::LoadExportSetting() {
    const QString json = ModelProvider::GetInstance()->GetStringValue("project", "project_export_setting_1", QString());
    if (!json.isEmpty()) {
        AppConfigCenter::GetInstance()->SetExportSetting(ExportAudioSetting::FromJson(json));
    }
}

void VynoaApplication::ShowHomePage() {
    AppServices::ShowHomePage();
}

void VynoaApplication::OpenCommandLineWork(int argc, char** argv) {
    // Whether the file exists and what it is, and when to open it, is the
    // listeners' business (the home window waits for a login).
    const QByteArray path = CommandLineNativePath(argc, argv);
    if (!path.isEmpty() && !RefuseUnrepresentable(path)) {
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(QFile::decodeName(path));
    }
}

void VynoaApplication::ListenForLaterLaunches(const QString& lock_path) {
    // Right after the lock: a launch during the start-up finds the socket.
    // What it hands over is taken once the event loop runs.
    channel_ = new InstanceChannel(this);
    connect(channel_, &InstanceChannel::SnHandedOver, this, &VynoaApplication::TakeHandedOver);
    QString error;
    const QString socket_path = InstanceChannel::SocketPathBeside(lock_path);
    if (!channel_->Listen(socket_path, &error)) {
        // The program runs; later launches only say they could not hand over.
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("instance socket not opened: ") +
                                                                socket_path + QStringLiteral(": ") + error);
    }
}

void VynoaApplication::TakeHandedOver(const QString& path, const QByteArray& native_path) {
    if (ExitDeadline::IsArmed()) {
        return;  // the program is ending
    }
    RaiseWindow();
    if (!native_path.isEmpty() && RefuseUnrepresentable(native_path)) {
        channel_->AcknowledgeHandedOver();
        return;
    }
    if (!path.isEmpty()) {
        // One still waiting gives way: the program holds one work.
        if (!waiting_path_.isEmpty()) {
            LogHandOver(QStringLiteral("%1 gives way to %2").arg(waiting_path_, path));
        } else {
            LogHandOver(QStringLiteral("handed over: ") + path);
        }
        waiting_path_ = path;
        PassOnWaitingPath();
    }
}

void VynoaApplication::LogHandOver(const QString& what) {
    // Into the program's log file (Qt's debug lines are off in the program):
    // the order in which handed-over paths reach the windows.
    LOG(INFO) << "[LOG_CAT_APP] launch: " << what.toStdString();
}

void VynoaApplication::PassOnWaitingPath() {
    if (waiting_path_.isEmpty() || ExitDeadline::IsArmed()) {
        return;
    }
    // A modal dialog is up (the save prompt an earlier path brought, a file
    // dialog): the path waits until it has gone, so that no prompt opens
    // inside another one's loop.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // Its launch is told that the path is held.
        channel_->TellQueued();
        LogHandOver(QStringLiteral("%1 waits for the dialog %2")
                        .arg(waiting_path_, QLatin1String(modal->metaObject()->className())));
        if (modal != waiting_behind_) {
            waiting_behind_ = modal;
            modal->installEventFilter(this);
            connect(modal, &QObject::destroyed, this, &VynoaApplication::PassOnWaitingPath, Qt::QueuedConnection);
        }
        return;
    }
    // A window is busy (the work the start or an earlier path asked for is
    // being opened): the path waits for that open to end, so that the opens
    // never overlap and the one asked for last is the one that stays.
    if (VNLoading* busy = VNLoading::AnyBusy()) {
        channel_->TellQueued();
        LogHandOver(QStringLiteral("%1 waits for the busy window %2")
                        .arg(waiting_path_, QLatin1String(busy->parentWidget()->metaObject()->className())));
        connect(busy, &VNLoading::SnIdle, this, &VynoaApplication::PassOnWaitingPath,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(busy, &QObject::destroyed, this, &VynoaApplication::PassOnWaitingPath,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    // Inside a loop of its own with no dialog (a menu, a drag, a dialog's
    // loop on its way out): once that loop has returned.
    if (QThread::currentThread()->loopLevel() > 1) {
        channel_->TellQueued();
        LogHandOver(QStringLiteral("%1 waits for a loop of level %2")
                        .arg(waiting_path_)
                        .arg(QThread::currentThread()->loopLevel()));
        QTimer::singleShot(kWaitingPathRetryMs, this, &VynoaApplication::PassOnWaitingPath);
        return;
    }
    const QString path = std::exchange(waiting_path_, QString());
    LogHandOver(QStringLiteral("passed on: ") + path);
    // Passing it on may open the save prompt of the open work, whose loop
    // runs until it is answered: from that loop its launch is told that the
    // path is held (a passing on that returns at once tells nothing).
    QTimer held;
    held.setSingleShot(true);
    connect(&held, &QTimer::timeout, channel_, &InstanceChannel::TellQueued);
    held.start(0);
    emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(path);
    // Passed on: its launch may end.
    channel_->AcknowledgeHandedOver();
}

bool VynoaApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == waiting_behind_ && event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        disconnect(watched, &QObject::destroyed, this, &VynoaApplication::PassOnWaitingPath);
        waiting_behind_ = nullptr;
        // Once the dialog's loop has returned.
        QTimer::singleShot(0, this, &VynoaApplication::PassOnWaitingPath);
    }
    return QApplication::eventFilter(watched, event);
}

void VynoaApplication::RaiseWindow() {
    // The program's main window: the editor when one is open, else the home
    // window. Dialogs above it, the toast and floating docks stay as they are.
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) {
            continue;
        }
        if (qobject_cast<CreateMainWindow*>(widget)) {
            window = widget;
            break;
        }
        if (qobject_cast<HomeWidget*>(widget)) {
            window = widget;
        }
    }
    if (window) {
        if (window->isMinimized()) {
            // Back as it was before (a maximised window stays maximised).
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        }
        window->raise();
        window->activateWindow();
    }
    // A modal dialog (the save prompt, a login) stays above its window.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

bool VynoaApplication::event(QEvent* e) {
    if (e->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent*>(e)->file();
        VnToast::GetInstance()->ShowToast(VnToast::kInfo, QStringLiteral("Received Open Work Path Command：") + path);
        if (!path.isNull() && path.size() >= 3) {
            emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(path);
        }
    }
    return QApplication::event(e);
}

void VynoaApplication::SendLaunchEvent(bool is_successful, const QString& which_failed_reason) {
    AppServices::ReportEvent event{AppServices::ReportEvent::KIND_USAGE_EVENT,
                                   AppServices::ReportEvent::TRACK_LAUNCH,
                                   {}};
    // Read now: the home page clears the flag only after this event.
    event.extras.insert(QStringLiteral("is_first_time"),
                        ModelProvider::GetInstance()->GetBoolValue(kAppSetting, "app_setting_is_first_start", true));
    event.extras.insert(QStringLiteral("is_successful"), is_successful);
    event.extras.insert(QStringLiteral("which_failed_reason"), which_failed_reason);
    event.extras.insert(QStringLiteral("user_id"), UserAccount::GetInstance()->GetPhoneNum());
    AppServices::PostReportEvent(event);
}

void VynoaApplication::QuitApplication() {
    if (quit_requested_) {
        // Already ending: a dialog whose loop the end stopped may ask again.
        return;
    }
    ExitStarted();
    // The program's one end (QuitSequence) through the application's doors.
    // Its waits are bounded; the providers and the report queue wind down on
    // their own threads while the event loop ends (the rendering provider
    // waits a bounded time for its tasks).
    QuitSequence::Steps steps;
    steps.stop_audio_imports = {&AppServices::StopAudioImports, AudioImporter::kExitWaitMs};
    steps.finish_token_calls = {&AppServices::FinishTokenCalls, AccountTokenStore::kExitWaitMs};
    steps.close_report_queue = [] {
        AppServices::PostReportEvent({AppServices::ReportEvent::KIND_CLOSE, AppServices::ReportEvent::TRACK_NONE, {}});
    };
    steps.close_toast = &AppServices::CloseToast;
    steps.release_providers = [] { emit ModelProvider::GetInstance()->SnRelease(); };
    steps.release_audio_engine = &AppServices::ReleaseAudioEngine;
    quit_requested_ = true;
    QuitSequence::Run(steps);
}

void VynoaApplication::ExitStarted() {
    if (exit_started_) {
        return;
    }
    exit_started_ = true;
    ExitDeadline::Arm(0);
    // Nothing is sent once the end has begun: a request would look the
    // system's proxy up and connect while the process's objects go.
    AppServices::HoldReportSending();
    // A later launch finds no program to hand over to.
    if (channel_) {
        channel_->Close();
    }
}

bool VynoaApplication::QuitOnSignal(int signal_number) {
    return EndKeepingEdits(128 + signal_number);
}

void VynoaApplication::QuitKeepingEdits() {
    LOG(INFO) << "[LOG_CAT_APP] the user ends the program now: the open work's edits go to the next start";
    EndKeepingEdits(0);
}

bool VynoaApplication::EndKeepingEdits(int code) {
    if (ExitDeadline::IsArmed()) {
        return false;
    }
    ExitDeadline::Arm(code);
    ExitStarted();
    AppServices::BackUpOpenWork(kSignalBackupWaitMs);
    ExitApplication();
    return true;
}

int VynoaApplication::EndOnForeignExit(int signal_number) {
    // During the start nothing has been edited yet, and the start's objects
    // may not all exist: nothing is made now (no works centre, no report
    // queue); the end only writes down what exists.
    const bool started = start_time_.isValid();
    LOG(INFO) << "[LOG_CAT_APP] exit() called by a library " << (started ? "while the program ran" : "during the start")
              << ": the end begins";
    if (!ExitDeadline::IsArmed()) {
        ExitDeadline::Arm(signal_number != 0 ? 128 + signal_number : 1);
        ExitStarted();
        // Nothing can be asked now; the edits since the last backup are kept
        // as at a quit signal (the unsaved work's marker stays).
        if (started) {
            AppServices::BackUpOpenWork(kSignalBackupWaitMs);
        }
    }
    if (!quit_requested_) {
        quit_requested_ = true;
        if (started) {
            PostExitEvent();
        }
    }
    // The events posted so far reach the queue's folder (it only writes
    // now): the next start sends them.
    ExitDeadline::Step(QStringLiteral("the report queue's thread"));
    AppServices::FinishReportQueue(kReportQueueExitWaitMs);
    return ExitDeadline::ExitCode();
}

void VynoaApplication::QuitOnStartFailure(bool is_successful, const QString& which_failed_reason) {
    SendLaunchEvent(is_successful, which_failed_reason);
    QuitApplication();
}

void VynoaApplication::ExitApplication() {
    if (quit_requested_) {
        return;
    }
    // The end begins before the exit event is posted: it waits on disk for
    // the next start instead of being sent while the program goes.
    ExitStarted();
    PostExitEvent();
    QuitApplication();
}

void VynoaApplication::PostExitEvent() {
    // Counted from the end of start-up (the home page shown), not from the
    // process start.
    const QDateTime now = QDateTime::currentDateTime();
    AppServices::ReportEvent event{AppServices::ReportEvent::KIND_USAGE_EVENT, AppServices::ReportEvent::TRACK_EXIT,
                                   {}};
    event.extras.insert(QStringLiteral("using_time"), static_cast<qint64>(start_time_.secsTo(now)));
    AppServices::PostReportEvent(event);
}

}  // namespace vynoa
