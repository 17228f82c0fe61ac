/*
 * Runs the end of the program in a fixed order: the two bounded waits, then the closes and
 * releases, then the request to end the event loop. A step the caller left empty is skipped.
 */
#include "models/module/QuitSequence.h"

#include <QCoreApplication>
#include <QDebug>
#include <QString>

#include "models/log/AppLogLine.h"
#include "models/module/ExitDeadline.h"

namespace vynoa {
namespace {

// Runs a bounded wait; one that did not end is named in the log
// (`left`, with the wait's length for %1).
void WaitBounded(const QuitSequence::BoundedWait& wait, const QString& step, const QString& left) {
    if (!wait.wait) {
        return;
    }
    // Named before the wait begins, so that a deadline passing meanwhile reports this step and not
    // the previous one.
    ExitDeadline::Step(step);
    // False only adds a warning and the sequence goes on; with wait_ms at 3000 the text reads
    // "within 3000 ms; exiting anyway".
    if (!wait.wait(wait.wait_ms)) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP",
                                             left.arg(wait.wait_ms) + QStringLiteral("; exiting anyway"));
    }
}

void RunStep(const std::function<void()>& step, const QString& what) {
    if (step) {
        ExitDeadline::Step(what);
        step();
    }
}

}  // namespace

void QuitSequence::Run(const Steps& steps) {
    WaitBounded(steps.stop_audio_imports, QStringLiteral("the audio imports in progress"),
                QStringLiteral("audio imports did not stop within %1 ms"));
    WaitBounded(steps.finish_token_calls, QStringLiteral("the account tokens' calls (a login being stored)"),
                QStringLiteral("the account tokens' calls did not end within %1 ms; what they write to the settings "
                               "is dropped"));
    RunStep(steps.close_report_queue, QStringLiteral("the report queue's close"));
    RunStep(steps.close_toast, QStringLiteral("the toast's close"));
    RunStep(steps.release_providers, QStringLiteral("the providers' release"));
    RunStep(steps.release_audio_engine, QStringLiteral("the audio engine's release"));
    // exit only asks the loop to end and returns at once, so this name stays current while control
    // goes back to the loop.
    ExitDeadline::Step(QStringLiteral("the event loop's end"));
    QCoreApplication::exit(0);
}

}  // namespace vynoa
