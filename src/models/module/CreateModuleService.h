#pragma once
// Signal hub of the editor window. Holds no state; anybody may emit.

#include <QObject>
#include <QString>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class CreateModuleService : public QObject {
    Q_OBJECT
public:
    static CreateModuleService* GetInstance() { return ProcessSingleton<CreateModuleService>::Get(); }

signals:
    // `type` holds a works-centre open type (0 recent work by id, 1 new
    // default work, 2 template, 3 file by path, 4 restored backup).
    void SnOpenProjectByCreateService(int type, int work_id, QString path);
    void SnOpenDropWorks(QString file_path);
    void SnMaxPianoArea();
    void SnShowOrHideSingerDock(bool show);
    void SnShowOrHideChatDock(bool show);

private:
    friend class ProcessSingleton<CreateModuleService>;
    CreateModuleService() = default;
};

}  // namespace vynoa
