#pragma once
// The program's end has a deadline. Once a quit road has begun (the editor's
// exit sequence, a quit sequence, the end of the event loop), the application
// arms it, and every step of the end that may wait says what it waits for.
// Each such wait is bounded on its own and logs what did not answer; the
// deadline is the last resort for a wait nobody bounded (a hung disk, a
// library that blocks in a destructor): when the process still runs
// budget_ms after arming, one line names the step it was waiting for and
// the process ends at once with the exit code it was ending with.
//
//     ExitDeadline::Arm(0);                           // the application, once
//     ExitDeadline::Step("the rendering provider's release");
//
// Once armed, each step goes to the program's log file with the time since
// the end began ("end, +120 ms: waits for ..."): the log tells what an end
// waited for, and how long.
//
// Any thread. Before Arm, Step only records (tests of one window never arm:
// only the application object does).

#include <QString>

#include <functional>

namespace vynoa {

class ExitDeadline {
public:
    // From arming to the forced end: longer than the bounded waits of the
    // end added up (rendering's release, its tasks, the report queue).
    static constexpr int kBudgetMs = 15000;

    // The seam (ScopedSeam<ExitDeadline::Functions>): the budget and how the
    // process ends; `end` gets the exit code and the line that was logged.
    struct Functions {
        int budget_ms = kBudgetMs;
        std::function<void(int code, const QString& line)> end = &EndProcess;
    };

    // Starts the deadline; a second call changes nothing (the first code
    // stays).
    static void Arm(int exit_code);
    static bool IsArmed();
    // The code the armed end ends with; 0 before Arm.
    static int ExitCode();
    // What the end is waiting for from now on.
    static void Step(const QString& what);
    static QString CurrentStep();
    // A bounded wait of the end did not end and waiting longer would not
    // help: logs `line` and ends the process now, as the deadline would.
    static void EndNow(int exit_code, const QString& line);

    // The line logged when the deadline passes.
    static QString OverdueLine(int budget_ms, const QString& step);

private:
    // Writes `line` to standard error (the application's own log lines are
    // switched off in the program), flushes the engine's log file, then ends
    // the process without running destructors.
    static void EndProcess(int code, const QString& line);
};

}  // namespace vynoa
