// The start and its own files: every file the start reads (the crash marker,
// the unsaved work's marker and the works it offers, the settings, the
// project settings, the application settings file, the works database and its
// journal, the template archive's copy and its list, a queued report, the
// avatar) or locks (the data folder's lock) found as a FIFO, a folder, a huge file or one the program may not read. The
// whole program in a child process of this test (its own profile, a user who
// logged in before, the REST stand-in): each start must show the home window
// and every provider thread must answer (none hangs on the file), the log
// must say what was found where it was not used, and the end must come
// without waiting out a thread.
//
// The child runs without root's override of the permission bits, so that
// "unreadable" is unreadable for it as for any user.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "FakeRestServer.h"
#include "ProgramChild.h"
#include "app/VynoaMain.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "support/ChildProcess.h"
#include "support/NoPermissionOverride.h"

using namespace vynoa;

namespace {

// The start on a busy machine, or sanitized; a start that hangs fails here.
constexpr int kChildMs = 120000;
// A huge file: larger than any of the program's files may be (sparse: it
// costs no room).
constexpr qint64 kHugeBytes = qint64(1) << 30;
// The avatar's address, stored with the user: its file is "head.png" in the
// data folder's "HeadImg".
const char kAvatarUrl[] = "http://127.0.0.1:9/head.png";

// ---------------------------------------------------------------------------
// The child.

// The threaded providers a start runs; each must answer once the home window
// is up.
const QList<int>& ThreadedProviders() {
    static const QList<int> providers = {ModelProvider::PROVIDER_PROTO, ModelProvider::PROVIDER_RESOURCE,
                                         ModelProvider::PROVIDER_DATABASE, ModelProvider::PROVIDER_WORK_RENDERING,
                                         ModelProvider::PROVIDER_NETWORK};
    return providers;
}

int RunProgram(char** argv) {
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [] {
        QTimer::singleShot(0, qApp, [] {
            test::WhenReady([] { return test::FindShownWindow("vynoa::HomeWidget") != nullptr; }, [] {
                test::SayStep(QStringLiteral("home shown"));
                // Behind whatever the provider is doing: a provider stuck on
                // a file never answers.
                for (int id : ThreadedProviders()) {
                    QObject* provider = ModelProvider::GetInstance()->GetProvider(id);
                    QMetaObject::invokeMethod(
                        provider, [id] { test::SayStep(QStringLiteral("answers %1").arg(id)); }, Qt::QueuedConnection);
                }
            });
        });
    });
    int program_argc = 1;
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

// ---------------------------------------------------------------------------
// The parent.

// A file the start reads: where it lies in the data folder, what must be
// there beside it for the start to read it, and whether the log names it
// when it is not used.
struct StartFile {
    QString path;  // below the data folder
    std::function<bool(const QString& data)> prepare;
    bool logged = true;
    QStringList used_as_it_is;  // kinds the start uses without a word
};

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QMap<QString, StartFile> StartFiles() {
    const auto nothing = [](const QString&) { return true; };
    QMap<QString, StartFile> files;
    files.insert(QStringLiteral("crash marker"), {QStringLiteral("win/latest_crash.marker"), nothing});
    // Read quietly (its owner's rule): it must not hold the start.
    files.insert(QStringLiteral("unsaved work's marker"),
                 {QStringLiteral("auto_backup/unsaved_work.marker"), nothing, false});
    files.insert(QStringLiteral("unsaved works offered"),
                 {QStringLiteral("auto_backup/unsaved_work.offers"), nothing, false});
    files.insert(QStringLiteral("settings"), {QStringLiteral("Config/setting.ini"), nothing});
    files.insert(QStringLiteral("project settings"), {QStringLiteral("Config/project_setting.ini"), nothing});
    files.insert(QStringLiteral("application settings file"), {QStringLiteral("Config/kestrine_vynoa3.config"), nothing});
    files.insert(QStringLiteral("works database"), {QStringLiteral("db/vynoa_local.db"), nothing});
    // Beside an empty database (SQLite takes an empty file for one).
    files.insert(QStringLiteral("works database's journal"),
                 {QStringLiteral("db/vynoa_local.db-journal"),
                  [](const QString& data) { return WriteFile(data + QStringLiteral("/db/vynoa_local.db"), {}); }});
    files.insert(QStringLiteral("template archive's copy"),
                 {QStringLiteral("template_projects/template_projects_v1.zip"), nothing});
    // The archive copied and unpacked before: only the list is read.
    files.insert(QStringLiteral("template list"),
                 {QStringLiteral("template_projects/template_projects_v1/template_projects_v1_config.json"),
                  [](const QString& data) {
                      const QString folder = data + QStringLiteral("/template_projects");
                      return QDir().mkpath(folder + QStringLiteral("/template_projects_v1")) &&
                             QFile::copy(QStringLiteral(":/extra/template_projects_v1"),
                                         folder + QStringLiteral("/template_projects_v1.zip"));
                  }});
    // The queue lists only files: a FIFO or a folder is passed by, a huge
    // file dropped by the queue's bounds before it is read.
    files.insert(QStringLiteral("queued report"),
                 {QStringLiteral("sentry_data_base/00000000000000000001.envelope"), nothing, false});
    files.insert(QStringLiteral("avatar"), {QStringLiteral("HeadImg/head.png"), nothing});
    // Not read: opened to carry the lock, which a huge file carries too (cut
    // to the holder's id). Without it the program starts, and says so.
    files.insert(QStringLiteral("data folder's lock"),
                 {QStringLiteral("vynoa.lock"), nothing, true, {QStringLiteral("huge")}});
    return files;
}

// Puts a thing of `kind` at `path`. The text the log gives for it.
bool MakeThing(const QString& kind, const QString& path, QString* said) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    if (kind == "FIFO") {
        *said = QStringLiteral("it is a FIFO");
        return ::mkfifo(name.constData(), 0600) == 0;
    }
    if (kind == "folder") {
        *said = QStringLiteral("it is a folder");
        return QDir().mkpath(path);
    }
    if (kind == "huge") {
        *said = QStringLiteral("it is larger than");
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(kHugeBytes);
    }
    *said = QStringLiteral("it cannot be opened: Permission denied");
    return WriteFile(path, "[account]\n") && ::chmod(name.constData(), 0) == 0;
}

}  // namespace

class TestStartFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(rest_.Start());
        // The template list row copies the program's own archive.
        QVERIFY(QFile::exists(QStringLiteral(":/extra/template_projects_v1")));
    }

    void startGoesOnPastItsFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        for (const QString& file : StartFiles().keys()) {
            for (const char* kind : {"FIFO", "folder", "huge", "unreadable"}) {
                QTest::addRow("%s as %s", qPrintable(file), kind) << file << QString::fromLatin1(kind);
            }
        }
    }

    void startGoesOnPastItsFiles() {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        const StartFile start_file = StartFiles().value(file);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = test::ProgramEnvironment(dir.path(), rest_.BaseUrl());
        const QString data = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3");
        {
            QSettings settings(data + QStringLiteral("/Config/setting.ini"), QSettings::IniFormat);
            settings.setValue("account/account_user_head_img_url", QString::fromLatin1(kAvatarUrl));
        }
        QVERIFY(start_file.prepare(data));
        const QString path = data + QLatin1Char('/') + start_file.path;
        if (file == QLatin1String("settings")) {
            // The thing takes the settings file's place (the settings are
            // not read in this run, the avatar's address with them).
            QVERIFY(QFile::remove(path));
        }
        QString said;
        QVERIFY(MakeThing(kind, path, &said));

        test::StepChild run(kChildMs);
        QVERIFY(run.Start(env, {QStringLiteral("--run")}));
        QVERIFY2(!run.WaitFor(QStringLiteral("home shown")).isNull(), run.Describe().constData());
        for (int id : ThreadedProviders()) {
            QVERIFY2(!run.WaitFor(QStringLiteral("answers %1").arg(id)).isNull(),
                     qPrintable(ModelProvider::ProviderName(id) + QStringLiteral(" did not answer\n") +
                                QString::fromUtf8(run.Describe())));
        }
        run.Signal(SIGTERM);
        const test::ChildResult ended = run.Finish();
        QVERIFY2(ended.EndedNormallyWith(128 + SIGTERM), ended.Describe().constData());
        QVERIFY2(!ended.err.contains("did not end within"), ended.Describe().constData());
        QVERIFY2(!ended.err.contains("Sanitizer"), ended.Describe().constData());
        if (start_file.logged && !start_file.used_as_it_is.contains(kind)) {
            // The program's log (its warnings reach the terminal) names the
            // file and what it was.
            bool named = false;
            for (const QByteArray& line : ended.err.split('\n')) {
                named = named || (line.contains(QFile::encodeName(path)) && line.contains(said.toUtf8()));
            }
            QVERIFY2(named, qPrintable(QStringLiteral("no line names \"%1\" with \"%2\":\n").arg(path, said) +
                                       QString::fromUtf8(ended.err)));
        }
    }

private:
    fake::FakeRestServer rest_;
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--run") == 0) {
        // Before any thread: the program's threads meet the permission bits.
        if (!test::DropPermissionOverride()) {
            return 3;
        }
        argv[1] = argv[0];
        return RunProgram(argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestStartFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_start_files.moc"
