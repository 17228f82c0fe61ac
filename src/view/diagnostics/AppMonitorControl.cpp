#include "view/diagnostics/AppMonitorControl.h"

#include "view/diagnostics/AppLogMonitorWidget.h"

namespace vynoa {

AppMonitorControl* AppMonitorControl::GetInstance() {
    // Never deleted: a static destructor would delete widgets after
    // QApplication is gone (the toast is kept the same way).
    static AppMonitorControl* instance = new AppMonitorControl();
    return instance;
}

AppMonitorControl::AppMonitorControl() {
    qRegisterMetaType<MONITOR_TYPE>("vynoa::AppMonitorControl::MONITOR_TYPE");
    monitors_.insert(APP_LOG, new AppLogMonitorWidget());
    // Automatic connection: a line sent from another thread is appended on
    // this object's (the UI) thread.
    connect(this, &AppMonitorControl::notifyWidgetMsg, this, &AppMonitorControl::receiveWidgetMsg);
}

AppMonitorControl::~AppMonitorControl() {
    qDeleteAll(monitors_);
}

void AppMonitorControl::receiveWidgetMsg(MONITOR_TYPE type, QString msg) {
    // operator[] leaves an empty entry for an unknown type, as the lookup
    // always has; it holds null and shows nothing.
    AppLogMonitorWidget* monitor = monitors_[type];
    if (monitor) {
        monitor->AppendLog(msg);
    }
}

}  // namespace vynoa
