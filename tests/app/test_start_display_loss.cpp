// The start survives its display: the whole program in a child process of
// this test (its own profile, the null audio device, the REST stand-in, a
// user who logged in before, no session bus) on a private X server (Xvfb)
// that is killed at a moment of the start. Qt's X11 plugin calls exit(1)
// when it meets the broken connection; wherever that happens the process
// ends with 1, as it does once the first window is up, never by a crash
// (a signal, a sanitizer's report) and never hanging.
//
// The moments, one row each:
//   - before the application connects: no display is left to connect to;
//   - before the first window: the providers' threads run (the network's,
//     the template provider's, the database's), the settings are read;
//   - during the modules' init: the report queue's thread and its network
//     manager run as well;
//   - during the template unpack: the template provider's thread is
//     unpacking the archive (held at its first entry while the display goes,
//     then unpacking on) while the start ends;
//   - after the first window: the event loop meets it.
// At each moment of the start the child says so ("step at <moment>"), the
// parent kills the X server and says "gone" on the child's input, and the
// child goes on processing events right there, as the start does when it
// shows its first window: Qt meets the lost display at that moment.
#include <QtTest>

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "FakeRestServer.h"
#include "ProgramChild.h"
#include "app/AppServices.h"
#include "app/VynoaMain.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/provider/ResourceProvider.h"
#include "support/ChildProcess.h"

using namespace vynoa;

namespace {

// The start on a busy machine, or sanitized.
constexpr int kChildMs = 180000;
// Each entry of the archive takes this long once the display has gone: the
// unpack still runs while the process ends.
constexpr int kEntryMs = 50;

const char kBeforeConnect[] = "before the application connects";
const char kBeforeWindow[] = "before the first window";
const char kModules[] = "during the modules' init";
const char kUnpack[] = "during the template unpack";
const char kAfterWindow[] = "after the first window";

// ---------------------------------------------------------------------------
// The child.

// Reads the parent's "gone": the X server has been killed.
void WaitForTheDisplayToGo() {
    char line[64] = {};
    while (std::fgets(line, sizeof line, stdin) && std::strncmp(line, "gone", 4) != 0) {
    }
}

// The start processes events from here on, as it does when it shows its
// first window: Qt meets the lost display and calls exit(); the process
// ends there.
[[noreturn]] void ProcessEventsUntilTheEnd() {
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

void DisplayGoesHere(const char* moment) {
    test::SayStep(QStringLiteral("at ") + QLatin1String(moment));
    WaitForTheDisplayToGo();
    ProcessEventsUntilTheEnd();
}

std::atomic<bool> g_unpack_held{false};

// The template provider's thread, before each entry of the archive.
void HoldTheUnpack(const QString&) {
    static std::atomic<bool> first{true};
    if (first.exchange(false)) {
        test::SayStep(QStringLiteral("at ") + QLatin1String(kUnpack));
        WaitForTheDisplayToGo();
        g_unpack_held = true;
    }
    QThread::msleep(kEntryMs);
}

// argv: the program, the moment.
int RunProgram(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const QByteArray moment(argv[1]);
    const AppServices::Functions defaults = AppServices::Defaults();
    AppServices::Functions doors;
    if (moment == kBeforeWindow) {
        doors.take_pending_crash = [defaults] {
            defaults.take_pending_crash();
            DisplayGoesHere(kBeforeWindow);
        };
    } else if (moment == kModules) {
        doors.load_dictionaries = [defaults] {
            defaults.load_dictionaries();
            DisplayGoesHere(kModules);
        };
    } else if (moment == kUnpack) {
        doors.init_providers = [] {
            QList<ModelProvider::ProviderEntry> providers = ModelProvider::DefaultProviders();
            for (ModelProvider::ProviderEntry& entry : providers) {
                if (entry.id == ModelProvider::PROVIDER_RESOURCE) {
                    entry.create = [] {
                        return new ResourceProvider(QString(), ResourceProvider::kArchiveResource,
                                                    ResourceProvider::Functions{&HoldTheUnpack});
                    };
                }
            }
            ModelProvider::GetInstance()->Init(providers);
        };
        // The home page asks for the templates; the start goes on once the
        // display has gone while they are unpacked.
        doors.show_home_page = [defaults] {
            defaults.show_home_page();
            while (!g_unpack_held) {
                QThread::msleep(10);
            }
            ProcessEventsUntilTheEnd();
        };
    } else if (moment == kAfterWindow) {
        QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [] {
            QTimer::singleShot(0, qApp, [] {
                test::WhenReady([] { return test::FindShownWindow("vynoa::HomeWidget") != nullptr; },
                                [] { test::SayStep(QStringLiteral("at ") + QLatin1String(kAfterWindow)); });
            });
        });
    }
    AppServices::Install(doors);
    int program_argc = 1;
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

}  // namespace

// ---------------------------------------------------------------------------
// The parent.

class TestStartDisplayLoss : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(rest_.Start()); }

    void endsWithOneWhenTheDisplayGoes_data() {
        QTest::addColumn<QString>("moment");
        for (const char* moment : {kBeforeConnect, kBeforeWindow, kModules, kUnpack, kAfterWindow}) {
            QTest::newRow(moment) << QString::fromLatin1(moment);
        }
    }

    void endsWithOneWhenTheDisplayGoes() {
        QFETCH(QString, moment);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = test::ProgramEnvironment(dir.path(), rest_.BaseUrl());
        test::HelperProgram display(kChildMs);
        QString display_name;
        QVERIFY2(test::StartXServer(&display, &display_name), "Xvfb did not start");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display_name);
        // No session bus, as in the sessions where it was met.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
        if (moment == QLatin1String(kBeforeConnect)) {
            display.Kill();
        }

        test::StepChild run(kChildMs);
        QVERIFY(run.Start(env, {QStringLiteral("--run"), moment}));
        if (moment != QLatin1String(kBeforeConnect)) {
            QVERIFY2(!run.WaitFor(QStringLiteral("at ") + moment).isNull(), run.Describe().constData());
            display.Kill();
            QVERIFY(run.Send("gone"));
        }
        const test::ChildResult ended = run.Finish();
        QVERIFY2(ended.EndedNormallyWith(1), ended.Describe().constData());
        QVERIFY2(!ended.err.contains("Sanitizer"), ended.Describe().constData());
        // Nothing left for the next start to report as a crash.
        const QDir dumps(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3/win"));
        QVERIFY2(dumps.entryList({QStringLiteral("*.dmp"), QStringLiteral("latest_crash.marker")}, QDir::Files)
                     .isEmpty(),
                 qPrintable(dumps.entryList(QDir::Files).join(QLatin1Char(' '))));
    }

private:
    fake::FakeRestServer rest_;
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--run") == 0) {
        argv[1] = argv[0];
        return RunProgram(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestStartDisplayLoss test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_start_display_loss.moc"
