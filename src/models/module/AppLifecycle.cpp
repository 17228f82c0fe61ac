#include "models/module/AppLifecycle.h"

namespace vynoa {
namespace {

// What a window gets when no application object is there (tests of a single
// view): every call does nothing.
class InertLifecycle : public AppLifecycle {
public:
    void SendLaunchEvent(bool, const QString&) override {}
    void QuitApplication() override {}
    void QuitOnStartFailure(bool, const QString&) override {}
    void ExitApplication() override {}
    QDateTime GetStartTime() const override { return QDateTime(); }
};

InertLifecycle& Inert() {
    static InertLifecycle inert;
    return inert;
}

AppLifecycle*& Installed() {
    static AppLifecycle* installed = nullptr;
    return installed;
}

}  // namespace

void AppLifecycle::Install(AppLifecycle* lifecycle) {
    Installed() = lifecycle;
}

AppLifecycle* AppLifecycle::Get() {
    AppLifecycle* installed = Installed();
    return installed ? installed : &Inert();
}

bool AppLifecycle::IsInstalled() {
    return Installed() != nullptr;
}

}  // namespace vynoa
