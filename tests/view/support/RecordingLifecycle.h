#pragma once
// A stand-in for the application's start and end (AppLifecycle) that records
// every call and ends nothing, installed for its lifetime:
//
//     test::RecordingLifecycle lifecycle;
//     window->close();
//     QCOMPARE(lifecycle.Calls(), QStringList{"ExitApplication"});
//
// Calls read "SendLaunchEvent(true, )", "QuitOnStartFailure(false, <reason>)",
// "QuitApplication", "ExitApplication", "ExitStarted", "QuitKeepingEdits". An
// observer, when set, runs at each call (to note what was true at that
// moment). Its end installs nothing back: AppLifecycle::Get answers with the
// inert lifecycle again. UI thread.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

#include "models/module/AppLifecycle.h"

namespace vynoa::test {

class RecordingLifecycle : public AppLifecycle {
public:
    RecordingLifecycle();
    ~RecordingLifecycle() override;

    void SendLaunchEvent(bool is_successful, const QString& which_failed_reason) override;
    void QuitApplication() override;
    void QuitOnStartFailure(bool is_successful, const QString& which_failed_reason) override;
    void ExitApplication() override;
    QDateTime GetStartTime() const override { return start_time_; }
    void ExitStarted() override;
    void QuitKeepingEdits() override;

    QStringList Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    void SetObserver(std::function<void(const QString& call)> observer) { observer_ = std::move(observer); }

private:
    void Record(const QString& call);

    QDateTime start_time_;
    QStringList calls_;
    std::function<void(const QString&)> observer_;
};

}  // namespace vynoa::test
