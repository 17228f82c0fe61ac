#pragma once
// The note a crash leaves beside its dump, "latest_crash.marker" in the dump
// folder: which dump the crash wrote and which work was open, as
//
//     dump_id=<lower-case UUID>
//     work_id=<integer, -1 for none>
//
// The crash handler writes it (with plain system calls); the next start reads
// it back. The file lies on disk between two runs, so reading takes nothing
// on trust: the dump id must be a UUID, which names a file and nothing more.

#include <QByteArray>
#include <QString>

namespace vynoa {

struct CrashMarker {
    QString dump_id;
    int work_id = -1;

    static QString FileName();  // "latest_crash.marker"
    // False (and `marker` untouched) for anything but the form above.
    static bool Parse(const QByteArray& bytes, CrashMarker* marker);
    static bool IsDumpId(const QString& text);
};

}  // namespace vynoa
