#pragma once
// The application object and the program's start-up. One instance runs at a
// time for each session (a lock file in the user's runtime folder) and for
// each data folder (a lock file in it, whatever session starts it); the
// constructor loads Qt's own texts in Chinese; InitVynoa brings every
// subsystem up in a fixed order and hands over to the home page, and the
// program ends only through the quit sequences (closing the last window
// does not end it).
//
// Start-up, on the UI thread:
//   InitBase     default logging category off, toast, singer catalogue,
//                message handler, log monitor, providers (five on threads of
//                their own), the last run's crash noted, installation id,
//                the works centre's first job
//   InitModules  file association (once), report queue opened, lyric
//                tables, stored account, stored export setting, module hubs,
//                the home page (which starts the audio engine), start time
//   then the project path of the command line, if any.
//
// A second launch for the same user runs no second program: refused the
// lock, it hands its project path (or, without one, only the wish to see the
// program) to the running one over the instance socket (InstanceChannel)
// and ends with 0; when the running program is ending, it waits for it to
// go and starts the program itself; when the path cannot be handed over, it
// says so and ends with 1. The running program brings its window forward
// and passes the path on like one of its own command line: the editor's
// guard around the open work, or the home window's login gate.
//
// A launch that holds the session's lock but finds the data folder's held
// (a program of another session of the user, one with another runtime
// folder, uses the same data: the marker of unsaved work, the backups, the
// works database, the settings) starts nothing: no path can be handed to a
// program whose windows are on another display, and two programs on one data
// folder write over each other's backups and markers. It says so (the log,
// and the box "错误信息" that asks the user to quit the other program first)
// and ends with 0, as a launch refused the lock does. A data folder whose
// lock cannot be taken at all (a network file system without locking, or a
// lock file that is not a file) does not keep the program from starting: the
// log says that a second session's program would not be noticed. No lock is
// ever waited for; only a launch that took the session's lock from a program
// that has just ended waits up to 2 s for that program's data folder lock.
//
// The quit operations (AppLifecycle) may be called from any window on the
// UI thread; they run the program's one end (QuitSequence), whose only waits
// (the audio imports, the account token thread) are bounded; once it has
// run, a later call changes nothing (a dialog whose loop the end stopped may
// ask again). Once a quit
// road has begun (ExitStarted), the process ends within ExitDeadline's
// budget whatever still hangs.

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "models/module/AppLifecycle.h"

class QEvent;
class QWidget;

namespace vynoa {

class InstanceChannel;

class VynoaApplication : public QApplication, public AppLifecycle {
    Q_OBJECT
public:
    // The lock file's name.
    static const QString kLockFileName;  // "vynoa.lock"
    // The instance lock: kLockFileName in the user's runtime folder
    // (XDG_RUNTIME_DIR), or in the data folder when there is none.
    static QString LockFilePath();
    // The data folder locks: kLockFileName in the data folder, and in the
    // local data folder that holds the automatic backups when that is
    // another (portable mode).
    static QStringList DataLockFilePaths();

    // Sets the application's identity and installs it as the AppLifecycle.
    VynoaApplication(int& argc, char** argv);
    ~VynoaApplication() override;

    // Takes the single-instance lock and the data folder locks without
    // waiting, listens for later launches and runs the whole start-up. False
    // only when another instance holds the lock (its project path, if any,
    // has then been handed to it), the lock file cannot be opened at all, or
    // another session's program holds the data folder (said in a box): then
    // nothing else has been started or shown.
    bool InitVynoa(int argc, char** argv);

    // A quit sequence has run (during start-up: the audio engine could not
    // start); main then ends without running the event loop.
    bool IsQuitRequested() const { return quit_requested_; }
    // What main returns when InitVynoa was false: 0 once the path was handed
    // to the running program (or another session's program holds the data
    // folder), 1 when it could not be.
    int RefusedExitCode() const { return refused_exit_code_; }

    void SendLaunchEvent(bool is_successful, const QString& which_failed_reason) override;
    void QuitApplication() override;
    void QuitOnStartFailure(bool is_successful, const QString& which_failed_reason) override;
    void ExitApplication() override;
    QDateTime GetStartTime() const override { return start_time_; }
    // Once: arms the exit deadline, stops listening for later launches and
    // holds the report queue's sending (what is posted from now on, the
    // exit event among it, waits on disk for the next start).
    void ExitStarted() override;
    // A quit signal (QuitSignals): no prompt can be answered, so the open
    // work's backup is written (a bounded wait), then the program ends as
    // ExitApplication ends it, its deadline's code 128 + the signal. False
    // when an end was under way already (it goes on).
    bool QuitOnSignal(int signal_number);
    // The same road, chosen by the user ("立即退出" of a busy window), with 0.
    void QuitKeepingEdits() override;
    // exit() called by a library while the program runs or starts
    // (ForeignExitGuard: Qt's X11 plugin when the display's connection
    // breaks, as at logout): an end not begun yet begins here and, once the
    // start has ended, writes the open work's backup as a quit signal does
    // and posts the exit event unless a quit sequence has run; the report
    // queue, if it exists, writes what it holds (bounded). During the start
    // nothing is made that does not exist yet. Answers
    // the code the process ends with: the end's when one was under way,
    // 128 + `signal_number` for a quit signal that came, else 1.
    int EndOnForeignExit(int signal_number);

protected:
    // A file handed over by the system (QFileOpenEvent) is shown in a toast
    // and opened like a path of the command line.
    bool event(QEvent* e) override;
    // The modal dialog a handed path waits behind: its hiding lets it go on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The data folder locks (see the head); false when another session's
    // program holds one, once the user has been told. `after_an_end`: the
    // session's lock was taken from a program that has just ended.
    bool TakeDataFolderLocks(bool after_an_end);
    void InitBase();
    void InitModules();
    void RegisterFileAssociation();
    void InitCrashReportAndDict();
    void LoadAccountSetting();
    void LoadExportSetting();
    void ShowHomePage();
    void OpenCommandLineWork(int argc, char** argv);
    // The running program's side of a second launch: listens beside the
    // lock; a path handed over raises the window and is passed on.
    void ListenForLaterLaunches(const QString& lock_path);
    void TakeHandedOver(const QString& path, const QByteArray& native_path);
    // The handed path on to its listeners, once no modal dialog is up.
    void PassOnWaitingPath();
    static void LogHandOver(const QString& what);
    // The visible main window (home or editor) forward, un-minimised and
    // activated, with a modal dialog it shows above it.
    void RaiseWindow();
    // The exit usage event with the seconds since the end of start-up.
    void PostExitEvent();
    // The end that cannot ask (a quit signal, "立即退出"): the deadline armed
    // with `code`, the open work's backup, the program's end. False when an
    // end was under way already.
    bool EndKeepingEdits(int code);

    QDateTime start_time_;
    bool quit_requested_ = false;
    bool exit_started_ = false;
    int refused_exit_code_ = 0;
    InstanceChannel* channel_ = nullptr;
    // A handed path not yet passed on, and the dialog it waits behind.
    QString waiting_path_;
    QPointer<QWidget> waiting_behind_;
};

}  // namespace vynoa
