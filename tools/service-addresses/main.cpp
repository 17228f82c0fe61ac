// Prints the service addresses the program would use, read through its own
// settings code (so a fresh install shows the built-in placeholders):
//
//     synthesis_endpoint=<host:port>
//     synthesis_endpoint_is_placeholder=<1 while no service is configured, else 0>
//     server_base=<url>
//     open_api_base=<url>
//
// run.sh uses it to tell whether a synthesis service is configured.
#include <QCoreApplication>
#include <QTextStream>

#include "common/Constants.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The program's names: its settings live where the program keeps them.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrine"));
    QCoreApplication::setApplicationName(QStringLiteral("Vynoa3"));
    vynoa::ModelProvider hub;
    hub.Init({{vynoa::ModelProvider::PROVIDER_LOCAL, false, [] { return new vynoa::LocalProvider(); }}});
    QTextStream out(stdout);
    const QString endpoint = hub.GetSynthesisEndpoint();
    out << "synthesis_endpoint=" << endpoint << "\n"
        << "synthesis_endpoint_is_placeholder=" << (endpoint == vynoa::SYNTHESIS_ENDPOINT ? 1 : 0) << "\n"
        << "server_base=" << hub.GetServerBaseUrl() << "\n"
        << "open_api_base=" << hub.GetMusicApiBaseUrl() << "\n";
    out.flush();
    hub.SlRelease();
    return 0;
}
