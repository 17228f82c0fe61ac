#pragma once
// Creates the screen modules by class name, once each, and hands out the same
// instance afterwards. UI thread only; takes no lock.

#include <QHash>
#include <QString>

#include "models/module/ModuleManagerInterface.h"

namespace vynoa {

class ModuleRegistry {
public:
    using ModuleFactory = ModuleManagerInterface* (*)(QObject* parent);

    // Class name (with namespace, e.g. "vynoa::HomeManager") -> factory.
    static QHash<QString, ModuleFactory>& GetFactoryMap();
    // Class name -> the module created for it, kept until ReleaseModules.
    static QHash<QString, ModuleManagerInterface*>& GetInstanceMap();

    // Registers the factory of module class T under T's class name.
    template <class T>
    static void RegisterFactory(ModuleFactory factory) {
        GetFactoryMap().insert(QString::fromLatin1(T::staticMetaObject.className()), factory);
    }

    // The module of class T, created with `parent` on the first request (a
    // later parent is ignored); null when T has no factory.
    template <class T>
    static T* GetModule(QObject* parent = nullptr) {
        return dynamic_cast<T*>(GetModuleByName(QString::fromLatin1(T::staticMetaObject.className()), parent,
                                                [](ModuleManagerInterface* module) {
                                                    return dynamic_cast<T*>(module) != nullptr;
                                                }));
    }

    // Deletes every module created so far and forgets them; the next request
    // creates a module again. The application object calls it as it ends,
    // so no module outlives it.
    static void ReleaseModules();

private:
    static ModuleManagerInterface* GetModuleByName(const QString& name, QObject* parent,
                                                   bool (*is_wanted_type)(ModuleManagerInterface*));
};

// Registers the module factories and creates the module hubs. Called once at
// start-up, on the UI thread.
void RegisterModules();

}  // namespace vynoa
