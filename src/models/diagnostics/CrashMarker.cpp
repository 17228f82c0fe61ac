/*
 * Recognises dump ids and reads the crash marker's key=value lines into a CrashMarker, which is
 * handed over only when both values are valid.
 */
#include "models/diagnostics/CrashMarker.h"

#include <QList>
#include <QRegularExpression>

namespace vynoa {

QString CrashMarker::FileName() {
    return QStringLiteral("latest_crash.marker");
}

bool CrashMarker::IsDumpId(const QString& text) {
    static const QRegularExpression kUuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return kUuid.match(text).hasMatch();
}

bool CrashMarker::Parse(const QByteArray& bytes, CrashMarker* marker) {
    if (bytes.size() > 4096) {
        return false;
    }
    bool has_id = false;
    bool has_work = false;
    CrashMarker parsed;
    for (const QByteArray& line : bytes.split('\n')) {
        // Lets the newline at the end of the file pass, as split yields an empty piece after it.
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // -1 is a line without '=', 0 one with an empty key; either rejects the whole marker.
        if (equals <= 0) {
            return false;
        }
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        // Other keys are skipped; of a repeated key the last value counts.
        if (key == "dump_id") {
            parsed.dump_id = QString::fromLatin1(value);
            has_id = IsDumpId(parsed.dump_id);
        } else if (key == "work_id") {
            parsed.work_id = value.toInt(&has_work);
        }
    }
    if (!has_id || !has_work) {
        return false;
    }
    if (marker) {
        *marker = parsed;
    }
    return true;
}

}  // namespace vynoa
