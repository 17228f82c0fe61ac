// The start-up benchmark's floor for the program: the application object and
// the home page alone. The same application object as the program's, with the
// program's start-up warmer beside it, the modules registered, then the home
// page shown by the same call the program makes, with the audio engine's start
// stubbed; none of the other start-up steps runs (no engine log, lock,
// providers, works job, crash report, dictionaries, account or audio engine).
// Linked with exactly the program's libraries, like the anchor, so what it
// takes over the anchor is what the application object and the home page
// themselves cost up to the home window mapped: the program, which runs every
// start-up step before it shows that page, cannot start sooner than this.
#include <QScopeGuard>

#include "app/AppServices.h"
#include "app/StartupWarmer.h"
#include "app/VynoaApplication.h"
#include "models/module/ModuleRegistry.h"
#include "view/ViewModules.h"

int main(int argc, char** argv) {
    vynoa::StartupWarmer warmer;
    vynoa::VynoaApplication app(argc, argv);
    warmer.ApplicationReady();
    const auto stop_warmer = qScopeGuard([&warmer] { warmer.Stop(); });
    vynoa::AppServices::Functions functions = vynoa::AppServices::Defaults();
    functions.start_audio_engine = [] { return true; };
    vynoa::AppServices::Install(functions);
    vynoa::RegisterModules();
    vynoa::RegisterViewModules();
    vynoa::AppServices::ShowHomePage();
    return app.exec();
}
