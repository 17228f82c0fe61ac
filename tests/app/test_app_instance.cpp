// The program itself in child processes, each with its own HOME, XDG
// folders (the runtime folder holds the instance lock, the data folder its
// own) and TMPDIR, on the null audio device: one instance at a time for each
// user and for each data folder, what the first
// start writes once, the libraries it leaves for later, and the desktop
// entry's Exec line for executables in awkward folders.
#include <QtTest>

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "app/DesktopEntryReader.h"
#include "support/ChildProcess.h"

using namespace vynoa;

namespace {

constexpr int kStartMs = 120000;  // a start under the sanitizers on a busy machine

// A folder below the test's home, on the build tree's file system (so the
// executable can be hard-linked there).
QString ProfileTemplate() {
    QDir().mkpath(QDir::homePath());
    return QDir::homePath() + QStringLiteral("/profile-XXXXXX");
}

// One profile (home, data, temporary folder) for any number of starts.
class Profile {
public:
    // Without the desktop's tools the program finds no cache updaters to
    // start: started detached, they would still be writing in the profile
    // when it is removed.
    enum Tools { kNoDesktopTools, kDesktopTools };

    explicit Profile(Tools tools = kNoDesktopTools)
        : dir_(ProfileTemplate()), env_(test::IsolatedEnvironment(dir_.path())) {
        QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString()));
        env_.insert(QStringLiteral("VYNOA_AUDIO_DEVICE"), QStringLiteral("null"));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (tools == kNoDesktopTools) {
            QDir(dir_.path()).mkpath(QStringLiteral("bin"));
            env_.insert(QStringLiteral("PATH"), dir_.filePath(QStringLiteral("bin")));
        }
    }

    // Another user's profile on the same machine shares this folder (TMPDIR),
    // the same user's shares the runtime folder (XDG_RUNTIME_DIR).
    void ShareFolder(const char* variable, const Profile& other) {
        env_.insert(QLatin1String(variable), other.Env().value(QLatin1String(variable)));
    }
    QString LockFile() const { return env_.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/vynoa.lock"); }

    QString DataHome() const { return env_.value(QStringLiteral("XDG_DATA_HOME")); }
    QString SettingsFile() const { return DataHome() + QStringLiteral("/Kestrine/Vynoa3/Config/setting.ini"); }
    QString DesktopEntry() const { return DataHome() + QStringLiteral("/applications/vynoa3.desktop"); }
    QString Setting(const QString& key) const { return QSettings(SettingsFile(), QSettings::IniFormat).value(key).toString(); }
    const QProcessEnvironment& Env() const { return env_; }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Starts the program and waits until its first window is up (the
    // launcher clears the first-start flag just before it shows it).
    std::unique_ptr<QProcess> Start(const QString& program = QStringLiteral(VYNOA_EXECUTABLE)) {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue("app_setting/app_setting_is_first_start", true);
        // Usage events go to this machine, where nothing listens.
        settings.setValue("app_setting/app_setting_report_dsn",
                          QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:9/9"));
        settings.sync();
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env_);
        process->start(program, {});
        if (!process->waitForStarted(kStartMs)) {
            return nullptr;
        }
        QElapsedTimer since;
        since.start();
        while (Setting("app_setting/app_setting_is_first_start") != QLatin1String("false")) {
            if (process->state() != QProcess::Running || since.elapsed() > kStartMs) {
                qWarning() << "the program did not come up:" << process->readAllStandardError();
                return nullptr;
            }
            process->waitForFinished(50);
        }
        return process;
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

void Stop(QProcess* process) {
    process->terminate();
    if (!process->waitForFinished(kStartMs)) {
        process->kill();
        process->waitForFinished(kStartMs);
    }
}

// A second name for the executable (a hard link where the file system
// allows, else a copy), so that it runs from another folder.
bool PlaceExecutable(const QString& target) {
    const QString source = QStringLiteral(VYNOA_EXECUTABLE);
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        return false;
    }
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        return true;
    }
    return QFile::copy(source, target) && QFile::setPermissions(target, QFile::permissions(source));
}

// Every log file of `dir` whose name matches `pattern`, one after another.
QString ReadLogs(const QString& dir, const QString& pattern) {
    QString text;
    for (const QFileInfo& file : QDir(dir).entryInfoList({pattern}, QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(log.readAll());
        }
    }
    return text;
}

}  // namespace

class TestAppInstance : public QObject {
    Q_OBJECT
private slots:
    // A second start while the first runs ends at once with code 0 and one
    // critical line; the first one runs on.
    void secondInstanceExitsAtOnce() {
        Profile profile;
        std::unique_ptr<QProcess> first = profile.Start();
        QVERIFY(first);
        QVERIFY(QFileInfo::exists(profile.LockFile()));

        const test::ChildResult second = test::RunChild(QStringLiteral(VYNOA_EXECUTABLE), {}, profile.Env(), kStartMs);
        QVERIFY2(second.EndedNormallyWith(0), second.Describe().constData());
        QVERIFY2(second.err.contains("[LOG_CAT_APP][vynoa::VynoaApplication::InitVynoa:"), second.Describe().constData());
        QVERIFY2(second.err.contains("warn! warn! warn! ---------studio is running--------------"),
                 second.Describe().constData());

        QVERIFY(!first->waitForFinished(500));
        QCOMPARE(first->state(), QProcess::Running);
        Stop(first.get());

        // Once the first has ended, a new start takes the lock over.
        std::unique_ptr<QProcess> again = profile.Start();
        QVERIFY(again);
        Stop(again.get());
    }

    // The lock is the user's: a second user of the machine (the temporary
    // folder shared, a runtime folder of their own) starts too, while the
    // same user's second start (the runtime folder shared) is refused.
    void oneInstancePerUser_data() {
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<bool>("starts");
        QTest::newRow("another user") << QByteArray("TMPDIR") << true;
        QTest::newRow("the same user") << QByteArray("XDG_RUNTIME_DIR") << false;
    }

    void oneInstancePerUser() {
        QFETCH(QByteArray, shared);
        QFETCH(bool, starts);
        Profile first;
        Profile second;
        second.ShareFolder(shared.constData(), first);
        std::unique_ptr<QProcess> running = first.Start();
        QVERIFY(running);
        QVERIFY(QFileInfo::exists(first.LockFile()));
        if (starts) {
            std::unique_ptr<QProcess> other = second.Start();
            QVERIFY(other);
            QVERIFY(QFileInfo::exists(second.LockFile()));
            Stop(other.get());
        } else {
            const test::ChildResult refused =
                test::RunChild(QStringLiteral(VYNOA_EXECUTABLE), {}, second.Env(), kStartMs);
            QVERIFY2(refused.EndedNormallyWith(0), refused.Describe().constData());
            QVERIFY2(refused.err.contains("---------studio is running--------------"), refused.Describe().constData());
        }
        QCOMPARE(running->state(), QProcess::Running);
        Stop(running.get());
    }

    // The data folder is the lock's too: the same user in another session
    // (a runtime folder of its own, the same home and data folder) starts
    // no second program on it. It says so on the terminal and in a box
    // (which waits for the user: it is ended here once the refusal has been
    // said; tests/app/test_vynoa_application answers the box); it never
    // listens for launches, and the first program runs on. Once the first
    // has ended, the other session's start takes the data folder.
    void oneInstancePerDataFolder() {
        Profile first;
        Profile second;
        for (const char* shared : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            second.ShareFolder(shared, first);
        }
        QVERIFY(second.LockFile() != first.LockFile());
        std::unique_ptr<QProcess> running = first.Start();
        QVERIFY(running);
        const QString data_lock = first.DataHome() + QStringLiteral("/Kestrine/Vynoa3/vynoa.lock");
        QVERIFY(QFileInfo::exists(data_lock));

        QProcess refused;
        refused.setProcessEnvironment(second.Env());
        refused.start(QStringLiteral(VYNOA_EXECUTABLE), {});
        QVERIFY(refused.waitForStarted(kStartMs));
        const QByteArray said = "the data folder is in use by a program of another session (process " +
                                QByteArray::number(running->processId()) + ", lock \"" +
                                QFile::encodeName(data_lock) + "\"): not started";
        QByteArray err;
        QElapsedTimer since;
        since.start();
        while (!err.contains(said) && refused.state() == QProcess::Running && since.elapsed() < kStartMs) {
            refused.waitForReadyRead(50);
            err += refused.readAllStandardError();
        }
        QVERIFY2(err.contains(said), err.constData());
        QVERIFY2(err.contains("---------studio is running--------------"), err.constData());
        QCOMPARE(refused.state(), QProcess::Running);  // its box waits for the user
        QVERIFY(!QFileInfo::exists(QFileInfo(second.LockFile()).absolutePath() + QStringLiteral("/vynoa.socket")));
        refused.kill();
        refused.waitForFinished(kStartMs);
        QCOMPARE(running->state(), QProcess::Running);
        Stop(running.get());

        std::unique_ptr<QProcess> after = second.Start();
        QVERIFY(after);
        Stop(after.get());
    }

    // A start to the home page writes nothing below warning level to the
    // terminal; the engine's info lines go to the log folder in the data
    // folder.
    void quietTerminal() {
        Profile profile;
        std::unique_ptr<QProcess> process = profile.Start();
        QVERIFY(process);
        const QString log_dir = profile.DataHome() + QStringLiteral("/Kestrine/Vynoa3/log");
        QString log;
        QTRY_VERIFY_WITH_TIMEOUT((log = ReadLogs(log_dir, QStringLiteral("*.INFO.*"))).contains(
                                     QStringLiteral("audio::AudioContext::start")),
                                 kStartMs);
        Stop(process.get());
        const QString err = QString::fromUtf8(process->readAllStandardError());
        QVERIFY2(!err.contains(QStringLiteral("InitGoogleLogging")), qPrintable(err));
        // glog's info prefix: "I", the date, the time.
        static const QRegularExpression info(QStringLiteral("^I\\d{4}"), QRegularExpression::MultilineOption);
        QVERIFY2(!info.match(err).hasMatch(), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("audio::AudioContext")), qPrintable(err));
        QVERIFY(log.contains(QStringLiteral("audio::AudioContext::create")));
    }

    // The RPC library is not loaded before the first synthesis call: the
    // running program, at its home page, has mapped no gRPC library and its
    // synthesis module not yet.
    void rpcLibraryLoadedOnlyOnFirstCall() {
        Profile profile;
        std::unique_ptr<QProcess> process = profile.Start();
        QVERIFY(process);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process->processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        maps.close();
        Stop(process.get());
        QVERIFY(mapped.contains("libQt6Core"));  // the maps were read
        QVERIFY2(!mapped.contains("libgrpc"), mapped.constData());
        QVERIFY2(!mapped.contains("libvynoa_synthesis"), mapped.constData());
    }

    // What a killed run may leave: a FIFO where the unsaved work's marker
    // lies (a start once waited on it for ever, holding the instance lock),
    // and the files of a settings write cut short, named with the process
    // that is gone. The start goes past the FIFO, takes it away, and removes
    // those files; a file of the user's own beside them stays. (The
    // program's own writes make files there for a moment: what is looked for
    // is the content.)
    void startsPastWhatAKilledRunLeft() {
        Profile profile;
        const QString data = profile.DataHome() + QStringLiteral("/Kestrine/Vynoa3");
        const QString marker = data + QStringLiteral("/auto_backup/unsaved_work.marker");
        QVERIFY(QDir().mkpath(QFileInfo(marker).absolutePath()));
        QCOMPARE(::mkfifo(QFile::encodeName(marker).constData(), 0600), 0);
        const QString config = data + QStringLiteral("/Config");
        QVERIFY(QDir().mkpath(config));
        QProcess gone;
        gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QByteArray secret = "[account]\ntoken=left-by-a-killed-write\n";
        for (const QString& name : {QStringLiteral("setting.ini.write-%1-4").arg(pid),
                                    QStringLiteral("setting.ini.write-%1-4.QwErTy").arg(pid)}) {
            QFile file(QDir(config).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(secret) == secret.size());
        }
        const QString backup = QDir(config).filePath(QStringLiteral("setting.ini.backup"));
        const QByteArray own = "[account]\ntoken=the-user-s-own\n";
        {
            QFile file(backup);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(own) == own.size());
        }
        std::unique_ptr<QProcess> process = profile.Start();
        QVERIFY2(process, "the program did not come up");
        QVERIFY(!QFileInfo::exists(marker));
        for (const QFileInfo& file : QDir(config).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile copy(file.filePath());
            QVERIFY2(!copy.open(QIODevice::ReadOnly) || !copy.readAll().contains("left-by-a-killed-write"),
                     qPrintable(file.fileName()));
        }
        QFile kept(backup);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), own);
        Stop(process.get());
    }

    // The first start makes the installation id and registers the desktop
    // association; later starts keep the id and do not register again.
    void installationIdAndAssociationWrittenOnce() {
        Profile profile(Profile::kDesktopTools);
        std::unique_ptr<QProcess> first = profile.Start();
        QVERIFY(first);
        const QString id = profile.Setting("app_setting/app_setting_unique_code");
        QCOMPARE(id.size(), 38);
        QVERIFY(!QUuid(id).isNull());
        QCOMPARE(profile.Setting("preferences/file_type_5"), QStringLiteral("1"));
        QVERIFY(QFileInfo::exists(profile.DesktopEntry()));
        if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
            // The type database is rebuilt in the background; "version" is
            // the last file the updater writes.
            QTRY_VERIFY_WITH_TIMEOUT(
                QFileInfo::exists(profile.DataHome() + QStringLiteral("/mime/application/x-vynoa3-works.xml")) &&
                    QFileInfo::exists(profile.DataHome() + QStringLiteral("/mime/version")),
                kStartMs);
        }
        Stop(first.get());

        QVERIFY(QFile::remove(profile.DesktopEntry()));
        std::unique_ptr<QProcess> second = profile.Start();
        QVERIFY(second);
        Stop(second.get());
        QCOMPARE(profile.Setting("app_setting/app_setting_unique_code"), id);
        QVERIFY(!QFileInfo::exists(profile.DesktopEntry()));
    }

    // Run from folders whose names need quoting, the program writes an Exec
    // line that launchers turn back into its own path.
    void execLineForAwkwardFolders_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("blanks") << "My Programs/vynoa 3";
        QTest::newRow("quotes") << "say \"hi\" it's";
        QTest::newRow("percent signs") << "100% %f %%u";
        QTest::newRow("shell characters") << "a$HOME`id`\\b";
    }

    void execLineForAwkwardFolders() {
        QFETCH(QString, folder);
        Profile profile;
        const QString exe = profile.Path(folder + QStringLiteral("/vy noa"));
        QVERIFY(PlaceExecutable(exe));
        std::unique_ptr<QProcess> process = profile.Start(exe);
        QVERIFY(process);
        Stop(process.get());
        const QString exec = test::DesktopEntryValue(profile.DesktopEntry(), QStringLiteral("Exec"));
        QCOMPARE(test::ExecArguments(exec), (QStringList{exe, "%f"}));
    }
};

QTEST_GUILESS_MAIN(TestAppInstance)
#include "test_app_instance.moc"
