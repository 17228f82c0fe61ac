#include "app/VynoaMain.h"

#include <QByteArray>
#include <QDebug>
#include <QScopeGuard>
#include <QThreadPool>
#include <QWidget>

#include <utility>

#include "app/AppServices.h"
#include "app/EngineLog.h"
#include "app/ForeignExitGuard.h"
#include "app/QuitSignals.h"
#include "app/StartupWarmer.h"
#include "app/VynoaApplication.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/log/AppLogLine.h"
#include "models/module/ExitDeadline.h"
#include "models/module/ProcessSingleton.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/works/UserWorkCenter.h"

namespace vynoa {
namespace {

// How long the end waits for the providers' threads, which use the hub and
// the process's other objects until they have ended.
constexpr int kProviderThreadsWaitMs = 2000;
// How long the end waits for the report queue's thread: its tasks only
// write to its folder once the end has begun.
constexpr int kReportQueueWaitMs = SentryCenter::kExitWaitMs;
// How long the end waits for the jobs on Qt's global pool (work open and
// save, clip waveforms, the session bus connection): the application
// object's destructor would wait for them without bound.
constexpr int kBackgroundJobsWaitMs = 3000;
// How long the end waits for the settings' writer: the values stored last
// reach the file.
constexpr int kSettingsWritesWaitMs = LocalProvider::kExitWaitMs;

// The windows leave the screen before the end waits for anything: a thread
// held by a disk that does not answer keeps the process (and with it its
// connection to the window system) until the system lets it go, long after
// the end; its windows would stay on screen, frozen, after the user ended the
// program ("立即退出" of a save that does not answer, a close during an open).
void HideWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->hide();
        }
    }
}

// After the event loop: the end's deadline armed (whatever road ended the
// loop), the windows hidden; the providers' threads, the report queue's and
// the jobs on Qt's global pool waited for (each bounded), so the process's
// objects they use (the hub, the settings, Qt's and the process's static
// objects) are not destroyed under them. A thread still running after its
// wait ends the process at once, naming it: the destructors do not run under
// it.
void EndAfterLoop(int code) {
    ExitDeadline::Arm(code);
    HideWindows();
    // Whatever road ended the loop: nothing is sent from here on.
    AppServices::HoldReportSending();
    if (ModelProvider* hub = ProcessSingleton<ModelProvider>::Existing()) {
        ExitDeadline::Step(QStringLiteral("the providers' threads"));
        const QStringList running = hub->WaitForProviderThreads(kProviderThreadsWaitMs);
        if (!running.isEmpty()) {
            ExitDeadline::EndNow(code, APP_LOG_LINE("LOG_CAT_APP",
                                                    QStringLiteral("provider threads did not end within %1 ms: %2")
                                                        .arg(kProviderThreadsWaitMs)
                                                        .arg(running.join(QStringLiteral(", ")))));
        }
    }
    ExitDeadline::Step(QStringLiteral("the report queue's thread"));
    if (!AppServices::FinishReportQueue(kReportQueueWaitMs)) {
        ExitDeadline::EndNow(code, APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("the report queue's task did not end "
                                                                              "within %1 ms")
                                                                   .arg(kReportQueueWaitMs)));
    }
    ExitDeadline::Step(QStringLiteral("background jobs on Qt's global thread pool"));
    if (!QThreadPool::globalInstance()->waitForDone(kBackgroundJobsWaitMs)) {
        const UserWorkCenter* works = ProcessSingleton<UserWorkCenter>::Existing();
        const bool work_jobs = works && !works->WaitForJobs(0);
        ExitDeadline::EndNow(code, APP_LOG_LINE("LOG_CAT_APP",
                                                QStringLiteral("background jobs did not end within %1 ms (%2 running%3)")
                                                    .arg(kBackgroundJobsWaitMs)
                                                    .arg(QThreadPool::globalInstance()->activeThreadCount())
                                                    .arg(work_jobs ? QStringLiteral(", the works centre's among them")
                                                                   : QString())));
    }
    ExitDeadline::Step(QStringLiteral("the settings' writes"));
    if (!LocalProvider::WaitForAllWrites(kSettingsWritesWaitMs)) {
        ExitDeadline::EndNow(code, APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("the settings' writes did not end "
                                                                              "within %1 ms")
                                                                   .arg(kSettingsWritesWaitMs)));
    }
}

// The message handler EndOnPlatformFailure stands in front of.
QtMessageHandler g_previous_handler = nullptr;

// Installed while the application object is built: a fatal message there
// is Qt's platform plugin failing to start (no display to connect to). The
// message goes to standard error and the process ends with 1 at once; any
// other message goes on to the handler installed before.
void EndOnPlatformFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        ExitDeadline::EndNow(1, APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("the platform could not be started (the "
                                                                           "display gone?): ") +
                                                                message + QStringLiteral("; ended with 1")));
        return;
    }
    if (g_previous_handler) {
        g_previous_handler(type, context, message);
    }
}

}  // namespace

int RunVynoa(int argc, char** argv) {
    // Kept before QApplication edits the arguments.
    const QByteArray program = argc > 0 ? QByteArray(argv[0]) : QByteArray("vynoa");
    // The display may go at any moment, the start included: Qt's X11 plugin
    // then calls exit(1). From here until the end has waited for the
    // threads, that ends the process with 1 through the guard (the
    // application's own end once the application exists), never through the
    // static destructors under the threads the start has begun.
    ForeignExitGuard::Scope exit_guard([] { return 1; });
    // Reads fontconfig's configuration while the application object loads the
    // platform plugin, then makes the engine log's file and loads what the
    // home page's icons need; done (or stopped) before the application object
    // goes.
    StartupWarmer warmer;
    // Without a display to connect to, Qt's platform plugin cannot start and
    // Qt says so with a fatal message, which would abort the process (a
    // crash, and its core): it ends with 1 instead, the message said.
    g_previous_handler = qInstallMessageHandler(&EndOnPlatformFailure);
    // The end's last steps, each named in the log with its time (they run
    // in the reverse order of their guards): the warmer's stop, the
    // application object (its windows and the platform's connection), then
    // the static objects.
    const auto step_statics = qScopeGuard([] {
        ExitDeadline::Step(QStringLiteral("the start-up warmer's thread and the static objects"));
    });
    VynoaApplication app(argc, argv);
    const auto step_application = qScopeGuard([] {
        ExitDeadline::Step(QStringLiteral("the application object (its windows, the platform's connection)"));
    });
    qInstallMessageHandler(std::exchange(g_previous_handler, nullptr));
    // First of all, as soon as the application's identity names the data
    // folder: the engine's and the library's info lines go to files there,
    // the terminal shows warnings and errors only.
    EngineLog::Start(program.constData());
    // A library that calls exit() (Qt's X11 plugin, the display gone) ends
    // the process through the application: the start's objects as they are,
    // the loop's backup of the open work.
    exit_guard.Arm([&app] { return app.EndOnForeignExit(QuitSignals::Received()); });
    // Before the application object goes, on every road.
    const auto release_guard = qScopeGuard([&exit_guard] { exit_guard.Release(); });
    // The warmer's later steps (the engine log's file among them) begin.
    warmer.ApplicationReady();
    const auto stop_warmer = qScopeGuard([&warmer] {
        ExitDeadline::Step(QStringLiteral("the start-up warmer's stop"));
        warmer.Stop();
    });
    if (!app.InitVynoa(argc, argv)) {
        return app.RefusedExitCode();
    }
    if (app.IsQuitRequested()) {
        // Nothing is shown; the engine and the providers have been released.
        EndAfterLoop(0);
        return 0;
    }
    // Only now, after the whole start-up: a crash before this point ends
    // the process with the system's default action.
    AppServices::InstallCrashHandler();
    // SIGTERM, SIGINT, SIGHUP: the open work's backup, then the program's
    // own end.
    QuitSignals quit_signals([&app](int signal_number) { return app.QuitOnSignal(signal_number); });
    quit_signals.Install();
    const int code = quit_signals.ExitCode(app.exec());
    EndAfterLoop(code);
    return code;
}

}  // namespace vynoa
