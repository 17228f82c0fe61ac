#pragma once
// The application's start and end, as the views see them. The application
// object installs itself at construction; windows and dialogs reach it here
// instead of casting QCoreApplication::instance, and tests install a
// recording stand-in.
//
//     AppLifecycle::Get()->ExitApplication();   // the user closed the home window
//
// UI thread only, both the calls and Install. Get never returns null: with
// nothing installed it answers with an inert lifecycle (no events, no quit,
// an invalid start time), so a view tested on its own can still call it.

#include <QDateTime>
#include <QString>

namespace vynoa {

class AppLifecycle {
public:
    virtual ~AppLifecycle() = default;

    // Queues the launch usage event ("launch_vynoa3") with the caller's
    // outcome; the home page calls it once the audio engine has started.
    virtual void SendLaunchEvent(bool is_successful, const QString& which_failed_reason) = 0;
    // The common quit sequence, the program's one end (QuitSequence): audio
    // imports stopped, account token calls ended (both bounded), report
    // queue and toast closed, providers and audio engine released, event
    // loop told to end.
    virtual void QuitApplication() = 0;
    // The launch event with the failure, then the quit sequence (start-up
    // could not bring the audio engine up).
    virtual void QuitOnStartFailure(bool is_successful, const QString& which_failed_reason) = 0;
    // The exit usage event with the seconds in use, then the quit sequence
    // (the user ends the program: the home window closed, or the editor's
    // exit sequence once rendering has released the work).
    virtual void ExitApplication() = 0;
    // The end of start-up, from which the time in use is counted; invalid
    // until start-up has shown the home page.
    virtual QDateTime GetStartTime() const = 0;
    // The program has begun to end (the quit sequences and the editor's exit
    // sequence say so first): from here on its end has a deadline
    // (ExitDeadline). Nothing by default.
    virtual void ExitStarted() {}
    // The user ends the program at once from a window whose work does not
    // answer (a save held by a disk that hangs: "立即退出"): nothing can be
    // asked or waited for, so the end takes the quit signal's road, the open
    // work's backup written (a bounded wait) and the program's end; the next
    // start offers the unsaved edits. Nothing by default.
    virtual void QuitKeepingEdits() {}

    // Makes `lifecycle` the one Get returns (not owned); null puts the inert
    // one back.
    static void Install(AppLifecycle* lifecycle);
    static AppLifecycle* Get();
    // Whether an application object (or a test's stand-in) is installed,
    // rather than the inert lifecycle.
    static bool IsInstalled();
};

}  // namespace vynoa
