#pragma once
// Replaceable doors from start-up and the quit sequences to the subsystems
// they bring up and take down. VynoaApplication calls only these static
// functions; the program's defaults call the subsystems directly, and a
// test installs functions of its own (recording stand-ins, an audio engine
// that fails to start) before it runs the start-up.
//
// Threads: install and restore on the UI thread before the application
// object exists or while it runs nothing; every call is made on the UI thread.

#include <QString>
#include <QVariantMap>

#include <functional>

namespace vynoa {

class AppServices {
public:
    // A task for the crash-report queue: open its client (at start-up), close
    // it (at quit), or send a usage event with its values. The numbers are
    // the queue's own kinds and event ids.
    struct ReportEvent {
        enum Kind { KIND_INIT = 0, KIND_CLOSE = 1, KIND_USAGE_EVENT = 5 };
        enum TrackingId { TRACK_NONE = -1, TRACK_LAUNCH = 0, TRACK_EXIT = 7 };

        int kind = KIND_INIT;
        int tracking_id = TRACK_NONE;
        QVariantMap extras;
    };

    // The functions behind the static calls. A member left empty keeps the
    // program's default when installed.
    struct Functions {
        // The toast popup: made early at start-up, closed (not deleted) at quit.
        std::function<void()> create_toast;
        std::function<void()> close_toast;
        // The provider hub's providers and their threads.
        std::function<void()> init_providers;
        // The crash handler: a crash of the last run is noted in the settings
        // once the providers exist; the handler itself is installed by main
        // after the whole start-up, just before the event loop.
        // The unsaved work's marker of the last run is taken with it, and
        // the copies of the settings a killed write left are removed.
        std::function<void()> take_pending_crash;
        std::function<void()> install_crash_handler;
        // Posts a task to the crash-report queue and returns at once.
        std::function<void(const ReportEvent&)> post_report_event;
        // The end has begun: the queue sends nothing more (what is posted
        // from now on waits in its folder for the next start).
        std::function<void()> hold_report_sending;
        // After the event loop, before the process's objects go: the
        // queue's tasks done; false when its thread still runs after
        // `wait_ms`.
        std::function<bool(int wait_ms)> finish_report_queue;
        // The works centre's first job (a new default work on Qt's pool).
        std::function<void()> open_first_work;
        // Phone map, phone set and pronunciation dictionary, in that order (the
        // dictionary on a worker thread: its readers wait until it is whole).
        std::function<void()> load_dictionaries;
        // The home page: starts the audio engine and shows the first window,
        // or reports the failure and quits.
        std::function<void()> show_home_page;
        // The audio engine's start (false: it cannot run) and release.
        std::function<bool()> start_audio_engine;
        std::function<void()> release_audio_engine;
        // The quit's bounded waits (QuitSequence): the audio imports in
        // progress stopped, the account token thread's calls ended; false
        // when something still ran after `wait_ms`.
        std::function<bool(int wait_ms)> stop_audio_imports;
        std::function<bool(int wait_ms)> finish_token_calls;
        // The end a quit signal asks for: the open work's backup written now
        // (UserWorkCenter::BackUpCurrentWorkNow); false when none was.
        std::function<bool(int wait_ms)> back_up_open_work;
    };

    static void CreateToast();
    static void CloseToast();
    static void InitProviders();
    static void TakePendingCrash();
    static void InstallCrashHandler();
    static void PostReportEvent(const ReportEvent& event);
    static void HoldReportSending();
    static bool FinishReportQueue(int wait_ms);
    static void OpenFirstWork();
    static void LoadDictionaries();
    static void ShowHomePage();
    static bool StartAudioEngine();
    static void ReleaseAudioEngine();
    static bool StopAudioImports(int wait_ms);
    static bool FinishTokenCalls(int wait_ms);
    static bool BackUpOpenWork(int wait_ms);

    // The program's functions.
    static Functions Defaults();
    // Replaces the installed functions; empty members get the defaults.
    static void Install(Functions functions);
    // Puts the program's functions back.
    static void Restore();
    // What is installed now.
    static Functions Installed();
};

}  // namespace vynoa
