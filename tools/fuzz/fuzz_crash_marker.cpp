// Feeds arbitrary bytes to the two texts the diagnostics read from disk: the
// crash marker a crashed run left (CrashMarker::Parse) and the report
// service's address from the settings file (ReportDsn::Parse). An accepted
// marker must name a dump id that is a plain file name; an accepted address
// must send only to HTTPS or to this machine, at its own envelope endpoint.
//
// Seed corpus, e.g.
//   mkdir -p corpus/marker
//   printf 'dump_id=0f8fad5b-d9cb-469f-a165-70867728950e\nwork_id=-1\n' > corpus/marker/good
//   echo 'https://k@reports.example.com/9' > corpus/marker/dsn
//   build-fuzz/tools/fuzz/fuzz_crash_marker -max_total_time=180 corpus/marker

#include "models/diagnostics/CrashMarker.h"
#include "models/diagnostics/ReportDsn.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    vynoa::CrashMarker marker;
    if (vynoa::CrashMarker::Parse(bytes, &marker)) {
        const QString& id = marker.dump_id;
        if (id.size() != 36 || id.contains(QLatin1Char('/')) || id.contains(QLatin1String(".."))) {
            std::abort();
        }
    }

    const vynoa::ReportDsn dsn = vynoa::ReportDsn::Parse(QString::fromUtf8(bytes));
    if (dsn.IsAllowed()) {
        const QUrl url = dsn.EnvelopeUrl();
        const bool https = url.scheme() == QLatin1String("https");
        const QHostAddress host(url.host());
        const bool loopback = url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
        if ((!https && !(url.scheme() == QLatin1String("http") && loopback)) ||
            !url.path().endsWith(QLatin1String("/api/") + dsn.ProjectId() + QLatin1String("/envelope/")) ||
            dsn.Origin().contains(QLatin1Char('@'))) {
            std::abort();
        }
    }
    return 0;
}
