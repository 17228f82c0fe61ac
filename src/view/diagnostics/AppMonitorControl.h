#pragma once
// Holds the diagnostic log windows by type and shows lines in them. Lines
// may be sent from any thread with notifyWidgetMsg; they are appended on
// the UI thread. The control creates the application log window (type 0)
// hidden and never shows it itself; it owns its windows.
//
//     emit AppMonitorControl::GetInstance()->notifyWidgetMsg(AppMonitorControl::APP_LOG, line);

#include <QMap>
#include <QObject>
#include <QString>

namespace vynoa {

class AppLogMonitorWidget;

class AppMonitorControl : public QObject {
    Q_OBJECT
public:
    enum MONITOR_TYPE : int {
        APP_LOG = 0,  // the application log window, the only one created
    };
    Q_ENUM(MONITOR_TYPE)

    // Created by start-up on the UI thread, with no parent; kept until the
    // process ends (never deleted: its windows must not outlive the
    // application object's teardown).
    static AppMonitorControl* GetInstance();

    // The program uses GetInstance; tests may build controls of their own.
    AppMonitorControl();
    ~AppMonitorControl() override;

    // The windows by type. A type asked for without a window holds null.
    const QMap<MONITOR_TYPE, AppLogMonitorWidget*>& GetMonitors() const { return monitors_; }

signals:
    void notifyWidgetMsg(vynoa::AppMonitorControl::MONITOR_TYPE type, QString msg);

public slots:
    // Appends msg to the window of that type; a type without a window shows
    // nothing.
    void receiveWidgetMsg(vynoa::AppMonitorControl::MONITOR_TYPE type, QString msg);

private:
    QMap<MONITOR_TYPE, AppLogMonitorWidget*> monitors_;
};

}  // namespace vynoa

Q_DECLARE_METATYPE(vynoa::AppMonitorControl::MONITOR_TYPE)
