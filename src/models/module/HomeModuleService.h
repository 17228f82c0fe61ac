#pragma once
// Signal hub of the home page. Holds no state; anybody may emit. Created on
// the UI thread at start-up; emit from the UI thread (listeners are widgets).

#include <QObject>
#include <QString>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class HomeModuleService : public QObject {
    Q_OBJECT
public:
    static HomeModuleService* GetInstance() { return ProcessSingleton<HomeModuleService>::Get(); }

signals:
    void SnShowHomePageByHomeService();
    void SnOpenProgramWorkPath(QString path);
    void SnUserEventLogoutByHomeService();
    void SnUserEventAtBlackListByHomeService();
    void SnUserEventLoginByHomeService();
    void SnUserOpenMusicAvatarImgUpdateByHomeService();

private:
    friend class ProcessSingleton<HomeModuleService>;
    HomeModuleService() = default;
};

}  // namespace vynoa
