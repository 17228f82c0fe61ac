#pragma once
// Signal hub of the tool windows. Holds no state; the message handler emits
// SnSendRenderingLog from whichever thread logged, so listeners connect with
// the automatic connection type.

#include <QObject>
#include <QString>

#include "models/module/ProcessSingleton.h"

class ToolsModuleService : public QObject {
    Q_OBJECT
public:
    static ToolsModuleService* GetInstance() { return vynoa::ProcessSingleton<ToolsModuleService>::Get(); }

signals:
    void SnSendRenderingLog(QString log);

private:
    friend class vynoa::ProcessSingleton<ToolsModuleService>;
    ToolsModuleService() = default;
};
