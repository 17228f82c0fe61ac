#pragma once
// The program's end in its one order, whichever road ends it: the
// application's quit sequences, and the editor's exit sequence once
// rendering has released the work. Each road fills the steps with its own
// doors (tests replace them) and runs them here:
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
    // How long the audio imports in progress may take to stop.
    static constexpr int kImportStopWaitMs = 2000;

    struct Steps {
        // Cancels the imports and waits for them at most `wait_ms`; false
        // when one still runs (AudioImporter::CancelAndWait).
        std::function<bool(int wait_ms)> stop_audio_imports;
        // Waits at most `wait_ms` for the token thread's calls, then closes
        // the settings to them; false when one had not ended
        // (AccountTokenStore::FinishForExit).
        std::function<bool(int wait_ms)> finish_token_calls;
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
