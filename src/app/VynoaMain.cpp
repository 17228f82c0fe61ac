#include "app/VynoaMain.h"

#include <QByteArray>
#include <QScopeGuard>

#include "app/AppServices.h"
#include "app/EngineLog.h"
#include "app/StartupWarmer.h"
#include "app/VynoaApplication.h"

namespace vynoa {

int RunVynoa(int argc, char** argv) {
    // Kept before QApplication edits the arguments.
    const QByteArray program = argc > 0 ? QByteArray(argv[0]) : QByteArray("vynoa");
    // Reads fontconfig's configuration while the application object loads the
    // platform plugin, then makes the engine log's file and loads what the
    // home page's icons need; done (or stopped) before the application object
    // goes.
    StartupWarmer warmer;
    VynoaApplication app(argc, argv);
    // First of all, as soon as the application's identity names the data
    // folder: the engine's and the library's info lines go to files there,
    // the terminal shows warnings and errors only.
    EngineLog::Start(program.constData());
    // The warmer's later steps (the engine log's file among them) begin.
    warmer.ApplicationReady();
    const auto stop_warmer = qScopeGuard([&warmer] { warmer.Stop(); });
    if (!app.InitVynoa(argc, argv)) {
        return 0;
    }
    if (app.IsQuitRequested()) {
        // Nothing is shown; the engine and the providers have been released.
        return 0;
    }
    // Only now, after the whole start-up: a crash before this point ends
    // the process with the system's default action.
    AppServices::InstallCrashHandler();
    return app.exec();
}

}  // namespace vynoa
