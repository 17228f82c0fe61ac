// vynoa_service_addresses: prints the addresses the program would use, read
// through the program's own settings code (setting.ini of the data folder and
// the VYNOA_* environment overrides), one per line:
//
//   <name> <address> <default|custom>
//
// "default" marks an address that is still the built-in placeholder, which
// reaches no server; ./run.sh then starts a local stand-in.
#include <QCoreApplication>
#include <QTextStream>

#include "common/Constants.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

namespace {

void Print(QTextStream& out, const char* name, const QString& address, const QString& placeholder) {
    out << name << ' ' << address << ' '
        << (address == placeholder ? QStringLiteral("default") : QStringLiteral("custom")) << '\n';
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The same identity as the program, so the same data folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrine"));
    QCoreApplication::setApplicationName(QStringLiteral("Vynoa3"));

    vynoa::ModelProvider hub;
    hub.Init({{vynoa::ModelProvider::PROVIDER_LOCAL, false, [] { return new vynoa::LocalProvider(); }}});

    QTextStream out(stdout);
    Print(out, "synthesis_endpoint", hub.GetSynthesisEndpoint(), vynoa::SYNTHESIS_ENDPOINT);
    Print(out, "server_base_url", hub.GetServerBaseUrl(), vynoa::SERVER_BASE_URL);
    Print(out, "music_api_base_url", hub.GetMusicApiBaseUrl(), vynoa::MUSIC_API_BASE_URL);
    out.flush();
    hub.SlRelease();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
