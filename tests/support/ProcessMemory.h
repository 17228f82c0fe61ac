#pragma once
// This process's resident memory, for tests that show an input costs little:
//
//     QVERIFY(test::ResetPeakResidentSize());
//     const qint64 resident = test::ProcessStatusBytes("VmRSS");
//     ... the work ...
//     const qint64 growth = test::ProcessStatusBytes("VmHWM") - resident;

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vynoa::test {

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 when unread.
inline qint64 ProcessStatusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// Starts the peak resident size (VmHWM) again from the present one.
inline bool ResetPeakResidentSize() {
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}

}  // namespace vynoa::test
