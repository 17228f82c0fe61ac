#pragma once
// The settings store: "setting.ini" (read and written) and
// "project_setting.ini" (read only) in the Config folder, Qt INI format, a
// key k of group g being entry k of section [g]. Getters never write a
// default back. "setting.ini" is readable by its owner only (mode 0600).
//
// The start reads both files through the careful reader first: only a
// regular file of at most 4 MiB that reads whole is given to QSettings. A
// file that cannot be read now (no permission, a read error, a FIFO, which
// would block the start for ever, a device, a folder, a link to nothing, a
// huge file) is left as it is, for the next start to read again: the run
// goes without it, says so in the log, and writes nothing over it (the
// store keeps the values stored in such a run in memory only: a file that
// could not be read may hold the account). A "setting.ini" that reads but
// does not parse is moved aside as "setting.ini.corrupt-<time>" (kept,
// logged) and the store starts with fresh settings; "project_setting.ini",
// which the program never writes, is left as it is and not used.
//
// Values live in memory: the getters answer from what the file held when it
// was last read or written, with the values stored since on top, and never
// touch the disk. Store takes a value at once (every getter of every thread
// gives it from then on) and leaves its write to the store's writer: one
// job at a time on a thread of its own, in the order the values came, each
// job writing every value stored since the last one in one file write (a
// burst of values costs one write).
//
// A write puts the whole settings, with its values, into a file of its own
// beside "setting.ini" ("setting.ini.write-<pid>-<n>") through a new
// QSettings, checks it whole, and puts it in place through
// media::FileSync::replace (synced, renamed, the folder synced), all under the
// settings' lock file ("setting.ini.lock", shared with every program on the
// folder; waited for at most kLockWaitMs, on the writer's thread). Before
// that it reads the file again, so a key another program wrote meanwhile is
// kept, and a write whose values the file holds already writes nothing. A
// write that fails (a full disk, the lock held too long) leaves the file as
// it was, takes its values back out of memory (the getters give the earlier
// ones again, unless a newer value came meanwhile), logs the failure and
// tells the hub (SnSettingNotSaved, with a reason for the user; queued to
// the hub's thread through a connection, which the hub's end removes): that
// write failed alone, the next one writes afresh. A write that finds the
// file unreadable (see above) fails so too, and leaves it as it is.
//
// The end waits for what is still to be written: the store's destructor and
// WaitForAllWrites (the program's end), each for a bounded time.
//
// Thread-safe: getters and Store from any thread; the getters and Store only
// ever wait for the store's short in-memory lock, never for the disk.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "models/provider/ModelProviderInterface.h"

namespace vynoa {

class LocalProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    // How long a write waits for another program's write to end.
    static constexpr int kLockWaitMs = 5000;
    // How long the store's end (its destructor, the program's end) waits for
    // the writes still to come: a write held by another program's lock fails
    // after kLockWaitMs in any case.
    static constexpr int kExitWaitMs = 3000;

    // Opens the two files in `config_dir` (default: the data folder's Config)
    // and reads them.
    explicit LocalProvider(const QString& config_dir = QString());
    // Waits at most kExitWaitMs for the values stored so far to be written.
    ~LocalProvider() override;

    // A failed write is told to the hub (SnSettingNotSaved).
    void InitSn(ModelProvider* hub) override;

    bool GetBoolValue(const char* group, const char* key, bool default_value);
    QByteArray GetByteArrayValue(const char* group, const char* key, const QByteArray& default_value);
    double GetDoubleValue(const char* group, const char* key, double default_value);
    int GetIntValue(const char* group, const char* key, int default_value);
    QString GetStringValue(const char* group, const char* key, const QString& default_value);
    // Empty when the key was never written (not a list of one empty string).
    QStringList GetStringListValue(const char* group, const char* key);
    // Raw value from project_setting.ini.
    QVariant GetProjectValue(const char* group, const char* key, const QVariant& default_value);

    // Takes the value and returns at once; its write follows on the
    // writer's thread (see the class comment).
    void Store(const char* group, const char* key, const QVariant& value);
    // Store, then waits for the write that carries the value: true once it
    // is in the file on the disk (or the file held it already); false when
    // that write failed (the file and the getters as they were, `reason`
    // the text for the user, empty when no cause is known); false at once
    // in a run that does not write the file (the value kept in memory
    // only). Not for the UI thread (a write may wait kLockWaitMs for
    // another program).
    bool SetValue(const char* group, const char* key, const QVariant& value, QString* reason = nullptr);
    // Waits at most `msec` for every value stored so far to be written (or
    // its write to fail); true when none is left.
    bool WaitForWrites(int msec);
    // The same for every settings store of the process (the program's end).
    static bool WaitForAllWrites(int msec);

    QString GetSettingsFilePath() const;

    // Removes what a write cut short by a kill left beside "setting.ini":
    // the files a write names for itself ("setting.ini.write-<pid>-<n>" and
    // the names QSettings and the check add to it), copies of the settings
    // with the account's phone number and, without a secret service, its
    // encrypted tokens. Only those of a process that is gone: another
    // program's write in progress keeps its files, and a file of any other
    // name (a user's "setting.ini.backup") stays. Called at start.
    void RemoveLeftovers();

private:
    struct State;
    struct Waiter;
    QVariant Read(const char* group, const char* key, const QVariant& default_value, bool* present = nullptr);
    QVariant ReadProject(const char* group, const char* key, const QVariant& default_value);
    void Enqueue(const QString& full_name, const QVariant& value, const std::shared_ptr<Waiter>& waiter);
    // Enqueue in a run that does not write "setting.ini": the value in
    // memory only, logged once.
    void KeepForThisRun(const QString& full_name, const QVariant& value, const std::shared_ptr<Waiter>& waiter);
    // The writer's job: writes what is pending, batch after batch, until
    // nothing is.
    static void RunWrites(const std::shared_ptr<State>& state);

    // Shared with the writer's jobs, which may outlive the store.
    std::shared_ptr<State> state_;
};

}  // namespace vynoa
