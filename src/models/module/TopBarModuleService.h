#pragma once
// Hub between the editor window's docks and the top toolbar: the window emits
// when the singer-list or chat dock is shown or hidden by any means, and the
// toolbar keeps its dock switches in step; the toolbar emits when a position
// typed into its seek fields moved the play head, and the timeline views
// bring it into view. Holds no state.

#include <QObject>

#include "models/module/ProcessSingleton.h"

class TopBarModuleService : public QObject {
    Q_OBJECT
public:
    static TopBarModuleService* GetInstance() { return vynoa::ProcessSingleton<TopBarModuleService>::Get(); }

signals:
    void SingerDockShowOrHide(bool show);
    void ChatDockShowOrHide(bool show);
    void SnPlayPositionTyped();

private:
    friend class vynoa::ProcessSingleton<TopBarModuleService>;
    TopBarModuleService() = default;
};
