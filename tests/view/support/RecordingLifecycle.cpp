/*
 * Writes each lifecycle call down as text instead of acting on it: the overrides format their name
 * and arguments and pass them through Record. The object is the installed lifecycle from its
 * constructor to its destructor.
 */
#include "view/support/RecordingLifecycle.h"

namespace vynoa::test {

namespace {

QString Bool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

RecordingLifecycle::RecordingLifecycle() : start_time_(QDateTime::currentDateTime()) {
    AppLifecycle::Install(this);
}

RecordingLifecycle::~RecordingLifecycle() {
    AppLifecycle::Install(nullptr);
}

void RecordingLifecycle::SendLaunchEvent(bool is_successful, const QString& which_failed_reason) {
    // Both arguments are filled in at once, so a reason that itself holds %1 stays as it is.
    Record(QStringLiteral("SendLaunchEvent(%1, %2)").arg(Bool(is_successful), which_failed_reason));
}

void RecordingLifecycle::QuitApplication() {
    Record(QStringLiteral("QuitApplication"));
}

void RecordingLifecycle::QuitOnStartFailure(bool is_successful, const QString& which_failed_reason) {
    Record(QStringLiteral("QuitOnStartFailure(%1, %2)").arg(Bool(is_successful), which_failed_reason));
}

void RecordingLifecycle::ExitApplication() {
    Record(QStringLiteral("ExitApplication"));
}

void RecordingLifecycle::ExitStarted() {
    Record(QStringLiteral("ExitStarted"));
}

void RecordingLifecycle::QuitKeepingEdits() {
    Record(QStringLiteral("QuitKeepingEdits"));
}

void RecordingLifecycle::Record(const QString& call) {
    // Listed first, so an observer reading Calls() finds this call already there.
    calls_ << call;
    if (observer_) {
        observer_(call);
    }
}

}  // namespace vynoa::test
