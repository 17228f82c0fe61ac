// The quit signals' watch, each scenario in a child process of this test (a
// signal's handler is the process's): the first signal reaches the event
// loop once, and the program ends with 128 + that signal; a second one while
// the end goes on changes nothing; a second one while the event loop has
// not taken the first for a while (it is hung) ends the process at once.
#include <QtTest>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <signal.h>

#include <cstring>

#include "ProgramChild.h"
#include "app/QuitSignals.h"
#include "support/ChildProcess.h"

using namespace vynoa;

namespace {

// argv[1]: the scenario.
int RunChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray scenario = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // Whatever the test was started with (a shell's background job ignores
    // SIGINT): the scenario sets what it needs.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(signal_number, SIG_DFL);
    }
    if (scenario == "started ignoring SIGHUP") {
        ::signal(SIGHUP, SIG_IGN);
    }
    const bool already_ending = scenario == "already ending";
    QuitSignals watch([already_ending](int signal_number) {
        test::SayStep(QStringLiteral("taken %1").arg(signal_number));
        if (already_ending) {
            return false;
        }
        // The end takes a while; a second signal meanwhile.
        ::raise(SIGTERM);
        QTimer::singleShot(300, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        return true;
    });
    if (!watch.Install()) {
        return 3;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [scenario] {
        if (scenario == "started ignoring SIGHUP") {
            // Still ignored, as nohup asked: it neither ends nor is taken.
            ::raise(SIGHUP);
        }
        ::raise(SIGINT);
        if (scenario == "hung loop") {
            // The loop does not turn: the first signal is not taken.
            QThread::msleep(QuitSignals::kTakeWithinMs + 500);
            ::raise(SIGTERM);
            test::SayStep(QStringLiteral("still running"));
        } else if (scenario == "busy loop") {
            QThread::msleep(100);
            ::raise(SIGHUP);
        } else if (scenario == "already ending") {
            QTimer::singleShot(100, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        }
    });
    const int code = watch.ExitCode(app.exec());
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

}  // namespace

class TestQuitSignals : public QObject {
    Q_OBJECT
private slots:
    void ends_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("exit_code");
        // SIGINT is taken once; the SIGTERM raised during the end is not.
        QTest::newRow("one signal, another during the end")
            << "first" << QStringList{"taken 2", "exit code 130"} << 130;
        // A second signal soon after the first, before the loop took it:
        // the first still ends the program its way.
        QTest::newRow("second signal soon after the first")
            << "busy loop" << QStringList{"taken 2", "exit code 130"} << 130;
        QTest::newRow("hung loop") << "hung loop" << QStringList{} << 128 + SIGTERM;
        QTest::newRow("started ignoring SIGHUP")
            << "started ignoring SIGHUP" << QStringList{"taken 2", "exit code 130"} << 130;
        // Another end was under way: its code stays.
        QTest::newRow("already ending") << "already ending" << QStringList{"taken 2", "exit code 0"} << 0;
    }

    void ends() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, steps);
        QFETCH(int, exit_code);
        QTemporaryDir dir;
        const test::ChildResult run = test::RunChild(QCoreApplication::applicationFilePath(), {"--child", scenario},
                                                     test::IsolatedEnvironment(dir.path()), 60000);
        QVERIFY2(run.EndedNormallyWith(exit_code), run.Describe().constData());
        QCOMPARE(run.Lines(QStringLiteral("step ")), steps);
    }
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
        argv[1] = argv[0];
        return RunChild(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestQuitSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_quit_signals.moc"
