/*
 * Hands the module registry a factory that builds HomeManager under whatever parent the factory
 * receives.
 */
#include "view/ViewModules.h"

#include "models/module/ModuleRegistry.h"
#include "view/home/HomeManager.h"

namespace vynoa {

void RegisterViewModules() {
    ModuleRegistry::RegisterFactory<HomeManager>(
        [](QObject* parent) -> ModuleManagerInterface* { return new HomeManager(parent); });
}

}  // namespace vynoa
