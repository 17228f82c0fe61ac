#include "app/VynoaMain.h"

#include "app/AppServices.h"
#include "app/VynoaApplication.h"

namespace vynoa {

int RunVynoa(int argc, char** argv) {
    VynoaApplication app(argc, argv);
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
