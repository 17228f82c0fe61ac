#pragma once
// Records the process's fsync, fdatasync, rename and linkat calls while in
// scope: the test program defines those functions itself (each records, then
// calls the C library's), so the calls of the program's code and of Qt's
// reach it (QSaveFile writes a new file without a name and links it in). Link the object library `vynoa_test_sync_calls`. One log at a
// time; calls from every thread are recorded, with whether they came from
// the thread that made the log (a test's UI thread).
//
//     test::SyncCallLog log;
//     QVERIFY(AtomicFileWriter::WriteWhole(path, bytes));
//     QVERIFY2(log.ReplacedDurably(path), qPrintable(log.Describe()));

#include <QString>

namespace vynoa::test {

class SyncCallLog {
public:
    SyncCallLog();
    ~SyncCallLog();
    SyncCallLog(const SyncCallLog&) = delete;
    SyncCallLog& operator=(const SyncCallLog&) = delete;

    // `path` took its name (a rename or link, the last one to it) as a file
    // synced before, and its folder was synced after that.
    bool ReplacedDurably(const QString& path) const;
    // fsync and fdatasync calls made on the log's own thread.
    int SyncsOnOwnThread() const;
    // The folder `folder` itself was synced, on a thread other than the
    // log's (a pool thread, not a test's UI thread).
    bool FolderSyncedOffOwnThread(const QString& folder) const;
    // Every call recorded, one a line, for a failed check.
    QString Describe() const;
};

}  // namespace vynoa::test
