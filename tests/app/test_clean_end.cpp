// The program's end is clean where the user's session ends it: the whole
// program in a child process of this test (its own profile, the null audio
// device, the REST stand-in, a user who logged in before). Its usage events
// go to the report service's stand-in, which holds every answer: the report
// queue's thread is in the middle of a send when the end comes.
//
//   - "立即更新" pressed, the update package coming a byte a second, the
//     home window is closed: the process ends with 0 within a few seconds;
//   - SIGTERM at the moment the X display (a private Xvfb) and the session
//     bus (a private dbus-daemon) go, as at logout: the process ends with
//     128 + SIGTERM through its own end (whichever comes first, the signal
//     or Qt's exit on the lost display), never by a crash.
//
// Nothing is sent once the end has begun: the exit event is not sent during
// the run, it waits on disk and reaches the service at the next start, which
// finds no crash of the run (no dump, no crash marker, no dump id stored).
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>

#include <cstring>
#include <memory>

#include "FakeRestServer.h"
#include "ProgramChild.h"
#include "app/VynoaMain.h"
#include "fakes/process/FakeProcess.h"
#include "models/module/HomeModuleService.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "support/ChildProcess.h"

using namespace vynoa;

namespace {

// Start-up and the login on a busy machine, or sanitized.
constexpr int kChildMs = 180000;
// From the close to the process's end: the end's own bounded waits (the
// report queue's, the providers', the pool's) and a busy machine.
constexpr int kExitBoundMs = 12000;
// The update package's size: at a byte a second it is still coming when the
// window closes.
constexpr int kPackageBytes = 100000;
const char kPackagePath[] = "/files/update.bin";
const char kExitEvent[] = "\"exit_vynoa3\"";

qint64 MonotonicMs() {
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

// ---------------------------------------------------------------------------
// The runs (children of this test).

QWidget* FindHomeWindow() {
    return test::FindShownWindow("vynoa::HomeWidget");
}

QWidget* FindUpdateDialog() {
    return test::FindShownWindow("vynoa::UpdateVersionDialog");
}

// The home page offers the update: "立即更新", and once the package's first
// byte has come, the home window is closed.
void CloseWhileTheUpdateDrips() {
    test::WhenReady([] { return FindUpdateDialog() != nullptr && FindHomeWindow() != nullptr; }, [] {
        auto downloading = std::make_shared<bool>(false);
        QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnRepDownloadProgressChangedByNet, qApp,
                         [downloading](QString, qlonglong received, qlonglong, NetworkProvider::DOWNLOAD_TYPE type,
                                       QString) {
                             if (type == NetworkProvider::DOWNLOAD_UPDATE_PACKAGE && received > 0) {
                                 *downloading = true;
                             }
                         });
        QTest::mouseClick(FindUpdateDialog()->findChild<QPushButton*>(QStringLiteral("post_bt")), Qt::LeftButton);
        test::WhenReady([downloading] { return *downloading; }, [] {
            test::SayStep(QStringLiteral("closing at=%1").arg(MonotonicMs()));
            FindHomeWindow()->close();
        });
    });
}

// argv: the program, the scenario ("download", "session" or "next").
int RunProgram(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const QByteArray scenario(argv[1]);
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [scenario] {
        QTimer::singleShot(0, qApp, [scenario] {
            if (scenario == "download") {
                CloseWhileTheUpdateDrips();
            } else {
                test::WhenReady([] { return FindHomeWindow() != nullptr; },
                                [] { test::SayStep(QStringLiteral("home shown")); });
            }
        });
    });
    int program_argc = 1;
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

// ---------------------------------------------------------------------------
// The parent.

QString DataFolder(const QProcessEnvironment& env) {
    return env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3");
}

QString SettingsFile(const QProcessEnvironment& env) {
    return DataFolder(env) + QStringLiteral("/Config/setting.ini");
}

}  // namespace

class TestCleanEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(rest_.Start()); }

    void init() {
        report_ = std::make_unique<test::FakeProcess>();
        QVERIFY2(report_->Start(QStringLiteral("fake_report_service"), {}), qPrintable(report_->Error()));
        // Every send of the run waits: the report queue's thread is in one
        // when the end comes.
        QVERIFY(report_->Command("stall"));
        QVERIFY(rest_.Reset());
    }

    void cleanup() { report_.reset(); }

    void closeDuringADrippingUpdateDownload() {
        const QString base = rest_.BaseUrl();
        const QJsonObject release{{"title", "Vynoa 3.2"},
                                  {"content", "新版本"},
                                  {"url", base + QLatin1String(kPackagePath) +
                                              QStringLiteral("?size=%1").arg(kPackageBytes)},
                                  {"date", "2024-01-01"},
                                  {"size", QString::number(kPackageBytes)}};
        const QJsonObject latest{{"name", "Vynoa 3.2"}, {"os", "linux"},       {"architecture", "x86_64"},
                                 {"package", ""},       {"build_id", 99},      {"channel", "stable"},
                                 {"md5", ""},           {"sha256", QString(64, QLatin1Char('0'))},
                                 {"release", release}};
        const QByteArray offer =
            QJsonDocument(QJsonObject{{"forced", false}, {"latest", latest}}).toJson(QJsonDocument::Compact);
        QVERIFY(rest_.Script({{"path", "/version/update"}, {"body", QString::fromUtf8(offer)}}));
        // A byte a second.
        QVERIFY(rest_.Script({{"path", kPackagePath}, {"rate", 1}}));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QProcessEnvironment env = Environment(dir.path());
        test::StepChild run(kChildMs);
        QVERIFY(run.Start(env, {QStringLiteral("--run"), QStringLiteral("download")}));
        const QString closing = run.WaitFor(QStringLiteral("closing at="));
        QVERIFY2(!closing.isNull(), run.Describe().constData());
        const test::ChildResult ended = run.Finish();
        const qint64 took = MonotonicMs() - closing.toLongLong();
        QVERIFY2(ended.EndedNormallyWith(0), ended.Describe().constData());
        QVERIFY2(!ended.err.contains("Sanitizer"), ended.Describe().constData());
        qInfo() << "closing to process end:" << took << "ms";
        QVERIFY2(took < kExitBoundMs, ended.Describe().constData());
        VerifyTheNextStart(env);
    }

    void sigtermWhileTheDisplayAndTheBusGo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = Environment(dir.path());
        // The session: a display and a bus of the test's own (xvfb and
        // dbus-daemon come with tools/install-deps.sh).
        test::HelperProgram display(kChildMs);
        QString display_name;
        QVERIFY2(test::StartXServer(&display, &display_name), "Xvfb did not start");
        test::HelperProgram bus(kChildMs);
        QString bus_address;
        QVERIFY2(bus.Start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                            QStringLiteral("--address=unix:path=") + dir.filePath(QStringLiteral("bus"))},
                           &bus_address),
                 "dbus-daemon did not start");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display_name);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address);

        test::StepChild run(kChildMs);
        QVERIFY(run.Start(env, {QStringLiteral("--run"), QStringLiteral("session")}));
        QVERIFY2(!run.WaitFor(QStringLiteral("home shown")).isNull(), run.Describe().constData());
        // The launch event's send is under way (the service holds it).
        QVERIFY2(report_->WaitForLines("request ", 1, kChildMs), run.Describe().constData());
        // The session ends: all at once.
        run.Signal(SIGTERM);
        display.Kill();
        bus.Kill();
        const test::ChildResult ended = run.Finish();
        QVERIFY2(ended.EndedNormallyWith(128 + SIGTERM), ended.Describe().constData());
        QVERIFY2(!ended.err.contains("Sanitizer"), ended.Describe().constData());
        VerifyTheNextStart(env);
    }

private:
    // A user who logged in before, with usage events going to the report
    // service's stand-in.
    QProcessEnvironment Environment(const QString& root) {
        const QProcessEnvironment env = test::ProgramEnvironment(root, rest_.BaseUrl());
        QSettings settings(SettingsFile(env), QSettings::IniFormat);
        settings.setValue("app_setting/app_setting_report_dsn",
                          QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/9").arg(report_->Port()));
        settings.sync();
        return env;
    }

    // The run left no crash behind, sent no exit event while it ended, and
    // the next start sends it.
    void VerifyTheNextStart(const QProcessEnvironment& env) {
        const QDir dumps(DataFolder(env) + QStringLiteral("/win"));
        QVERIFY2(dumps.entryList({QStringLiteral("*.dmp"), QStringLiteral("latest_crash.marker")}, QDir::Files)
                     .isEmpty(),
                 qPrintable(dumps.entryList(QDir::Files).join(QLatin1Char(' '))));
        for (const QByteArray& line : report_->Lines("request ")) {
            QVERIFY2(!line.contains(kExitEvent), line.constData());
        }
        // The service answers again; the next start.
        QVERIFY(report_->Command("release"));
        QProcessEnvironment next_env = env;
        next_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        next_env.remove(QStringLiteral("DISPLAY"));
        next_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + DataFolder(env) + QStringLiteral("/no-bus"));
        test::StepChild next(kChildMs);
        QVERIFY(next.Start(next_env, {QStringLiteral("--run"), QStringLiteral("next")}));
        QVERIFY2(!next.WaitFor(QStringLiteral("home shown")).isNull(), next.Describe().constData());
        QVERIFY2(QTest::qWaitFor(
                     [this] {
                         for (const QByteArray& line : report_->Lines("request ")) {
                             if (line.contains(kExitEvent)) {
                                 return true;
                             }
                         }
                         return false;
                     },
                     kChildMs),
                 next.Describe().constData());
        next.Signal(SIGTERM);
        const test::ChildResult ended = next.Finish();
        QVERIFY2(ended.EndedNormallyWith(128 + SIGTERM), ended.Describe().constData());
        QSettings settings(SettingsFile(env), QSettings::IniFormat);
        QCOMPARE(settings.value("crash_with_log/cl_latest_crash_dump_id").toString(), QString());
    }

    fake::FakeRestServer rest_;
    std::unique_ptr<test::FakeProcess> report_;
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--run") == 0) {
        argv[1] = argv[0];
        return RunProgram(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestCleanEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_clean_end.moc"
