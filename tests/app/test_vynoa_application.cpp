// Start-up and the quit sequences, in process: each scenario runs in a child
// process of this program (one application object per process), with
// recording stand-ins behind AppServices, and prints what happened in order.
#include <QtTest>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QLabel>
#include <QPushButton>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSettings>
#include <QAbstractButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QUndoStack>
#include <QUndoView>
#include <QUuid>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "app/AppServices.h"
#include "app/InstanceChannel.h"
#include "app/VynoaApplication.h"
#include "app/VynoaMain.h"
#include "common/Constants.h"
#include "models/account/AccountTokenStore.h"
#include "models/account/SecretStore.h"
#include "models/support/PrivateSecretService.h"
#include "models/support/StandInSecretStore.h"
#include "models/account/UserAccount.h"
#include "models/crypto/CryptoUtils.h"
#include "models/diagnostics/AppMessageHandler.h"
#include "models/export/AppConfigCenter.h"
#include "models/module/AppLifecycle.h"
#include "models/module/CreateModuleService.h"
#include "models/module/ExitDeadline.h"
#include "models/module/HomeModuleService.h"
#include "models/module/ScopedSeam.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "support/ChildProcess.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/create/EditorExitSequence.h"
#include "view/home/HomeWidget.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ToastReader.h"

using namespace vynoa;

namespace {

// ---------------------------------------------------------------------------
// The child side: one scenario, its steps printed as "step ..." lines.

void Say(const QString& line) {
    std::fprintf(stdout, "step %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString YesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

bool HandlerInstalled() {
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(current);
    return current == &AppMessageHandler;
}

bool DefaultLoggingOff() {
    const QLoggingCategory* category = QLoggingCategory::defaultCategory();
    return !category->isDebugEnabled() && !category->isInfoEnabled() && !category->isWarningEnabled() &&
           !category->isCriticalEnabled();
}

QString Setting(const char* group, const char* key) {
    return ModelProvider::GetInstance()->GetStringValue(group, key, QStringLiteral("(none)"));
}

void ListenForOpenPaths() {
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnOpenProgramWorkPath,
                     [](const QString& path) { Say(QStringLiteral("open path [%1]").arg(path)); });
}

// "report kind=5 id=0 key=value:type ..." (extras in key order).
QString DescribeReport(const AppServices::ReportEvent& event) {
    QString text = QStringLiteral("report kind=%1").arg(event.kind);
    if (event.tracking_id != AppServices::ReportEvent::TRACK_NONE) {
        text += QStringLiteral(" id=%1").arg(event.tracking_id);
    }
    for (auto it = event.extras.cbegin(); it != event.extras.cend(); ++it) {
        text += QStringLiteral(" %1=%2:%3").arg(it.key(), it.value().toString(), it.value().typeName());
    }
    return text;
}

// Runs `action` once the event loop runs.
void WhenRunning(std::function<void()> action) {
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        Say(QStringLiteral("loop running"));
        action();
    });
}

// The home window start-up made, if any.
HomeWidget* HomeWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* home = qobject_cast<HomeWidget*>(widget)) {
            return home;
        }
    }
    return nullptr;
}

// Prints the class of every top-level widget as it is shown.
// Prints each window shown; the program quits once a window of the class
// `last` has been shown.
class WindowShowRecorder : public QObject {
public:
    WindowShowRecorder(const char* last, QObject* parent) : QObject(parent), last_(last) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Windows, and the busy overlay (a child of the window it covers).
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            (static_cast<QWidget*>(watched)->isWindow() || qstrcmp(watched->metaObject()->className(), last_) == 0)) {
            const char* name = watched->metaObject()->className();
            Say(QStringLiteral("window shown %1").arg(QLatin1String(name)));
            if (qstrcmp(name, last_) == 0) {
                QTimer::singleShot(0, qApp, [] { AppLifecycle::Get()->QuitApplication(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const char* last_;
};

// Says the box and clicks its OK.
void SayBoxAndClickOk(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    Say(QStringLiteral("box [%1] [%2] ok-only=%3")
            .arg(box->windowTitle(), box->text(), YesNo(box->standardButtons() == QMessageBox::Ok)));
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
}

// Answers a box shown before any of the start's doors (made as the
// application object is, since the start-up shows it before anything else).
std::unique_ptr<test::ModalAnswerer> g_first_box;

void AnswerTheFirstBox() {
    g_first_box = std::make_unique<test::ModalAnswerer>(&SayBoxAndClickOk);
}

// The stand-ins every scenario uses: each step is printed with what must
// already be true at that point.
AppServices::Functions Recording() {
    AppServices::Functions functions;
    functions.create_toast = [] {
        Say(QStringLiteral("toast"));
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { Say(QStringLiteral("loop ended")); });
        VnToast::GetInstance();
    };
    functions.close_toast = [] {
        Say(QStringLiteral("close toast"));
        AppServices::Defaults().close_toast();
    };
    functions.init_providers = [] {
        Say(QStringLiteral("providers handler=%1 default-logging-off=%2")
                .arg(YesNo(HandlerInstalled()), YesNo(DefaultLoggingOff())));
        ModelProvider::GetInstance()->Init(
            {{ModelProvider::PROVIDER_LOCAL, false, [] { return new LocalProvider(); }}});
        QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnRelease,
                         [] { Say(QStringLiteral("release providers")); });
    };
    functions.take_pending_crash = [] {
        Say(QStringLiteral("pending crash settings=%1").arg(YesNo(ModelProvider::GetInstance()->GetLocalProvider() != nullptr)));
    };
    functions.install_crash_handler = [] { Say(QStringLiteral("install crash handler")); };
    functions.post_report_event = [](const AppServices::ReportEvent& event) { Say(DescribeReport(event)); };
    functions.open_first_work = [] {
        const QString id = Setting("app_setting", "app_setting_unique_code");
        Say(QStringLiteral("first work install-id=%1").arg(YesNo(!QUuid(id).isNull())));
    };
    functions.load_dictionaries = [] {
        Say(QStringLiteral("dictionaries association=%1").arg(Setting("preferences", "file_type_5")));
    };
    functions.start_audio_engine = [] {
        Say(QStringLiteral("start engine"));
        return true;
    };
    functions.release_audio_engine = [] { Say(QStringLiteral("release engine")); };
    functions.stop_audio_imports = [](int wait_ms) {
        Say(QStringLiteral("stop imports %1").arg(wait_ms));
        return AppServices::Defaults().stop_audio_imports(wait_ms);
    };
    functions.finish_token_calls = [](int wait_ms) {
        const bool ended = AppServices::Defaults().finish_token_calls(wait_ms);
        Say(QStringLiteral("token calls %1 ended=%2").arg(wait_ms).arg(YesNo(ended)));
        return ended;
    };
    return functions;
}

// The home page stand-in: prints, then runs `then` in the event loop.
std::function<void()> HomePage(std::function<void()> then) {
    return [then = std::move(then)] {
        Say(QStringLiteral("home page start-time=%1")
                .arg(YesNo(AppLifecycle::Get()->GetStartTime().isValid())));
        ListenForOpenPaths();
        WhenRunning(then);
    };
}

int RunScenario(const QString& name, int argc, char** argv) {
    // A stand-in secret store, installed for the whole run and removed when
    // the scenario returns: the seam's own slot is a static that is gone by
    // the time a global's destructor would put the previous one back.
    std::unique_ptr<ScopedSeam<AccountTokenStore::Functions>> keyring_seam;
    AppServices::Functions functions = Recording();
    std::unique_ptr<test::ModalAnswerer> answerer;
    if (name == QLatin1String("quit")) {
        functions.show_home_page = HomePage([] { AppLifecycle::Get()->QuitApplication(); });
    } else if (name == QLatin1String("exit")) {
        functions.show_home_page = HomePage([] {
            Say(QStringLiteral("start-time=%1").arg(YesNo(AppLifecycle::Get()->GetStartTime().isValid())));
            AppLifecycle::Get()->ExitApplication();
        });
    } else if (name == QLatin1String("editor-exit")) {
        // The editor window's close: its exit sequence, with rendering
        // silent (no rendering provider here) for a short wait.
        functions.show_home_page = HomePage([] {
            auto* editor = new QWidget;
            auto* sequence = new EditorExitSequence(editor);
            sequence->SetReleaseWaitMs(50);
            sequence->Start();
        });
    } else if (name == QLatin1String("signal")) {
        // SIGTERM while a dialog runs its own loop (the user agreement, say):
        // the open work's backup, then the exit; the dialog's road asks for
        // the end once more when its loop has been stopped, which changes
        // nothing.
        functions.back_up_open_work = [](int wait_ms) {
            Say(QStringLiteral("back up open work %1 deadline=%2").arg(wait_ms).arg(YesNo(ExitDeadline::IsArmed())));
            return true;
        };
        functions.show_home_page = HomePage([] {
            QDialog dialog;
            QTimer::singleShot(0, &dialog, [] { ::raise(SIGTERM); });
            dialog.exec();
            Say(QStringLiteral("dialog ended"));
            AppLifecycle::Get()->ExitApplication();
            AppLifecycle::Get()->QuitApplication();
        });
    } else if (name == QLatin1String("hand-over-behind-dialog") ||
               name == QLatin1String("hand-over-behind-busy-window")) {
        // A later launch hands a path over while a modal dialog is up (the
        // save prompt an earlier path brought), or while a window is busy
        // (the work an earlier path asked for is being opened): the path goes
        // on only once the dialog has gone, or the window's operation ended.
        const bool busy_window = name.endsWith(QLatin1String("busy-window"));
        functions.show_home_page = HomePage([busy_window] {
            QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnOpenProgramWorkPath, qApp,
                             [] { QTimer::singleShot(0, qApp, [] { AppLifecycle::Get()->QuitApplication(); }); });
            QTimer::singleShot(60000, qApp, [] { AppLifecycle::Get()->QuitApplication(); });
            auto* channel = qApp->findChild<InstanceChannel*>();
            const QString socket = InstanceChannel::SocketPathBeside(VynoaApplication::LockFilePath());
            auto* launch = new std::thread([socket] {
                QString error;
                if (!InstanceChannel::HandOver(socket, QStringLiteral("/w/作品 1.vynp3"), 30000, &error)) {
                    Say(QStringLiteral("hand-over failed: ") + error);
                }
            });
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [launch] {
                launch->join();
                delete launch;
            });
            if (busy_window) {
                auto* window = new QWidget;
                window->setAttribute(Qt::WA_DeleteOnClose);
                window->show();
                VNLoading::Of(window)->ShowLoading();
                QObject::connect(channel, &InstanceChannel::SnHandedOver, window, [window](const QString& path) {
                    Say(QStringLiteral("handed over [%1] held=yes").arg(path));
                    // The operation goes on a while after the hand-over.
                    QTimer::singleShot(200, window, [window] {
                        Say(QStringLiteral("operation ended"));
                        VNLoading::Of(window)->HideLoading();
                    });
                });
                return;
            }
            QDialog dialog;
            QObject::connect(channel, &InstanceChannel::SnHandedOver, &dialog, [&dialog](const QString& path) {
                Say(QStringLiteral("handed over [%1] held=%2")
                        .arg(path, YesNo(QApplication::activeModalWidget() == &dialog)));
                QTimer::singleShot(0, &dialog, &QDialog::reject);
            });
            dialog.exec();
            Say(QStringLiteral("operation ended"));
        });
    } else if (name == QLatin1String("exit-late")) {
        // A home page that takes three seconds; the user leaves about 1.2 s
        // after it appeared.
        functions.show_home_page = [] {
            QThread::msleep(3000);
            WhenRunning([] {
                const QDateTime leave = AppLifecycle::Get()->GetStartTime().addMSecs(1200);
                QTimer::singleShot(std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(leave)), qApp,
                                   [] { AppLifecycle::Get()->ExitApplication(); });
            });
        };
    } else if (name == QLatin1String("start-failure")) {
        // The program's home page launcher, with an engine that fails.
        functions.start_audio_engine = [&answerer] {
            Say(QStringLiteral("start engine"));
            answerer = std::make_unique<test::ModalAnswerer>(&SayBoxAndClickOk);
            return false;
        };
    } else if (name == QLatin1String("data-folder-held")) {
        // Another session's program holds the data folder (the test holds
        // its lock); this session has no program.
        qAddPreRoutine(&AnswerTheFirstBox);
        functions.show_home_page = HomePage([] { AppLifecycle::Get()->QuitApplication(); });
    } else if (name == QLatin1String("launch")) {
        // The program's launcher with a working engine; the user then closes
        // the window.
        functions.start_audio_engine = [] {
            Say(QStringLiteral("start engine first-start=%1").arg(Setting("app_setting", "app_setting_is_first_start")));
            WhenRunning([] {
                HomeWidget* window = HomeWindow();
                Say(QStringLiteral("window shown=%1 first-start=%2")
                        .arg(YesNo(window && window->isVisible()),
                             Setting("app_setting", "app_setting_is_first_start")));
                if (window) {
                    window->close();
                }
            });
            return true;
        };
    } else if (name == QLatin1String("first-window")) {
        // The program's launcher with a working engine: which windows are
        // shown, in order, until the busy overlay of the start checks is up
        // (the account refresh is never answered, so it stays up).
        const auto load_dictionaries = functions.load_dictionaries;
        functions.load_dictionaries = [load_dictionaries] {
            load_dictionaries();
            qApp->installEventFilter(new WindowShowRecorder("vynoa::VNLoading", qApp));
        };
    } else if (name == QLatin1String("jump")) {
        // The program's launcher; a logged-in user starts creating, which
        // closes the home window without ending the program.
        functions.start_audio_engine = [] {
            UserAccount* account = UserAccount::GetInstance();
            account->SetAccessToken(QStringLiteral("access"));
            account->SetRefreshToken(QStringLiteral("refresh"));
            account->SetPhoneNum(QStringLiteral("13800000000"));
            // The creation notice was silenced for good earlier.
            ModelProvider::GetInstance()->SetValue("account", "account_is_have_show_create_agreement1", true);
            QObject::connect(CreateModuleService::GetInstance(), &CreateModuleService::SnOpenProjectByCreateService,
                             [](int type, int work_id, const QString& path) {
                                 Say(QStringLiteral("open work %1 %2 [%3]").arg(type).arg(work_id).arg(path));
                             });
            WhenRunning([] {
                // The start-up refresh answered: the busy overlay goes.
                emit ModelProvider::GetInstance()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(false);
                HomeWidget* window = HomeWindow();
                if (!window || !QTest::qWaitForWindowExposed(window)) {
                    Say(QStringLiteral("no home window"));
                    AppLifecycle::Get()->QuitApplication();
                    return;
                }
                // Once the saved login has been read (the account counts as
                // logging in until then, and the click would only say so).
                UserAccount::GetInstance()->WhenTokensLoaded(window, [window](bool) {
                    // The home window goes on the loop's next turn; the loop
                    // turns on after that.
                    QObject::connect(window, &QObject::destroyed, qApp, [] {
                        QTimer::singleShot(0, qApp, [] {
                            Say(QStringLiteral("loop still running home=%1").arg(YesNo(HomeWindow() != nullptr)));
                            AppLifecycle::Get()->QuitApplication();
                        });
                    });
                    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("jump_studio_")),
                                      Qt::LeftButton);
                });
            });
            return true;
        };
    } else if (name == QLatin1String("file-open")) {
        // Each argument is handed over as a file-open event.
        QStringList paths;
        for (int i = 1; i < argc; ++i) {
            paths << QString::fromUtf8(argv[i]);
        }
        argc = 1;
        functions.show_home_page = HomePage([paths] {
            for (const QString& path : paths) {
                QFileOpenEvent event(path);
                QCoreApplication::sendEvent(qApp, &event);
                auto* label = VnToast::GetInstance()->findChild<QLabel*>(QStringLiteral("content_text"));
                Say(QStringLiteral("toast [%1]").arg(label->text()));
            }
            AppLifecycle::Get()->QuitApplication();
            // Closed, not deleted: the quit sequence leaves the object.
            Say(QStringLiteral("after quit toast visible=%1").arg(YesNo(VnToast::GetInstance()->isVisible())));
        });
    } else if (name == QLatin1String("stored-settings")) {
        functions.show_home_page = HomePage([] {
            const ExportAudioSetting* setting = AppConfigCenter::GetInstance()->GetExportSetting();
            Say(QStringLiteral("export dwg=%1 sample=%2").arg(setting->GetDwg()).arg(setting->GetSample()));
            AppLifecycle::Get()->QuitApplication();
        });
    } else if (name == QLatin1String("qt-texts")) {
        // Qt's own texts as the user meets them: the history view's first
        // row and a file dialog's accept button.
        functions.show_home_page = HomePage([] {
            QUndoStack stack;
            QUndoView history(&stack);
            Say(QStringLiteral("history first row [%1]").arg(history.model()->index(0, 0).data().toString()));
            QFileDialog dialog(nullptr, QStringLiteral("打开工程"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            Say(QStringLiteral("file dialog accept [%1]").arg(accept ? accept->text() : QStringLiteral("(none)")));
            AppLifecycle::Get()->QuitApplication();
        });
    } else if (name == QLatin1String("account")) {
        functions.show_home_page = HomePage([] {
            // The tokens are read off the UI thread.
            UserAccount::GetInstance()->WhenTokensLoaded(qApp, [](bool) {
                const UserAccount* account = UserAccount::GetInstance();
                Say(QStringLiteral("account access=[%1] refresh=[%2] phone=[%3] head=[%4]")
                        .arg(account->GetAccessToken(), account->GetRefreshToken(), account->GetPhoneNum(),
                             account->GetHeadImgUrl()));
                AppLifecycle::Get()->QuitApplication();
            });
        });
    } else if (name == QLatin1String("keyring-store")) {
        // The saved login in the desktop's secret store, as a login left it.
        QCoreApplication app(argc, argv);
        const SecretStore secrets(QString::fromLatin1(AccountTokenStore::kServiceName));
        for (const char* key : {UserAccount::kAccessTokenKey, UserAccount::kRefreshTokenKey}) {
            Say(QStringLiteral("stored %1 %2")
                    .arg(QLatin1String(key))
                    .arg(int(secrets.Write(QString::fromLatin1(key), QStringLiteral("saved-") + QLatin1String(key)))));
        }
        return 0;
    } else if (name == QLatin1String("keyring-refused") || name == QLatin1String("keyring-prompt") ||
               name == QLatin1String("keyring-locked")) {
        // The program's home page over a secret store that refuses (a
        // cancelled unlock), or that holds the read until the loop has turned
        // a while with the home window up (a prompt the user answers); or
        // over the desktop's own store (the test's keyring).
        const bool refused = name != QLatin1String("keyring-prompt");
        std::shared_ptr<test::StandInSecretStore> secrets;
        if (name != QLatin1String("keyring-locked")) {
            secrets = std::make_shared<test::StandInSecretStore>();
            secrets->Put(QString::fromLatin1(UserAccount::kAccessTokenKey), QStringLiteral("saved-access"));
            secrets->Put(QString::fromLatin1(UserAccount::kRefreshTokenKey), QStringLiteral("saved-refresh"));
            if (refused) {
                secrets->SetAnswer(SecretStore::Result::kRefused);
            } else {
                secrets->HoldReads();
            }
            keyring_seam = std::make_unique<ScopedSeam<AccountTokenStore::Functions>>(
                AccountTokenStore::Functions{[secrets] { return secrets; }});
        }
        functions.start_audio_engine = [secrets, refused] {
            QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRefreshAFToken,
                             [](bool force, bool user) { Say(QStringLiteral("refresh %1 %2").arg(force).arg(user)); });
            WhenRunning([secrets, refused] {
                HomeWidget* window = HomeWindow();
                Say(QStringLiteral("window shown=%1").arg(YesNo(window && window->isVisible())));
                if (!refused) {
                    Say(QStringLiteral("logging in=%1").arg(YesNo(UserAccount::GetInstance()->IsRefreshingToken())));
                    // The loop turns while the store holds the read.
                    auto ticks = std::make_shared<int>(0);
                    auto* ticker = new QTimer(qApp);
                    QObject::connect(ticker, &QTimer::timeout, [ticker, ticks, secrets] {
                        if (++*ticks == 10) {
                            Say(QStringLiteral("loop answered while reading=%1").arg(YesNo(secrets->Reads() == 0)));
                            ticker->stop();
                            secrets->LetThrough();
                        }
                    });
                    ticker->start(10);
                }
                UserAccount::GetInstance()->WhenTokensLoaded(qApp, [secrets](bool readable) {
                    QTimer::singleShot(0, qApp, [readable, secrets] {
                        const UserAccount* account = UserAccount::GetInstance();
                        Say(QStringLiteral("tokens readable=%1 login=%2 phone=[%3]")
                                .arg(YesNo(readable), YesNo(account->IsLogin()), account->GetPhoneNum()));
                        if (secrets) {
                            Say(QStringLiteral("store changes=%1").arg(secrets->Changes()));
                        }
                        Say(QStringLiteral("toast [%1]").arg(test::ShownToast()));
                        AppLifecycle::Get()->QuitApplication();
                    });
                });
            });
            return true;
        };
    } else if (name == QLatin1String("quit-while-storing")) {
        // The user logs in and quits at once: the tokens (no secret service:
        // for the settings file) are still being written as the quit begins.
        auto secrets = std::make_shared<test::StandInSecretStore>();
        secrets->SetAnswer(SecretStore::Result::kUnavailable);
        secrets->HoldWrites([] { return ExitDeadline::IsArmed(); });
        keyring_seam = std::make_unique<ScopedSeam<AccountTokenStore::Functions>>(
            AccountTokenStore::Functions{[secrets] { return secrets; }});
        functions.show_home_page = HomePage([] {
            UserAccount::GetInstance()->WhenTokensLoaded(qApp, [](bool) {
                const bool taken = UserAccount::GetInstance()->ParseLoginData(QStringLiteral(
                    R"({"access_token":"quit-access","refresh_token":"quit-refresh","singers":[]})"));
                Say(QStringLiteral("login taken=%1").arg(YesNo(taken)));
                AppLifecycle::Get()->QuitApplication();
            });
        });
    } else {
        Say(QStringLiteral("unknown scenario"));
        return 2;
    }
    AppServices::Install(functions);
    const int code = RunVynoa(argc, argv);
    g_first_box.reset();
    Say(QStringLiteral("exit code %1").arg(code));
    return 0;
}

// ---------------------------------------------------------------------------
// The parent side.

struct Scenario {
    QTemporaryDir dir;
    QProcessEnvironment env;
    // The child finds no programs: the desktop's cache updaters, started
    // detached, would still be writing in the folder when it is removed.
    Scenario() : env(test::IsolatedEnvironment(dir.path())) {
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")));
    }

    // Puts stand-ins for the cache updaters on the child's path; each
    // appends its name and arguments to UpdaterLog() (shell built-ins only).
    void AddUpdaterStandIns() const {
        for (const char* name : {"update-mime-database", "update-desktop-database"}) {
            QFile script(dir.filePath(QStringLiteral("bin/") + QLatin1String(name)));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nprintf '%s %s\\n' \"${0##*/}\" \"$*\" >> \"${0%/*}/../updaters.log\"\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
    }

    QStringList UpdaterLog() const {
        QFile log(dir.filePath(QStringLiteral("updaters.log")));
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    // setting.ini of the program's data folder in this environment.
    QString SettingsFile() const {
        return env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3/Config/setting.ini");
    }

    test::ChildResult Run(const QString& name, const QStringList& args = {}) const {
        return test::RunChild(QCoreApplication::applicationFilePath(),
                              QStringList{QStringLiteral("--scenario"), name} + args, env);
    }
};

const QStringList kStartSteps = {
    "toast",
    "providers handler=yes default-logging-off=yes",
    "pending crash settings=yes",
    "first work install-id=yes",
    "report kind=0",
    "dictionaries association=1",
};

// The program's one end (QuitSequence).
const QStringList kQuitSteps = {"stop imports 2000", "token calls 2000 ended=yes", "report kind=1",
                                "close toast",       "release providers",          "release engine"};

// The launch event as the recording queue prints it.
QString LaunchReport(bool first_time, bool successful, const QString& reason, const QString& user) {
    return QStringLiteral("report kind=5 id=0 is_first_time=%1:bool is_successful=%2:bool user_id=%3:QString "
                          "which_failed_reason=%4:QString")
        .arg(first_time ? "true" : "false", successful ? "true" : "false", user, reason);
}

// The steps with the seconds in use blanked out (they depend on speed).
QStringList StepsWithoutUsingTime(const test::ChildResult& result) {
    QStringList steps = result.Lines("step ");
    steps.replaceInStrings(QRegularExpression(QStringLiteral("using_time=\\d+")), QStringLiteral("using_time=N"));
    return steps;
}

const QString kExitReport = QStringLiteral("report kind=5 id=7 using_time=N:qlonglong");

}  // namespace

class TestVynoaApplication : public QObject {
    Q_OBJECT
private slots:
    // Start-up runs its steps in order and hands over to the home page
    // before the start time is set; the crash handler is installed after
    // the whole start-up; each quit operation then runs the quit sequence
    // (the exit one after its usage event; the editor's exit sequence ends
    // through it) and ends the event loop, and main returns its result.
    void startAndQuitOrder_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("loop_steps");
        QTest::newRow("quit application") << "quit" << QStringList{"loop running"};
        QTest::newRow("exit application") << "exit" << QStringList{"loop running", "start-time=yes", kExitReport};
        // The editor's end is the application's exit, through the same doors.
        QTest::newRow("editor's exit sequence") << "editor-exit" << QStringList{"loop running", kExitReport};
    }

    void startAndQuitOrder() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, loop_steps);
        const Scenario run;
        const test::ChildResult result = run.Run(scenario);
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList expected = kStartSteps + QStringList{"home page start-time=no", "install crash handler"} +
                                     loop_steps + kQuitSteps + QStringList{"loop ended", "exit code 0"};
        QCOMPARE(StepsWithoutUsingTime(result), expected);
    }

    // A quit signal ends the program through its own exit, after the open
    // work's backup (the deadline armed first, so the backup's wait is
    // bounded too), with 128 + the signal; the quit roads that follow change
    // nothing.
    void quitSignalEndsThroughTheExit() {
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("signal"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList expected = kStartSteps +
                                     QStringList{"home page start-time=no", "install crash handler", "loop running",
                                                 "back up open work 3000 deadline=yes", kExitReport} +
                                     kQuitSteps + QStringList{"dialog ended", "loop ended", "exit code 143"};
        QCOMPARE(StepsWithoutUsingTime(result), expected);
    }

    // The time in use counts from the end of start-up: a home page that took
    // three seconds to appear, left 1.2 s later, reports one second or
    // little more, never the three before it.
    void usingTimeCountsFromEndOfStartUp() {
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("exit-late"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList reports = result.Lines("step report kind=5 id=7 using_time=");
        QCOMPARE(reports.size(), 1);
        const qint64 seconds = reports.first().section(QLatin1Char(':'), 0, 0).toLongLong();
        QVERIFY2(seconds >= 1 && seconds <= 3, qPrintable(reports.first()));
    }

    // An audio engine that cannot start: one warning box, the launch event
    // with the failure, the quit sequence, and main returns 0 without ever
    // running the event loop or installing the crash handler.
    void engineFailureEndsWithoutEventLoop() {
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("start-failure"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList expected =
            kStartSteps +
            QStringList{"start engine", "box [错误信息] [加载AudioSdk失败，请联系客服人员] ok-only=yes",
                        LaunchReport(true, false, QStringLiteral("Init audio sdk failed."), QString())} +
            kQuitSteps + QStringList{"exit code 0"};
        QCOMPARE(result.Lines("step "), expected);
        // The first start was not completed.
        QCOMPARE(QSettings(run.SettingsFile(), QSettings::IniFormat).value("app_setting/app_setting_is_first_start"),
                 QVariant());
    }

    // A program of another session (another runtime folder) holds the data
    // folder: nothing starts, one box says why, the log names the holder,
    // and main returns 0 as for a launch refused the lock. Once it has gone,
    // the start runs.
    void dataFolderOfAnotherSession() {
        const Scenario run;
        const QString lock = run.env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3/vynoa.lock");
        QVERIFY(QDir().mkpath(QFileInfo(lock).absolutePath()));
        const int holder = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(holder >= 0);
        auto release = qScopeGuard([holder] { ::close(holder); });
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        QCOMPARE(::write(holder, pid.constData(), size_t(pid.size())), ssize_t(pid.size()));

        test::ChildResult result = run.Run(QStringLiteral("data-folder-held"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QCOMPARE(result.Lines("step "),
                 (QStringList{"box [错误信息] [Vynoa 3 已在另一个会话中运行，正在使用同一份数据，不能再启动一个。请先退出"
                              "那里的 Vynoa 3，再重新打开。] ok-only=yes",
                              "exit code 0"}));
        QVERIFY2(result.err.contains("---------studio is running--------------"), result.Describe().constData());
        QVERIFY2(result.err.contains("the data folder is in use by a program of another session (process " + pid.trimmed() +
                                     ", lock \"" + QFile::encodeName(lock) + "\"): not started"),
                 result.Describe().constData());
        // This session's socket was never opened.
        QVERIFY(!QFileInfo::exists(run.env.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/vynoa.socket")));

        release.dismiss();
        ::close(holder);
        result = run.Run(QStringLiteral("data-folder-held"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QVERIFY2(result.Lines("step box ").isEmpty(), result.Describe().constData());
        QCOMPARE(result.Lines("step ").last(), QStringLiteral("exit code 0"));
        QVERIFY(result.Lines("step ").contains(QStringLiteral("loop running")));
    }

    // The launcher sends the launch event once the engine runs (first start,
    // the stored phone number as the user), then clears the first-start flag
    // and shows the first window; closing that window sends the exit event
    // and ends the program. The next start is no longer the first.
    void launchShowsWindowAndCloseExits() {
        const Scenario run;
        {
            QSettings settings(run.SettingsFile(), QSettings::IniFormat);
            settings.setValue("account/account_user_phone_num", "13800000000");
        }
        const QStringList after_launch = {"install crash handler", "loop running", "window shown=yes first-start=false",
                                          kExitReport};
        const QStringList end = kQuitSteps + QStringList{"loop ended", "exit code 0"};

        test::ChildResult result = run.Run(QStringLiteral("launch"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList first_start = {"start engine first-start=(none)",
                                         LaunchReport(true, true, QString(), QStringLiteral("13800000000"))};
        QCOMPARE(StepsWithoutUsingTime(result), kStartSteps + first_start + after_launch + end);

        result = run.Run(QStringLiteral("launch"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QCOMPARE(result.Lines("step report kind=5 id=0 "),
                 QStringList{LaunchReport(false, true, QString(), QStringLiteral("13800000000"))
                                 .mid(QStringLiteral("report kind=5 id=0 ").size())});
    }

    // The home window is the first window the user sees: the busy overlay
    // its start checks ask for comes up only after it.
    void homeWindowShownFirst() {
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("first-window"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QCOMPARE(result.Lines("step window shown "),
                 (QStringList{"vynoa::HomeWidget", "vynoa::VNLoading"}));
    }

    // Opening the editor closes the home window, the last one on screen,
    // without ending the event loop or sending the exit event.
    void jumpKeepsTheProgramRunning() {
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("jump"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList steps = result.Lines("step ");
        const int opened = steps.indexOf("open work 1 -1 []");
        QVERIFY2(opened >= 0, result.Describe().constData());
        const QStringList expected = QStringList{"open work 1 -1 []", "loop still running home=no"} + kQuitSteps +
                                     QStringList{"loop ended", "exit code 0"};
        QCOMPARE(steps.mid(opened), expected);
        QVERIFY(result.Lines("step report kind=5 id=7").isEmpty());
    }

    // A path handed over by a later launch while a modal dialog is up (the
    // save prompt an earlier path brought) is passed on only once the dialog
    // has gone, so that no prompt opens inside another one's loop; while a
    // window is busy (an earlier path's work being opened), only once that
    // has ended, so that two opens never overlap.
    void handedPathWaits_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("behind a dialog") << QStringLiteral("hand-over-behind-dialog");
        QTest::newRow("behind a busy window") << QStringLiteral("hand-over-behind-busy-window");
    }

    void handedPathWaits() {
        QFETCH(QString, scenario);
        const Scenario run;
        const test::ChildResult result = run.Run(scenario);
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList steps = result.Lines("step ");
        const qsizetype handed = steps.indexOf(QStringLiteral("handed over [/w/作品 1.vynp3] held=yes"));
        const qsizetype ended = steps.indexOf(QStringLiteral("operation ended"));
        const qsizetype opened = steps.indexOf(QStringLiteral("open path [/w/作品 1.vynp3]"));
        QVERIFY2(handed >= 0 && handed < ended && ended < opened, result.Describe().constData());
        QCOMPARE(steps.count(QStringLiteral("open path [/w/作品 1.vynp3]")), 1);
    }

    // Qt's own texts follow the program's language.
    void qtTextsInChinese() {
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("qt-texts"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QCOMPARE(result.Lines("step history first row "), QStringList{QStringLiteral("[<空白>]")});
        QCOMPARE(result.Lines("step file dialog accept "), QStringList{QStringLiteral("[打开(&O)]")});
    }

    // The first argument is a project path when it has more than two
    // characters; it is passed on unchecked.
    void commandLinePath_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("empty") << QStringList{""} << QStringList{};
        QTest::newRow("two characters") << QStringList{"ab"} << QStringList{};
        QTest::newRow("three characters") << QStringList{"abc"} << QStringList{"[abc]"};
        QTest::newRow("missing file, Chinese name")
            << QStringList{"/nowhere/我的作品 1.vynp3", "second"} << QStringList{"[/nowhere/我的作品 1.vynp3]"};
    }

    void commandLinePath() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, opened);
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("quit"), args);
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QCOMPARE(result.Lines("step open path "), opened);
        // Handed over after the home page, before the event loop.
        if (!opened.isEmpty()) {
            const QStringList steps = result.Lines("step ");
            QCOMPARE(steps.indexOf("open path " + opened.first()), steps.indexOf("install crash handler") - 1);
        }
    }

    // A file-open event always shows the toast, even for an empty path; a
    // path of three characters or more is passed on.
    void fileOpenEvent_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("two characters") << "ab" << QStringList{};
        QTest::newRow("three characters") << "abc" << QStringList{"[abc]"};
        QTest::newRow("project file") << "/home/用户/歌.vynp3" << QStringList{"[/home/用户/歌.vynp3]"};
    }

    void fileOpenEvent() {
        QFETCH(QString, path);
        QFETCH(QStringList, opened);
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("file-open"), {path});
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QCOMPARE(result.Lines("step toast ["),
                 QStringList{QStringLiteral("Received Open Work Path Command：%1]").arg(path)});
        QCOMPARE(result.Lines("step open path "), opened);
        QCOMPARE(result.Lines("step after quit "), QStringList{"toast visible=no"});
    }

    // What an earlier run stored is kept: the installation id is not made
    // again, the association is not written again, the export setting is
    // loaded before the home page.
    void storedSettings() {
        const Scenario run;
        const QString id = QUuid::createUuid().toString();
        {
            QSettings settings(run.SettingsFile(), QSettings::IniFormat);
            settings.setValue("app_setting/app_setting_unique_code", id);
            settings.setValue("preferences/file_type_5", 1);
            settings.setValue("project/project_export_setting_1",
                              R"({"dwg":2,"bit":1,"sample":1,"is_range":0,"is_sub_track":0,"is_single_track":1})");
        }
        const test::ChildResult result = run.Run(QStringLiteral("stored-settings"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QVERIFY(result.Lines("step ").contains("export dwg=2 sample=1"));
        const QSettings settings(run.SettingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value("app_setting/app_setting_unique_code").toString(), id);
        const QString data_home = run.env.value(QStringLiteral("XDG_DATA_HOME"));
        QVERIFY(!QFileInfo::exists(data_home + QStringLiteral("/applications/vynoa3.desktop")));
    }

    // Stored tokens are decrypted into the account. One that does not
    // decrypt is not handed on and its setting is cleared (the user starts
    // logged out); the phone number and head image are handed on as stored.
    void storedAccount_data() {
        QTest::addColumn<QString>("stored_access");
        QTest::addColumn<QString>("stored_refresh");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        const QString access = CryptoUtils::EncryptString("access-令牌-1", AES_KEY);
        const QString refresh = CryptoUtils::EncryptString("refresh-token-2", AES_KEY);
        QTest::newRow("both decrypt") << access << refresh << "access-令牌-1" << "refresh-token-2";
        QTest::newRow("access is not Base64") << "%%not base64%%" << refresh << "" << "refresh-token-2";
        QTest::newRow("refresh is not whole blocks") << access << "QUJD" << "access-令牌-1" << "";
        QTest::newRow("other key") << CryptoUtils::EncryptString("x", "another key") << refresh << ""
                                   << "refresh-token-2";
        QTest::newRow("none stored") << "" << "" << "" << "";
    }

    void storedAccount() {
        QFETCH(QString, stored_access);
        QFETCH(QString, stored_refresh);
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        const Scenario run;
        {
            QSettings settings(run.SettingsFile(), QSettings::IniFormat);
            if (!stored_access.isEmpty()) {
                settings.setValue("account/account_access_token", stored_access);
            }
            if (!stored_refresh.isEmpty()) {
                settings.setValue("account/account_refresh_token", stored_refresh);
            }
            settings.setValue("account/account_user_phone_num", "13800000000");
            settings.setValue("account/account_user_head_img_url", "https://img.example/head.png");
        }
        const test::ChildResult result = run.Run(QStringLiteral("account"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QCOMPARE(result.Lines("step account "),
                 QStringList{QStringLiteral("access=[%1] refresh=[%2] phone=[13800000000] "
                                            "head=[https://img.example/head.png]")
                                 .arg(access, refresh)});
        const QSettings settings(run.SettingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value("account/account_access_token").toString(), access.isEmpty() ? QString() : stored_access);
        QCOMPARE(settings.value("account/account_refresh_token").toString(),
                 refresh.isEmpty() ? QString() : stored_refresh);
    }

    // A keyring that refuses the saved login at start (a cancelled unlock):
    // a toast says so; nothing of the account is lost (no refresh that
    // would log out, the store not cleared, the phone number and the consents
    // kept). Through the store's stand-in, and through the desktop's own
    // store over a real keyring (a private session bus) that is locked, its
    // unlock prompt cancelled: one prompt, not one for each token.
    void keyringRefusesTheSavedLogin_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("stand-in store refuses") << "keyring-refused";
        QTest::newRow("locked keyring, prompt cancelled") << "keyring-locked";
    }

    void keyringRefusesTheSavedLogin() {
        QFETCH(QString, scenario);
        Scenario run;
        {
            QSettings settings(run.SettingsFile(), QSettings::IniFormat);
            settings.setValue("account/account_user_phone_num", "13800000000");
            settings.setValue("account/account_is_agree_user_agreement_and_privacy_policy", true);
            settings.setValue("account/account_is_have_show_create_agreement1", true);
        }
        const bool real_keyring = scenario == QLatin1String("keyring-locked");
        test::PrivateSecretService keyring;
        if (real_keyring) {
            QVERIFY(keyring.Start(run.env));
            run.env = keyring.Environment();
            const test::ChildResult stored = run.Run(QStringLiteral("keyring-store"));
            QCOMPARE(stored.Lines("step "),
                     (QStringList{"stored account_access_token 0", "stored account_refresh_token 0"}));
            QVERIFY(keyring.Lock());
        }
        const test::ChildResult result = run.Run(scenario);
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList steps = result.Lines("step ");
        QVERIFY2(steps.contains("window shown=yes"), result.Describe().constData());
        QVERIFY2(steps.contains("tokens readable=no login=no phone=[13800000000]"), result.Describe().constData());
        QVERIFY2(steps.contains(QStringLiteral("toast [%1]").arg(UserAccount::kUnreadableLoginText)),
                 result.Describe().constData());
        QVERIFY2(steps.filter(QRegularExpression("^refresh ")).isEmpty(), result.Describe().constData());
        if (real_keyring) {
            QCOMPARE(keyring.Prompts(), 1);
            const QString service = QString::fromLatin1(AccountTokenStore::kServiceName);
            QVERIFY(keyring.HeldLocked(service, QString::fromLatin1(UserAccount::kAccessTokenKey)));
            QVERIFY(keyring.HeldLocked(service, QString::fromLatin1(UserAccount::kRefreshTokenKey)));
        } else {
            QVERIFY2(steps.contains("store changes=0"), result.Describe().constData());
        }
        const QSettings settings(run.SettingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value("account/account_user_phone_num").toString(), QStringLiteral("13800000000"));
        QVERIFY(settings.value("account/account_is_agree_user_agreement_and_privacy_policy").toBool());
        QVERIFY(settings.value("account/account_is_have_show_create_agreement1").toBool());
    }

    // A login being stored as the user quits (the tokens still on their way
    // to the settings file when the quit begins) reaches the settings before
    // they go: the quit waits for the token thread, bounded.
    void loginStoredAsTheUserQuits() {
        const Scenario run;
        const test::ChildResult result = run.Run(QStringLiteral("quit-while-storing"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QVERIFY2(result.Lines("step ").contains("login taken=yes"), result.Describe().constData());
        const QSettings settings(run.SettingsFile(), QSettings::IniFormat);
        const QString access = settings.value("account/account_access_token").toString();
        const QString refresh = settings.value("account/account_refresh_token").toString();
        QCOMPARE(CryptoUtils::DecryptString(access, AES_KEY), QStringLiteral("quit-access"));
        QCOMPARE(CryptoUtils::DecryptString(refresh, AES_KEY), QStringLiteral("quit-refresh"));
    }

    // A keyring that prompts: the home window is up and the loop answers while
    // the read waits; once the user unlocks, the saved login is taken and the
    // start-up refresh follows.
    void keyringPromptKeepsTheWindowAnswering() {
        const Scenario run;
        {
            QSettings settings(run.SettingsFile(), QSettings::IniFormat);
            settings.setValue("account/account_user_phone_num", "13800000000");
        }
        const test::ChildResult result = run.Run(QStringLiteral("keyring-prompt"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        const QStringList steps = result.Lines("step ");
        const QStringList expected = {"window shown=yes", "logging in=yes", "loop answered while reading=yes",
                                      "refresh 0 0", "tokens readable=yes login=yes phone=[13800000000]",
                                      "store changes=0", "toast []"};
        QVERIFY2(steps.mid(steps.indexOf("window shown=yes"), expected.size()) == expected,
                 result.Describe().constData());
    }

    // An association that cannot be written is tried again at the next
    // start rather than marked done; once written, the desktop's caches are
    // refreshed for its folders.
    void unwritableAssociationIsRetried() {
        const Scenario run;
        run.AddUpdaterStandIns();
        const QString data_home = run.env.value(QStringLiteral("XDG_DATA_HOME"));
        QFile blocker(data_home + QStringLiteral("/applications"));  // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        test::ChildResult result = run.Run(QStringLiteral("quit"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QVERIFY(result.Lines("step ").contains("dictionaries association=(none)"));
        QCOMPARE(run.UpdaterLog(), QStringList{});

        QVERIFY(blocker.remove());
        result = run.Run(QStringLiteral("quit"));
        QVERIFY2(result.EndedNormallyWith(0), result.Describe().constData());
        QVERIFY(result.Lines("step ").contains("dictionaries association=1"));
        QVERIFY(QFileInfo::exists(data_home + QStringLiteral("/applications/vynoa3.desktop")));
        const QStringList refreshed = {QStringLiteral("update-desktop-database ") + data_home + "/applications",
                                       QStringLiteral("update-mime-database ") + data_home + "/mime"};
        QTRY_COMPARE_WITH_TIMEOUT(run.UpdaterLog(), refreshed, 60000);
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--scenario") == 0) {
        // The scenario's own arguments follow the program name, as they
        // would on the program's command line.
        const QString name = QString::fromUtf8(argv[2]);
        argv[2] = argv[0];
        return RunScenario(name, argc - 2, argv + 2);
    }
    QCoreApplication app(argc, argv);
    TestVynoaApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_vynoa_application.moc"
