/*
 * Connects the registered home manager to the engine's start function and a new home window, then
 * asks for the home page by signal.
 */
#include "app/HomePageLauncher.h"

#include <QDebug>

#include "app/AppServices.h"
#include "models/log/AppLogLine.h"
#include "models/module/HomeModuleService.h"
#include "models/module/ModuleRegistry.h"
#include "view/home/HomeManager.h"
#include "view/home/HomeWidget.h"

namespace vynoa {

void LaunchHomePage() {
    HomeManager* manager = ModuleRegistry::GetModule<HomeManager>();
    if (!manager) {
        qCritical().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("the home module is not registered"));
        return;
    }
    // One door to the engine for start-up and its tests.
    manager->seams.start_engine = &AppServices::StartAudioEngine;
    // The start function and the view are set before the signal, so they are in place when it is
    // emitted.
    manager->BindView(new HomeWidget());
    emit HomeModuleService::GetInstance()->SnShowHomePageByHomeService();
}

}  // namespace vynoa
