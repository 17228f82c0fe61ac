#pragma once
// Signal hub of the editor window. Holds no state; anybody may emit.

#include <QObject>
#include <QString>

#include "models/module/ProcessSingleton.h"
#include "models/works/UserWorkCenter.h"

namespace vynoa {

class CreateModuleService : public QObject {
    Q_OBJECT
public:
    static CreateModuleService* GetInstance() { return ProcessSingleton<CreateModuleService>::Get(); }

signals:
    // The home window, once it has made the editor window: the editor shows
    // itself and asks the works centre for that work.
    void SnOpenProjectByCreateService(vynoa::UserWorkCenter::WorkOpenType type, int work_id, QString path);
    void SnOpenDropWorks(QString file_path);
    void SnMaxPianoArea();
    void SnShowOrHideSingerDock(bool show);
    void SnShowOrHideChatDock(bool show);

private:
    friend class ProcessSingleton<CreateModuleService>;
    CreateModuleService() = default;
};

}  // namespace vynoa
