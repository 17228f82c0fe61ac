// Feeds arbitrary bytes to the check the report queue makes of every file it
// reads back from its folder before sending it (ReportEnvelope::IsWellFormed),
// and packs an event whose extras and name come from the same bytes: every
// envelope the queue writes must pass its own check.
//
// Seed corpus: a few envelopes, e.g. the queue folder of a run whose report
// service was unreachable (the data folder's sentry_data_base), or
//   mkdir -p corpus/envelope && printf '{"event_id":"%032d"}\n{"type":"event","length":2}\n{}\n' 0 \
//     > corpus/envelope/seed
//   build-fuzz/tools/fuzz/fuzz_report_envelope -max_total_time=180 corpus/envelope

#include "models/diagnostics/ReportEnvelope.h"
#include "models/diagnostics/SentryEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vynoa::ReportEnvelope::IsWellFormed(bytes);

    // Round trip: the bytes split into an extra's key and values of each type.
    const qsizetype half = bytes.size() / 2;
    const QString key = QString::fromUtf8(bytes.left(half));
    const QString text = QString::fromUtf8(bytes.mid(half));
    vynoa::SentryEvent event(vynoa::SentryEvent::KIND_USAGE_EVENT, size > 0 ? data[0] % 10 : 0);
    event.AddExtra(key, text);
    event.AddExtra(key + QLatin1Char('b'), size % 2 == 0);
    event.AddExtra(key + QLatin1Char('i'), static_cast<int>(size));
    event.AddExtra(key + QLatin1Char('d'), static_cast<double>(size) / 3.0);
    event.AddExtra(key + QLatin1Char('l'), static_cast<qint64>(size) << 40);
    const QString id = vynoa::ReportEnvelope::NewEventId();
    const QByteArray envelope = vynoa::ReportEnvelope::Pack(
        id, vynoa::ReportEnvelope::BuildEvent(event, id, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                                              QJsonObject{{QStringLiteral("id"), text}}));
    if (!vynoa::ReportEnvelope::IsWellFormed(envelope)) {
        std::abort();
    }
    return 0;
}
