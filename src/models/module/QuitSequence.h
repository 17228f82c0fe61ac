#pragma once
// The program's end in its one order, whichever road ends it (the
// application's quit sequences; the editor's exit sequence ends through
// them once rendering has released the work). The application fills the
// steps with its doors (tests replace them) and runs them here:
//
//   1 the audio imports in progress stop (a bounded wait)
//   2 the token thread's calls end (a bounded wait): a login being stored as
//     the user quits reaches the settings store before it goes
//   3 the report queue is told to close
//   4 the toast closes
//   5 the providers are released (the settings store goes with them)
//   6 the audio engine is released
//   7 the event loop is left with 0
//
// Each step names itself to ExitDeadline before it runs; a bounded wait that
// does not end logs what it left and the end goes on. An empty step is
// skipped. UI thread.

#include <functional>

namespace vynoa {

class QuitSequence {
public:
    // A wait of the end and how long it may take: `wait` is called with
    // `wait_ms` and answers false when what it waited for still runs.
    struct BoundedWait {
        std::function<bool(int wait_ms)> wait;
        int wait_ms = 0;
    };

    struct Steps {
        // Cancels the imports and waits for them (AudioImporter::CancelAndWait).
        BoundedWait stop_audio_imports;
        // Waits for the token thread's calls, then closes the settings to them
        // (AccountTokenStore::FinishForExit).
        BoundedWait finish_token_calls;
        // Posts the report queue's close task.
        std::function<void()> close_report_queue;
        std::function<void()> close_toast;
        // ModelProvider::SnRelease.
        std::function<void()> release_providers;
        std::function<void()> release_audio_engine;
    };

    // Runs the steps in their order, then leaves the event loop with 0.
    static void Run(const Steps& steps);
};

}  // namespace vynoa
