/*
 * Keeps two tables keyed by class name, one of factories and one of live modules. A request is
 * answered from the live table first; otherwise the factory runs and its module is recorded until
 * it is destroyed or ReleaseModules empties the table.
 */
#include "models/module/ModuleRegistry.h"

#include <utility>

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
    // The name alone is not enough: the caller's check must accept the stored object too,
    // otherwise the factory is asked for a new one.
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
        // A module deleted with its parent leaves the registry, so it is
        // neither handed out nor deleted again.
        QObject::connect(module, &QObject::destroyed, [name, module] {
            auto& instances = GetInstanceMap();
            // The name may have been given to a newer module since, whose entry must stay; the
            // dying object's pointer is only compared, not used.
            if (instances.value(name) == module) {
                instances.remove(name);
            }
        });
    }
    return module;
}

void ModuleRegistry::ReleaseModules() {
    // The table is emptied before the deletion, so the destroyed handlers find no entry and the
    // hash being walked does not change.
    const QHash<QString, ModuleManagerInterface*> modules = std::exchange(GetInstanceMap(), {});
    qDeleteAll(modules);
}

void RegisterModules() {
    // The home module registers its manager's factory with
    // ModuleRegistry::RegisterFactory<HomeManager> from the view layer.
    HomeModuleService::GetInstance();
    // Called for its side effect: the first call builds the hub on the calling thread.
    CreateModuleService::GetInstance();
    SingerModuleService::Create();
    ToolsModuleService::GetInstance();
}

}  // namespace vynoa
