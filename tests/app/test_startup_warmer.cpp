// The start-up warmer: the early steps run at once, the late ones only after
// the application object is reported ready, in order; the early worker runs
// in the idle scheduling class, the late one in the batch class, and the
// caller's own class stays; a stop (a second instance quitting) skips what
// has not begun and leaves no thread behind; the program's own steps leave
// the image plugins loaded for Qt's loader and the engine log's file made.
#include <QtTest>

#include <QApplication>
#include <QIcon>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <mutex>
#include <vector>

#include "app/EngineLog.h"
#include "app/StartupWarmer.h"

using namespace vynoa;

namespace {

// Steps that note their names, from the worker thread.
class StepLog {
public:
    StartupWarmer::Step Step(const char* name) {
        return [this, name] {
            std::lock_guard<std::mutex> lock(mutex_);
            names_.append(QString::fromLatin1(name));
        };
    }
    QStringList Names() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_;
    }

private:
    mutable std::mutex mutex_;
    QStringList names_;
};

int Policy() {
    int policy = -1;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    return policy;
}

bool Loaded(const QString& library) {
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// The image format plugins Qt would look at.
QStringList ImageFormatPlugins() {
    QStringList plugins;
    for (const QString& library_path : QCoreApplication::libraryPaths()) {
        const QDir dir(library_path + QStringLiteral("/imageformats"));
        for (const QString& file : dir.entryList(QDir::Files)) {
            plugins.append(dir.absoluteFilePath(file));
        }
    }
    return plugins;
}

// The early worker runs only when a processor is free: on a busy machine it
// may wait a while before each step.
constexpr int kIdleWaitMs = 60000;

}  // namespace

class TestStartupWarmer : public QObject {
    Q_OBJECT
private slots:
    void lateStepsWaitForTheApplication() {
        StepLog log;
        StartupWarmer warmer({log.Step("fonts"), log.Step("caches")}, {log.Step("mime"), log.Step("plugins")});
        QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 2, kIdleWaitMs);
        // The worker now waits for the application object: nothing late ran.
        QCOMPARE(log.Names(), QStringList({"fonts", "caches"}));

        warmer.ApplicationReady();
        QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 4, kIdleWaitMs);
        warmer.Stop();
        QCOMPARE(log.Names(), QStringList({"fonts", "caches", "mime", "plugins"}));
        // A second stop (the destructor's) is harmless.
        warmer.Stop();
    }

    // Each worker runs its steps under its own class from the first one on;
    // the thread that made the warmer keeps its own.
    void workersRunInTheirSchedulingClasses() {
        const int caller = Policy();
        std::mutex mutex;
        std::vector<int> seen;
        const auto note = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(Policy());
        };
        StartupWarmer warmer({note}, {note});
        QCOMPARE(Policy(), caller);
        QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 1, kIdleWaitMs);
        warmer.ApplicationReady();
        QCOMPARE(Policy(), caller);
        QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 2, kIdleWaitMs);
        warmer.Stop();
        QCOMPARE(seen, std::vector<int>({SCHED_IDLE, SCHED_BATCH}));
    }

    // A second call of ApplicationReady starts nothing more; after a stop the
    // late steps never run.
    void lateStepsRunOnce() {
        StepLog log;
        StartupWarmer warmer({}, {log.Step("late")});
        warmer.ApplicationReady();
        warmer.ApplicationReady();
        QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 1, kIdleWaitMs);
        warmer.Stop();
        QCOMPARE(log.Names(), QStringList({"late"}));
    }

    // A start that ends before the application is ready (a second instance)
    // never runs the late steps, and stopping does not wait for them.
    void stopBeforeTheApplicationSkipsTheLateSteps() {
        StepLog log;
        {
            StartupWarmer warmer({log.Step("fonts")}, {log.Step("mime")});
            QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 1, kIdleWaitMs);
            warmer.Stop();
            QCOMPARE(warmer.StepsRun(), 1);
            warmer.ApplicationReady();  // too late: nothing runs
            QCOMPARE(warmer.StepsRun(), 1);
        }
        QCOMPARE(log.Names(), QStringList({"fonts"}));

        // Stopped at once: whatever ran, the late step did not.
        StepLog quick;
        {
            StartupWarmer warmer({quick.Step("fonts")}, {quick.Step("mime")});
        }
        QVERIFY(!quick.Names().contains(QStringLiteral("mime")));
    }

    // The program's own steps, with the application object existing (as in
    // the program): the SVG library and every image format plugin are loaded
    // by the warmer, and an SVG icon without a suffix still draws afterwards
    // on the UI thread.
    void programStepsLoadTheImagePlugins() {
        const QStringList plugins = ImageFormatPlugins();
        if (plugins.isEmpty()) {
            QSKIP("no image format plugin installed");
        }
        for (const QString& plugin : plugins) {
            QVERIFY2(!Loaded(plugin), qPrintable(plugin));
        }
        StartupWarmer warmer;
        warmer.ApplicationReady();
        QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 5, kIdleWaitMs);
        warmer.Stop();
        for (const QString& plugin : plugins) {
            QVERIFY2(Loaded(plugin), qPrintable(plugin));
        }
        QVERIFY(Loaded(QStringLiteral("libQt6Svg.so.6")));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // No suffix: told apart by its contents, as the home page's icons are.
        const QString path = dir.filePath(QStringLiteral("cross"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                   "<rect width=\"16\" height=\"16\" fill=\"#ff0000\"/></svg>");
        file.close();
        const QImage image = QIcon(path).pixmap(QSize(16, 16)).toImage();
        QVERIFY(!image.isNull());
        QCOMPARE(QColor(image.pixel(8, 8)), QColor(Qt::red));
    }

    // Last: the engine log, once started, stays for the process. The
    // program's late steps make this start's file from their worker, its
    // first line in it, so the engine's first line on the UI thread does not.
    void programStepsMakeTheEngineLogFile() {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        EngineLog::Start("test_startup_warmer");
        const QDir folder(EngineLog::Folder());
        QVERIFY2(folder.absolutePath().startsWith(data.path()), qPrintable(folder.absolutePath()));
        const QStringList pattern = {QStringLiteral("*.INFO.*")};
        QVERIFY(folder.entryList(pattern, QDir::Files).isEmpty());

        StartupWarmer warmer;
        warmer.ApplicationReady();
        QTRY_COMPARE_WITH_TIMEOUT(warmer.StepsRun(), 5, kIdleWaitMs);
        warmer.Stop();
        const QStringList files = folder.entryList(pattern, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(folder.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("log opened"));
    }
};

QTEST_MAIN(TestStartupWarmer)
#include "test_startup_warmer.moc"
