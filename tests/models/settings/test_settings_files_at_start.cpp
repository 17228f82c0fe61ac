// The settings files the start reads ("setting.ini", "project_setting.ini"
// and the application settings file), each found in a state that cannot be
// read now: without permission, failing its read, a FIFO, a folder, a link
// to nothing (a drive not mounted yet), a huge file. A start (a child
// process, without root's override of the permission bits, so that every
// thread of it meets them as any user does) goes on without that file, says
// so in its log, moves nothing aside and writes nothing over it; the next
// start, once the file reads again, has its values (the account among them).
// A write that finds "setting.ini" so later in the run leaves it as well.
// Only a file that reads but does not parse is moved aside (the one the
// program writes) or left unused (the one it only reads).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "models/settings/AppConfigFile.h"
#include "models/settings/LocalProvider.h"
#include "support/ChildProcess.h"
#include "support/NoPermissionOverride.h"

using namespace vynoa;

namespace {

constexpr char kPhone[] = "13800000000";
// The project whose singers project_setting.ini names.
constexpr char kProject[] = "/works/a.vynp3";
// Larger than any settings file may be (sparse: it costs no room).
constexpr qint64 kHugeBytes = qint64(5) << 20;
constexpr int kChildMs = 120000;

const char* const kFiles[] = {"setting.ini", "project_setting.ini", "kestrine_vynoa3.config"};

QByteArray GoodBytes(const QString& name) {
    if (name == QLatin1String("setting.ini")) {
        return QByteArray("[account]\naccount_user_phone_num=") + kPhone + "\n";
    }
    if (name == QLatin1String("project_setting.ini")) {
        return QByteArray("[works]\na.vynp3\\proj_setting_singer_list=s1\n");
    }
    proto::AppConfig config;
    config.add_recent_project_list()->set_file_path(kProject);
    config.add_recent_project_list()->set_file_path("/works/b.vynp3");
    const std::string bytes = config.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Where the good file waits while a thing of another kind takes its place.
QString Aside(const QString& path) {
    return path + QStringLiteral(".aside");
}

// Where the good file of `path` is while spoiled so.
QString GoodPlace(const QString& kind, const QString& path) {
    return kind == QLatin1String("no permission") ? path : Aside(path);
}

// Puts a thing of `kind` where the good file at `path` is.
bool Spoil(const QString& kind, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("no permission")) {
        return ::chmod(name.constData(), 0) == 0;
    }
    if (!QFile::rename(path, Aside(path))) {
        return false;
    }
    if (kind == QLatin1String("read error")) {
        // A regular file whose every read fails (EIO).
        return QFile::link(QStringLiteral("/proc/self/mem"), path);
    }
    if (kind == QLatin1String("FIFO")) {
        return ::mkfifo(name.constData(), 0600) == 0;
    }
    if (kind == QLatin1String("folder")) {
        return QDir().mkdir(path);
    }
    if (kind == QLatin1String("link to nothing")) {
        return QFile::link(path + QStringLiteral(".unmounted"), path);
    }
    if (kind == QLatin1String("huge")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(kHugeBytes);
    }
    // "does not parse": a section whose name never ends, before the rest.
    return WriteFile(path, "[account\n" + ReadFile(Aside(path)));
}

// The file reads again: the moment has passed.
bool Heal(const QString& kind, const QString& path) {
    if (kind == QLatin1String("no permission")) {
        return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
    }
    if (kind == QLatin1String("link to nothing")) {
        // The drive the link leads to is there.
        return QFile::rename(Aside(path), path + QStringLiteral(".unmounted"));
    }
    const bool removed = kind == QLatin1String("folder") ? QDir().rmdir(path) : QFile::remove(path);
    return removed && QFile::rename(Aside(path), path);
}

// What is at `path`, as a text to compare: its kind and mode, size, the
// name its link leads to, the bytes of a regular file (read here, with
// root's override) or the names in a folder; `inode`: the very same one.
QString Describe(const QString& path, bool inode = true) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return QStringLiteral("nothing");
    }
    QString text = QStringLiteral("mode %1 size %2").arg(info.st_mode, 0, 8).arg(info.st_size);
    if (inode) {
        text += QStringLiteral(" inode %1").arg(info.st_ino);
    }
    if (S_ISLNK(info.st_mode)) {
        text += QStringLiteral(" link to ") + QFileInfo(QFileInfo(path).symLinkTarget()).fileName();
    } else if (S_ISREG(info.st_mode) && info.st_size < kHugeBytes) {
        text += QStringLiteral(" holding ") + QString::fromLatin1(ReadFile(path).toHex());
    } else if (S_ISDIR(info.st_mode)) {
        text += QStringLiteral(" with ") + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',');
    }
    return text;
}

// The start of a child: what the start reads of each file, a setting
// stored (as the program's start stores its installation id), and what
// became of it. With `spoil`, the settings file is spoiled so between the
// start and the write.
int RunStart(const QString& config_dir, const QString& spoil) {
    LocalProvider store(config_dir);
    AppConfigFile config;
    std::printf("phone %s\n", qPrintable(store.GetStringValue("account", "account_user_phone_num", "none")));
    std::printf("singers %s\n", qPrintable(store.GetProjectValue(kProject, "proj_setting_singer_list", "none").toString()));
    std::printf("recent %d\n", int(config.Load(config_dir).size()));
    if (!spoil.isEmpty() && !Spoil(spoil, store.GetSettingsFilePath())) {
        return 2;
    }
    const QString code = QStringLiteral("run-%1").arg(QCoreApplication::applicationPid());
    QString reason;
    const bool written = store.SetValue("app_setting", "app_setting_unique_code", code, &reason);
    std::printf("written %d\n", written ? 1 : 0);
    std::printf("code %s\n", store.GetStringValue("app_setting", "app_setting_unique_code", "none") == code ? "held"
                                                                                                           : "not held");
    std::fflush(stdout);
    return 0;
}

}  // namespace

class TestSettingsFilesAtStart : public QObject {
    Q_OBJECT
private:
    // The good files in a Config folder of their own.
    bool MakeConfig(const QTemporaryDir& dir) {
        if (!QDir().mkpath(ConfigDir(dir))) {
            return false;
        }
        for (const char* name : kFiles) {
            if (!WriteFile(QDir(ConfigDir(dir)).filePath(QLatin1String(name)), GoodBytes(QLatin1String(name)))) {
                return false;
            }
        }
        return true;
    }
    static QString ConfigDir(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("Config")); }

    test::ChildResult Start(const QTemporaryDir& dir, const QString& spoil = QString()) {
        QStringList args{QStringLiteral("--start"), ConfigDir(dir)};
        if (!spoil.isEmpty()) {
            args << spoil;
        }
        return test::RunChild(QCoreApplication::applicationFilePath(), args,
                              test::IsolatedEnvironment(dir.filePath(QStringLiteral("home"))), kChildMs);
    }

    // What a start has of the good files, but the one at `spoiled`.
    static QStringList ValuesWithout(const QString& spoiled) {
        return {spoiled == QLatin1String("setting.ini") ? QStringLiteral("phone none")
                                                        : QStringLiteral("phone ") + kPhone,
                spoiled == QLatin1String("project_setting.ini") ? QStringLiteral("singers none")
                                                                : QStringLiteral("singers s1"),
                spoiled == QLatin1String("kestrine_vynoa3.config") ? QStringLiteral("recent 0")
                                                                   : QStringLiteral("recent 2")};
    }

    static QStringList Values(const test::ChildResult& run) {
        return run.Lines(QStringLiteral("phone ")).replaceInStrings(QRegularExpression("^"), "phone ") +
               run.Lines(QStringLiteral("singers ")).replaceInStrings(QRegularExpression("^"), "singers ") +
               run.Lines(QStringLiteral("recent ")).replaceInStrings(QRegularExpression("^"), "recent ");
    }

    // A line of the child's log names `path` and says `why`.
    static bool LogSays(const test::ChildResult& run, const QString& path, const QString& why) {
        const QList<QByteArray> lines = run.err.split('\n');
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QByteArray& line) {
            return line.contains(QFile::encodeName(path)) && line.contains(why.toUtf8());
        });
    }

    static QStringList Kept(const QTemporaryDir& dir) {
        return QDir(ConfigDir(dir)).entryList({QStringLiteral("*.corrupt-*")}, QDir::AllEntries | QDir::System);
    }

    // The kinds a file cannot be read as, and what the log says of each.
    static void AddUnreadableKinds(const QStringList& files) {
        const QList<std::pair<const char*, const char*>> kinds = {
            {"no permission", "it cannot be opened: Permission denied"},
            {"read error", "it cannot be read"},
            {"FIFO", "it is a FIFO"},
            {"folder", "it is a folder"},
            {"link to nothing", "it does not exist"},
            {"huge", "it is larger than"},
        };
        for (const QString& file : files) {
            for (const auto& [kind, why] : kinds) {
                QTest::addRow("%s, %s", qPrintable(file), kind)
                    << file << QString::fromLatin1(kind) << QString::fromLatin1(why);
            }
        }
    }

private slots:
    // At the start: the run goes without the file, the file stays as it
    // is, and the next start reads it. A run without "setting.ini" keeps
    // the settings stored in it in memory only.
    void unreadableFileIsLeftForTheNextStart_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QStringList files;
        for (const char* name : kFiles) {
            files << QLatin1String(name);
        }
        AddUnreadableKinds(files);
    }

    void unreadableFileIsLeftForTheNextStart() {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(MakeConfig(dir));
        const QString path = QDir(ConfigDir(dir)).filePath(file);
        QVERIFY(Spoil(kind, path));
        const QString spoiled = Describe(path);

        const test::ChildResult run = Start(dir);
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
        QCOMPARE(Values(run), ValuesWithout(file));
        QVERIFY2(LogSays(run, path, why), run.err.constData());
        QCOMPARE(Describe(path), spoiled);
        QCOMPARE(Kept(dir), QStringList());
        QCOMPARE(ReadFile(GoodPlace(kind, path)), GoodBytes(file));
        const bool settings = file == QLatin1String("setting.ini");
        // Stored all the same, but never over the file.
        QCOMPARE(run.Lines(QStringLiteral("written ")), QStringList{settings ? "0" : "1"});
        QCOMPARE(run.Lines(QStringLiteral("code ")), QStringList{"held"});
        if (settings) {
            QVERIFY2(LogSays(run, path, QStringLiteral("in memory only")), run.err.constData());
        }

        QVERIFY(Heal(kind, path));
        const test::ChildResult next = Start(dir);
        QVERIFY2(next.EndedNormallyWith(0), next.Describe().constData());
        QCOMPARE(Values(next), ValuesWithout(QString()));
        QCOMPARE(next.Lines(QStringLiteral("written ")), QStringList{"1"});
    }

    // Later in the run: a write that finds "setting.ini" unreadable fails
    // and leaves it as it is (the value taken back); the next start, once
    // it reads again, has the account.
    void writeLeavesAnUnreadableFileAsItIs_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        AddUnreadableKinds({QStringLiteral("setting.ini")});
    }

    void writeLeavesAnUnreadableFileAsItIs() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(MakeConfig(dir));
        const QString path = QDir(ConfigDir(dir)).filePath(QStringLiteral("setting.ini"));

        const test::ChildResult run = Start(dir, kind);
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
        QCOMPARE(Values(run), ValuesWithout(QString()));
        QCOMPARE(run.Lines(QStringLiteral("written ")), QStringList{"0"});
        QCOMPARE(run.Lines(QStringLiteral("code ")), QStringList{"not held"});
        QVERIFY2(LogSays(run, path, why), run.err.constData());
        QCOMPARE(Kept(dir), QStringList());
        QCOMPARE(ReadFile(GoodPlace(kind, path)), GoodBytes(QStringLiteral("setting.ini")));
        // As the child spoiled it: what the same spoiling makes elsewhere.
        QTemporaryDir other;
        QVERIFY(MakeConfig(other));
        const QString same = QDir(ConfigDir(other)).filePath(QStringLiteral("setting.ini"));
        QVERIFY(Spoil(kind, same));
        QCOMPARE(Describe(path, false), Describe(same, false));

        QVERIFY(Heal(kind, path));
        const test::ChildResult next = Start(dir);
        QVERIFY2(next.EndedNormallyWith(0), next.Describe().constData());
        QCOMPARE(Values(next), ValuesWithout(QString()));
    }

    // A file that reads but does not parse: "setting.ini" is moved aside
    // (kept as "setting.ini.corrupt-<time>", byte for byte) and the run
    // writes fresh settings; "project_setting.ini", never written, is left
    // as it is and not used.
    void damagedFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("moved");
        QTest::newRow("settings") << "setting.ini" << true;
        QTest::newRow("project settings") << "project_setting.ini" << false;
    }

    void damagedFile() {
        QFETCH(QString, file);
        QFETCH(bool, moved);
        QTemporaryDir dir;
        QVERIFY(MakeConfig(dir));
        const QString path = QDir(ConfigDir(dir)).filePath(file);
        QVERIFY(Spoil(QStringLiteral("does not parse"), path));
        const QByteArray damaged = ReadFile(path);

        const test::ChildResult run = Start(dir);
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
        QCOMPARE(Values(run), ValuesWithout(file));
        QCOMPARE(run.Lines(QStringLiteral("written ")), QStringList{"1"});
        QVERIFY2(LogSays(run, path, QStringLiteral("does not parse")), run.err.constData());
        const QStringList kept = Kept(dir);
        if (moved) {
            QCOMPARE(kept.size(), 1);
            QVERIFY(kept.first().contains(QRegularExpression("^" + QRegularExpression::escape(file) + "\\.corrupt-\\d{14}$")));
            QCOMPARE(ReadFile(QDir(ConfigDir(dir)).filePath(kept.first())), damaged);
            QVERIFY2(LogSays(run, path, kept.first()), run.err.constData());
            QVERIFY2(LogSays(run, path, QStringLiteral("Only the settings are lost")), run.err.constData());
            // The fresh settings were written: the next start has them.
            QCOMPARE(QSettings(path, QSettings::IniFormat).value("app_setting/app_setting_unique_code").toString(),
                     QStringLiteral("run-%1").arg(run.pid));
        } else {
            QCOMPARE(kept, QStringList());
            QCOMPARE(ReadFile(path), damaged);
        }
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--start") == 0) {
        // Before any thread: every thread of the start meets the
        // permission bits.
        if (!test::DropPermissionOverride()) {
            return 3;
        }
        QCoreApplication app(argc, argv);
        return RunStart(QString::fromLocal8Bit(argv[2]), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    QCoreApplication app(argc, argv);
    TestSettingsFilesAtStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_files_at_start.moc"
