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
//
// It can also hold one stage of a replace: the thread that reaches it says
// so and stops there for good, so that a test of a child process can kill
// it at exactly that moment (HoldAt).

#include <QString>

#include <functional>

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
    // How often `path` took a name (a rename or link to it): the replaces
    // of that file.
    int TimesNamed(const QString& path) const;
    // fsync and fdatasync calls made on the log's own thread.
    int SyncsOnOwnThread() const;
    // The folder `folder` itself was synced, on a thread other than the
    // log's (a pool thread, not a test's UI thread).
    bool FolderSyncedOffOwnThread(const QString& folder) const;
    // Every call recorded, one a line, for a failed check.
    QString Describe() const;

    // The stages of a durable replace of one file.
    enum class Stage {
        kBeforeNamed,   // the new content synced, just before it takes the file's name
        kNamed,         // just after it took the name
        kFolderSynced,  // just after the file's folder was synced, once named
    };
    // The first thread that reaches `stage` of a replace of `path` calls
    // `reached` there, then stops for good (the process is meant to be
    // killed). Once only; the log must live until then.
    void HoldAt(const QString& path, Stage stage, std::function<void()> reached);
    // The same at the sync of `folder` once `after` took its name (a later
    // step of the same job, such as removing a file from that folder).
    void HoldAtFolderSync(const QString& folder, const QString& after, std::function<void()> reached);
};

}  // namespace vynoa::test
