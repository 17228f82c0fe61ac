#include "models/module/ModuleRegistry.h"

#include "models/module/CreateModuleService.h"
#include "models/module/HomeModuleService.h"
#include "models/module/SingerModuleService.h"
#include "models/module/ToolsModuleService.h"

namespace vynoa {

QHash<QString, ModuleRegistry::ModuleFactory>& ModuleRegistry::GetFactoryMap() {
    static QHash<QString, ModuleFactory> factories;
    return factories;
}

QHash<QString, ModuleManagerInterface*>& ModuleRegistry::GetInstanceMap() {
    static QHash<QString, ModuleManagerInterface*> instances;
    return instances;
}

ModuleManagerInterface* ModuleRegistry::GetModuleByName(const QString& name, QObject* parent,
                                                        bool (*is_wanted_type)(ModuleManagerInterface*)) {
    const auto& instances = GetInstanceMap();
    const auto found = instances.constFind(name);
    if (found != instances.cend() && is_wanted_type(found.value())) {
        return found.value();
    }
    const auto& factories = GetFactoryMap();
    const auto factory = factories.constFind(name);
    if (factory == factories.cend() || !factory.value()) {
        return nullptr;
    }
    ModuleManagerInterface* module = factory.value()(parent);
    if (module) {
        GetInstanceMap().insert(name, module);
    }
    return module;
}

void RegisterModules() {
    // The home module registers its manager's factory with
    // ModuleRegistry::RegisterFactory<HomeManager> from the view layer.
    HomeModuleService::GetInstance();
    CreateModuleService::GetInstance();
    SingerModuleService::Create();
    ToolsModuleService::GetInstance();
}

}  // namespace vynoa
