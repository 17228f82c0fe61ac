// The editor's close after a save, on each display platform the program
// meets: X11 (a private Xvfb with openbox) and Wayland (a private weston,
// headless). The whole program in a child process of this test (its own
// profile, a user who logged in before, the REST stand-in), a song given on
// the command line: the editor opens it, Ctrl+S saves it, then the window is
// closed as its title bar's close button closes it (a close event from the
// platform). The process must end with 0, within the end's bound, and its
// log must show that no wait of the end ran out ("did not end within", the
// end's deadline); the time from the close to the end is printed.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QAction>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <cstring>

#include "FakeRestServer.h"
#include "ProgramChild.h"
#include "app/VynoaMain.h"
#include "models/module/HomeModuleService.h"
#include "models/works/UserWorkCenter.h"
#include "models/support/RenderingWorks.h"
#include "support/ChildProcess.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

// The start and the open on a busy machine, or sanitized.
constexpr int kChildMs = 180000;
// From the close to the process's end: the end's own bounded waits.
constexpr int kExitBoundMs = 12000;

qint64 MonotonicMs() {
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

// ---------------------------------------------------------------------------
// The child.

// argv: the program, the song.
int RunProgram(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [] {
        QTimer::singleShot(0, qApp, [] {
            test::WhenReady(
                [] {
                    CreateMainWindow* editor = test::FindEditorWindow();
                    return editor && editor->isVisible() && UserWorkCenter::GetInstance()->GetCurrentWork();
                },
                [] {
                    test::SayStep(QStringLiteral("editor open"));
                    QObject::connect(UserWorkCenter::GetInstance(), &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter,
                                     qApp, [] {
                                         test::SayStep(QStringLiteral("saved"));
                                         // The title bar's close button: a close
                                         // event from the platform.
                                         QTimer::singleShot(0, qApp, [] {
                                             test::SayStep(QStringLiteral("closing at=%1").arg(MonotonicMs()));
                                             QWindowSystemInterface::handleCloseEvent<
                                                 QWindowSystemInterface::SynchronousDelivery>(
                                                 test::FindEditorWindow()->windowHandle());
                                         });
                                     });
                    // Ctrl+S: its action (a compositor without a keyboard
                    // gives no window the keys).
                    for (QAction* action : test::FindEditorWindow()->findChildren<QAction*>()) {
                        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_S)) {
                            action->trigger();
                            return;
                        }
                    }
                    test::SayStep(QStringLiteral("no action takes Ctrl+S"));
                });
        });
    });
    // The song as the command line's project path.
    int program_argc = 2;
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

}  // namespace

// ---------------------------------------------------------------------------
// The parent.

class TestClosePlatforms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(rest_.Start()); }

    void closeAfterASaveEnds_data() {
        QTest::addColumn<QString>("platform");
        QTest::newRow("X11") << "xcb";
        QTest::newRow("Wayland") << "wayland";
    }

    void closeAfterASaveEnds() {
        QFETCH(QString, platform);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = test::ProgramEnvironment(dir.path(), rest_.BaseUrl());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        test::HelperProgram display(kChildMs);
        test::HelperProgram window_manager(kChildMs);
        if (platform == QLatin1String("xcb")) {
            QString display_name;
            QVERIFY2(test::StartXServer(&display, &display_name), "Xvfb did not start");
            env.insert(QStringLiteral("DISPLAY"), display_name);
            QProcessEnvironment wm_env = env;
            QVERIFY2(window_manager.StartUntil(QStringLiteral("openbox"), {}, wm_env, [] { return true; }),
                     "openbox did not start");
        } else {
            QString socket;
            QVERIFY2(test::StartWayland(&display, env.value(QStringLiteral("XDG_RUNTIME_DIR")), &socket),
                     "weston did not start");
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
            // No GPU buffers (the program's windows are drawn in shared
            // memory either way): Mesa's EGL, loaded for them and unloaded
            // at the end, leaves an allocation LeakSanitizer can only name
            // as an unknown module.
            env.insert(QStringLiteral("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"), QStringLiteral("none"));
        }
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        test::SongSpec spec;
        spec.tracks = 2;
        spec.phrases = 4;
        QVERIFY(ProjectFileManager().SaveProjectFile(test::MakeSingingWork(spec), song));

        test::StepChild run(kChildMs);
        QVERIFY(run.Start(env, {QStringLiteral("--run"), song}));
        const QString closing = run.WaitFor(QStringLiteral("closing at="));
        QVERIFY2(!closing.isNull(), run.Describe().constData());
        const test::ChildResult ended = run.Finish();
        const qint64 took = MonotonicMs() - closing.toLongLong();
        QVERIFY2(ended.EndedNormallyWith(0), ended.Describe().constData());
        QVERIFY2(!ended.err.contains("did not end within") && !ended.err.contains("still waiting for"),
                 ended.Describe().constData());
        qInfo() << platform << "close to process end:" << took << "ms";
        // The end's steps, each with its time since the end began: what an
        // end waited for, by name.
        // (Named after the program: this test's binary.)
        const QDir logs(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3/log"));
        QFile log(logs.filePath(QCoreApplication::applicationName() + QStringLiteral(".INFO")));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logs.entryList().join(QLatin1Char(' '))));
        QByteArrayList steps;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.contains("[LOG_CAT_APP] end")) {
                steps.append(line.mid(line.indexOf("[LOG_CAT_APP] end")));
            }
        }
        qInfo().noquote() << steps.join('\n');
        QVERIFY2(!steps.isEmpty() && steps.last().contains("static objects"), steps.join('\n').constData());
        QVERIFY2(took < kExitBoundMs, ended.Describe().constData());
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
    TestClosePlatforms test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_close_platforms.moc"
