// Process-wide singletons and the module registry.
#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

#include "models/ModelsTestSupport.h"
#include "models/module/HomeModuleService.h"
#include "models/module/ModuleRegistry.h"
#include "models/module/ProcessSingleton.h"
#include "models/module/ToolsModuleService.h"

using namespace vynoa;

namespace {

// Checks that process-wide objects are made once and that modules enter and leave the registry as
// they should. Eight threads race for one ProcessSingleton, and this counter tells how often its
// constructor ran. The module tests register a factory for FakeManager but none for
// UnregisteredManager, which covers both outcomes of GetModule. The registry's maps outlast a
// single test, so the tests that create a FakeManager leave the instance map empty behind them.
std::atomic<int> g_constructions{0};

class SlowService : public QObject {
    Q_OBJECT
public:
    SlowService() {
        ++g_constructions;
        QThread::msleep(50);  // widen the window in which a second caller could slip in
    }
};

class FakeManager : public ModuleManagerInterface {
    Q_OBJECT
public:
    using ModuleManagerInterface::ModuleManagerInterface;
    void BindView(QWidget*) override {}
};

class UnregisteredManager : public ModuleManagerInterface {
    Q_OBJECT
public:
    void BindView(QWidget*) override {}
};

// Hands the parent on to the new manager, so a module made with a parent is deleted along with it.
ModuleManagerInterface* CreateFakeManager(QObject* parent) {
    return new FakeManager(parent);
}

}  // namespace

class TestModuleRegistry : public QObject {
    Q_OBJECT
private slots:
    void concurrentFirstUseMakesOneInstance() {
        constexpr int kThreads = 8;
        std::vector<SlowService*> seen(kThreads, nullptr);
        std::atomic<int> waiting{kThreads};
        // The counter works as a starting gate: a thread lowers it and spins until it reaches 0,
        // so the last of the eight to arrive lets all of them go at once.
        QVERIFY(test::RunConcurrently(kThreads, [&](int i) {
            --waiting;
            while (waiting > 0) {
                QThread::yieldCurrentThread();  // all start together
            }
            // A thread writes just its own element of a vector sized beforehand, so the writes
            // need no lock.
            seen[static_cast<size_t>(i)] = ProcessSingleton<SlowService>::Get();
        }));
        QCOMPARE(g_constructions.load(), 1);
        for (SlowService* instance : seen) {
            QVERIFY(instance != nullptr);
            QCOMPARE(instance, seen[0]);
        }
        QCOMPARE(ProcessSingleton<SlowService>::Get(), seen[0]);
    }

    void moduleIsCreatedOnceByFactory() {
        // Has to run before the first RegisterFactory for this type in the process. Without a
        // factory the answer is null.
        QVERIFY(ModuleRegistry::GetModule<FakeManager>() == nullptr);
        ModuleRegistry::RegisterFactory<FakeManager>(&CreateFakeManager);
        QVERIFY(ModuleRegistry::GetFactoryMap().contains(QString::fromLatin1(FakeManager::staticMetaObject.className())));

        QObject first_parent;
        QObject second_parent;
        FakeManager* module = ModuleRegistry::GetModule<FakeManager>(&first_parent);
        QVERIFY(module != nullptr);
        QCOMPARE(ModuleRegistry::GetModule<FakeManager>(&second_parent), module);
        QCOMPARE(module->parent(), &first_parent);  // only the first parent counts
        QCOMPARE(ModuleRegistry::GetInstanceMap().size(), 1);
        ModuleRegistry::GetInstanceMap().clear();  // `module` dies with first_parent
    }

    // A module deleted with its parent leaves the registry (the next request
    // makes a new one); ReleaseModules deletes the rest and forgets them.
    void modulesLeaveWhenDeletedOrReleased() {
        // Registered again so that this test also works when it is run alone.
        ModuleRegistry::RegisterFactory<FakeManager>(&CreateFakeManager);
        QPointer<FakeManager> first;
        {
            // The inner scope deletes the parent, and with it the module, before the registry is
            // looked at again.
            QObject parent;
            first = ModuleRegistry::GetModule<FakeManager>(&parent);
            QVERIFY(first);
        }
        QVERIFY(first.isNull());
        QVERIFY(ModuleRegistry::GetInstanceMap().isEmpty());
        // Made without a parent, so nothing but ReleaseModules deletes this one.
        QPointer<FakeManager> second = ModuleRegistry::GetModule<FakeManager>();
        QVERIFY(second);
        QCOMPARE(ModuleRegistry::GetModule<FakeManager>(), second.data());
        ModuleRegistry::ReleaseModules();
        QVERIFY(second.isNull());
        QVERIFY(ModuleRegistry::GetInstanceMap().isEmpty());
        ModuleRegistry::ReleaseModules();  // nothing left: nothing happens
    }

    void moduleWithoutFactoryIsNull() {
        // Copies of both maps, not references, so the comparison notices if a failed request
        // leaves a null entry behind.
        const auto factories = ModuleRegistry::GetFactoryMap();
        const auto instances = ModuleRegistry::GetInstanceMap();
        QVERIFY(ModuleRegistry::GetModule<UnregisteredManager>() == nullptr);
        QCOMPARE(ModuleRegistry::GetFactoryMap(), factories);
        QCOMPARE(ModuleRegistry::GetInstanceMap(), instances);
    }

    void registerModulesCreatesHubs() {
        RegisterModules();
        QCOMPARE(QString::fromLatin1(HomeModuleService::GetInstance()->metaObject()->className()),
                 QStringLiteral("vynoa::HomeModuleService"));
        // The class name includes the namespace, so this also pins that ToolsModuleService, unlike
        // HomeModuleService, is declared outside vynoa.
        QCOMPARE(QString::fromLatin1(ToolsModuleService::GetInstance()->metaObject()->className()),
                 QStringLiteral("ToolsModuleService"));
        // A QObject belongs to the thread it was created on, so the hub must have been made on
        // this one.
        QCOMPARE(HomeModuleService::GetInstance()->thread(), QThread::currentThread());
    }
};

QTEST_MAIN(TestModuleRegistry)
#include "test_module_registry.moc"
