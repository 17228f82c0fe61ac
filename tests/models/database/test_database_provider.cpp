// Works database in a temporary folder: the statement of every request, the
// records stored and read back (bound values, singers, UTC times read as
// local time), refusals, the first-start import of the settings file's recent
// works, every schema start state, the rebuild of a damaged file with the
// rows it still holds and the recent works added, and the ids of new rows,
// which pass every id the automatic backups' folder names.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "models/ModelsTestSupport.h"
#include "models/database/BackupFolderIds.h"
#include "models/database/DatabaseProvider.h"
#include "models/database/WorkInfoRow.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/AppConfigFile.h"
#include "models/settings/LocalProvider.h"
#include "support/FuzzCorpus.h"
#include "vynoa_config.pb.h"

using namespace vynoa;

using Request = std::function<void(ModelProvider*)>;
// Lets a request be stored in a QTest data column and fetched again. The macro specialises a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Request)

namespace {

constexpr int kRows = 300;  // enough for several pages of the table

// ---- Log --------------------------------------------------------------------

QMutex g_log_mutex;
// Guarded by g_log_mutex, because the message handler may be called from whichever thread logs.
QStringList g_critical;
// Kept so that messages are passed on to it and so that cleanupTestCase() can put it back.
QtMessageHandler g_previous_handler = nullptr;

// Critical messages are copied into the list, and every message still goes on to the previous
// handler. The lock is released before that call: the mutex is not recursive, so a handler that
// logged something critical itself would otherwise block on it.
void CollectCritical(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg) {
        QMutexLocker lock(&g_log_mutex);
        g_critical << message;
    }
    if (g_previous_handler) {
        g_previous_handler(type, context, message);
    }
}

// Returns the collected lines and leaves the list empty. The tests use it both to check what was
// logged and, by dropping the result, to start counting afresh before the next step.
QStringList TakeCritical() {
    QMutexLocker lock(&g_log_mutex);
    QStringList taken;
    taken.swap(g_critical);
    return taken;
}

// ---- Files --------------------------------------------------------------------

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that is missing or cannot be opened gives the same empty bytes as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folder when needed and replaces the whole content of an existing file. The file is
// truncated in place rather than swapped for another, which matters to damageMetByARequest(): the
// connection that already has it open then meets the new bytes.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Rows of `sql` on a connection of the test's own to an existing file.
QList<QVariantList> Select(const QString& file, const QString& sql) {
    // Each call gets a connection name of its own. Adding a connection under a name already in use
    // would replace the older one.
    static int next = 0;
    const QString name = QStringLiteral("inspect_%1").arg(next++);
    QList<QVariantList> rows;
    {
        // The database handle and the query live in this inner block because removeDatabase() must
        // not be called while objects still use the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // SQLite creates a missing file when it is opened, so the check for existence keeps a mere
        // look from leaving a database behind. A missing file and a failing statement both give an
        // empty list.
        if (QFileInfo::exists(file) && db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                while (query.next()) {
                    QVariantList row;
                    for (int i = 0; i < query.record().count(); ++i) {
                        row << query.value(i);
                    }
                    rows << row;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The first column of the first row. Without a row the variant is invalid, which callers can tell
// by isValid(); toInt() alone would give 0 for it and hide the difference from a stored 0.
QVariant SelectOne(const QString& file, const QString& sql) {
    const QList<QVariantList> rows = Select(file, sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

// Runs `statements` in order on a connection of the test's own (creating the
// file); false at the first failure.
bool Execute(const QString& file, const QStringList& statements) {
    static int next = 0;
    const QString name = QStringLiteral("setup_%1").arg(next++);
    bool ok = true;
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // After a failure `ok` stays false and the loop skips the remaining statements, so a
        // half-made fixture is reported instead of being built further.
        ok = db.open();
        QSqlQuery query(db);
        for (const QString& statement : statements) {
            if (ok && !query.exec(statement)) {
                qWarning() << statement << query.lastError().text();
                ok = false;
            }
        }
        // The query is finished before the file is closed, so that no open statement keeps hold of
        // the database the provider is about to open.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// ---- Settings files -------------------------------------------------------------

struct Recent {
    QString path;
    // Time and duration are texts, as in the settings file, so a test can also write values that
    // do not parse, such as "not a time" or "abc".
    QString time;
    QString duration;
};

// Writes a settings file that holds the given recent works in their order and replaces any earlier
// one. It has to run before the Rig is made, since the list is imported while the provider starts.
void WriteRecentProjects(const QString& config_dir, const QList<Recent>& list) {
    proto::AppConfig config;
    config.set_default_tempo_value(120.0f);  // present in real files, ignored
    for (const Recent& recent : list) {
        proto::RecentProject* project = config.add_recent_project_list();
        project->set_file_path(recent.path.toStdString());
        project->set_last_modify_time(recent.time.toStdString());
        project->set_duration(recent.duration.toStdString());
    }
    const std::string bytes = config.SerializeAsString();
    // The length is passed along because the serialised message is binary and may contain zero
    // bytes, at which a plain C string would end.
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // In a helper QVERIFY returns from the helper only. The test is marked as failed, but its body
    // goes on.
    QVERIFY(WriteAll(AppConfigFile::GetConfigFilePath(config_dir), data));
    test::CopyToCorpus("VYNOA_RECENT_CORPUS", data);
}

// The value is a variant because the import has to cope with several kinds: a list of texts, a
// single text, or something that is no text at all. The slashes in `path` divide the group into
// nested groups for QSettings, as they do for any reader that opens the group by the same path.
void WriteProjectSingers(const QString& config_dir, const QString& path, const QVariant& value) {
    QSettings settings(QDir(config_dir).filePath(QStringLiteral("project_setting.ini")), QSettings::IniFormat);
    settings.beginGroup(path);
    settings.setValue(QStringLiteral("proj_setting_singer_list"), value);
    settings.endGroup();
    // Writes the file now, so that the provider started next finds the entry on disk.
    settings.sync();
}

// ---- Records ------------------------------------------------------------------

std::shared_ptr<UserWorkInfo> Record(const QString& path, const QStringList& singers, int duration,
                                     const QDateTime& time) {
    // No row id is set here. A record gets one when it is stored, and until then refusals()
    // expects -1.
    auto info = std::make_shared<UserWorkInfo>();
    info->SetPath(path);
    info->SetSingers(singers);
    info->SetDuration(duration);
    info->SetModifyTime(time);
    return info;
}

// Local time, and initTestCase() sets the zone to UTC+8. 09:30:15.250 here is therefore stored as
// 01:30:15.250Z on the same day. The milliseconds are there to show that they survive.
QDateTime BaseTime() {
    return QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15, 250));  // local
}

// Row i of the large fixture: its singers text appears nowhere else in the
// file, which tells on which page the row lies.
QString RowPath(int i) {
    // Four digits with leading zeros, so row 7 is "/works/it's song 0007.vynp3". The apostrophe is
    // in every path, so a statement built by pasting the text in would break.
    return QStringLiteral("/works/it's song %1.vynp3").arg(i, 4, 10, QLatin1Char('0'));
}
// The marker is the singers column as it is stored, with the names joined by an ampersand: row 7
// gives "S0007&X". The fixed width keeps one row's marker from being part of another's, such as
// row 1 within row 10.
QByteArray RowMarker(int i) {
    return QStringLiteral("S%1&X").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
}

QStringList Paths(const QList<std::shared_ptr<UserWorkInfo>>& list) {
    QStringList paths;
    for (const auto& info : list) {
        paths << info->GetPath();
    }
    return paths;
}

// ---- A database on the test's thread --------------------------------------------

// The provider on the test's own thread: each request runs inside its emit,
// so its reply has arrived when the emit returns.
class Rig {
public:
    // `elsewhere`: the ids in use outside the database (none when empty).
    explicit Rig(const QString& root, DatabaseProvider::IdsInUse elsewhere = {})
        : db_dir(QDir(root).filePath(QStringLiteral("db"))), config_dir(QDir(root).filePath(QStringLiteral("config"))) {
        QDir().mkpath(db_dir);
        QDir().mkpath(config_dir);
        hub.Init({test::SettingsIn(config_dir)});
        local = hub.GetLocalProvider();
        db = std::make_unique<DatabaseProvider>(db_dir, config_dir);
        // The observer and the source of used ids are set before SlThreadInit(), because opening
        // the database already runs statements and may import recent works, which need ids.
        db->SetStatementObserver([this](const QString& statement) { statements << statement; });
        db->SetIdsInUseElsewhere(std::move(elsewhere));
        db->InitSn(&hub);
        // The database is opened, created or rebuilt within this call, on the test's thread. Once
        // the constructor returns, the file and the recorded statements can be looked at directly.
        db->SlThreadInit();
    }

    ~Rig() {
        // The database provider goes first, while the hub it was set up with is still whole, and
        // only then are the hub's own providers released.
        db.reset();
        (void)test::ReleaseProviders(hub);
    }

    QString DbPath() const { return QDir(db_dir).filePath(QStringLiteral("vynoa_local.db")); }

    // Asks for the list and takes it from the reply. Anything but exactly one reply gives an empty
    // list, so a test that has to tell a missing reply from an empty one uses a spy of its own, as
    // refusals() does.
    QList<std::shared_ptr<UserWorkInfo>> List() {
        QSignalSpy listed(&hub, &ModelProvider::SnRepGetUserWorksSuccessByDB);
        emit hub.SnReqGetUserWorkInfoListByDB();
        return listed.size() == 1 ? listed[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>()
                                  : QList<std::shared_ptr<UserWorkInfo>>();
    }

    // The new id, or -1 when refused; `echoed` tells whether the reply carried
    // the request's temporary id and record.
    int Insert(const std::shared_ptr<UserWorkInfo>& info, bool* echoed = nullptr, int temp_id = -7) {
        QSignalSpy success(&hub, &ModelProvider::SnRepInsertWorkInfoSuccessByDb);
        QSignalSpy fail(&hub, &ModelProvider::SnRepInsertWorkInfoFailByDb);
        emit hub.SnReqInsertWorkInfoByDB(temp_id, info);
        // Exactly one of the two replies must arrive during the emit. None, or both, is reported
        // as -2, which no test takes for a refusal.
        if (success.size() + fail.size() != 1) {
            return -2;
        }
        const QList<QVariant>& reply = success.isEmpty() ? fail[0] : success[0];
        // The success reply starts with the new row id, followed by the temporary id and the
        // record. The fail reply has no row id, so the same two values sit one place earlier.
        const int offset = success.isEmpty() ? 0 : 1;
        // The records are compared as pointers: the reply has to carry the very object that was
        // sent, not an equal copy.
        if (echoed) {
            *echoed = reply[offset].toInt() == temp_id &&
                      reply[offset + 1].value<std::shared_ptr<UserWorkInfo>>() == info;
        }
        return success.isEmpty() ? -1 : success[0][0].toInt();
    }

    QString db_dir;
    QString config_dir;
    ModelProvider hub;
    QPointer<LocalProvider> local;
    std::unique_ptr<DatabaseProvider> db;
    // Written by the observer, which holds a pointer to this Rig. It is declared after `db` and so
    // would be destroyed before it, but the destructor resets `db` first, and the list is still
    // there as long as a statement can run.
    QStringList statements;
};

// Stores kRows rows (ids 1..kRows) through a provider of its own and returns
// the file's bytes; the rows' records in *rows.
QByteArray LargeDatabase(const QString& root, QList<std::shared_ptr<UserWorkInfo>>* rows) {
    QList<std::shared_ptr<UserWorkInfo>> list;
    for (int i = 1; i <= kRows; ++i) {
        // The marker is taken apart again, so that joining the names on storing gives exactly its
        // text: "S0007&X" becomes the singers S0007 and X. Duration and time grow with the row
        // number, which makes every row distinct and puts the highest number first in the list.
        list << Record(RowPath(i), {QString::fromUtf8(RowMarker(i)).section('&', 0, 0), QStringLiteral("X")}, i,
                       BaseTime().addSecs(i));
    }
    {
        // The block ends the Rig, and with it the connection, before the file is read, so that the
        // bytes are those of a closed database. Storing writes the row ids into the shared
        // records, so the ones handed back through `rows` can be compared by id later.
        Rig rig(root);
        emit rig.hub.SnReqInsertWorkInfoListByDB(list);
    }
    if (rows) {
        *rows = list;
    }
    const QByteArray bytes = ReadAll(QDir(root).filePath(QStringLiteral("db/vynoa_local.db")));
    test::CopyToCorpus("VYNOA_WORKS_DB_CORPUS", bytes);
    return bytes;
}

// The page size is a big-endian number at offset 16 of the header: the bytes 10 00 mean 4096. The
// largest size, 65536, does not fit into two bytes and is written as 1.
int PageSize(const QByteArray& file) {
    const int size = (quint8(file.at(16)) << 8) | quint8(file.at(17));
    return size == 1 ? 65536 : size;
}

// The page (from 0) holding row i: the last copy of its marker, since a page
// split can leave a stale copy in the page it left.
int PageOfRow(const QByteArray& file, int i) {
    const qsizetype at = file.lastIndexOf(RowMarker(i));
    // Whole division turns the offset into a page number: with pages of 4096 bytes, offset 10000
    // lies on page 2. A marker that is no longer in the file gives -1, which the truncated case
    // uses to sort out the rows that were cut off.
    return at < 0 ? -1 : static_cast<int>(at / PageSize(file));
}

// Makes SQLite drop what it cached of the file: a new change counter (and
// the matching "valid for" number, so the header's page count still holds).
void BumpChangeCounter(QByteArray* file) {
    // Each byte goes through quint8 first, because a plain char may be signed and a byte such as
    // ff would then fill the upper bits as well. The number is big-endian: 00 00 00 ff becomes 00
    // 00 01 00.
    quint32 counter = (quint32(quint8(file->at(24))) << 24) | (quint32(quint8(file->at(25))) << 16) |
                      (quint32(quint8(file->at(26))) << 8) | quint32(quint8(file->at(27)));
    ++counter;
    for (int offset : {24, 92}) {
        (*file)[offset] = char(counter >> 24);
        (*file)[offset + 1] = char(counter >> 16);
        (*file)[offset + 2] = char(counter >> 8);
        (*file)[offset + 3] = char(counter);
    }
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
QByteArray RandomBytes(int size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& byte : bytes) {
        byte = char(random.bounded(256));
    }
    return bytes;
}

// Overwrites page `page` (from 0) of `file` with bytes no page holds.
void OverwritePage(QByteArray* file, int page) {
    // As many bytes go in as come out, so the file keeps its length and the other pages stay where
    // they are. Rows on this page are lost, which means callers have to work out which ones those
    // are beforehand, while the markers can still be found.
    const int page_size = PageSize(*file);
    file->replace(qsizetype(page) * page_size, page_size, QByteArray(page_size, char(0x5a)));
}

// Puts entries into the backups' folder `folder`: "dir:<name>" a folder,
// "fifo:<name>" a FIFO, any other name a small file.
bool PutBackupEntries(const QString& folder, const QStringList& entries) {
    QDir().mkpath(folder);
    for (const QString& entry : entries) {
        // The part before the colon is the kind and the part after it the name: "dir:3.vynp3"
        // gives "dir" and "3.vynp3". An entry without a colon has an empty kind, is taken whole as
        // the name and becomes a file.
        const QString kind = entry.section(QLatin1Char(':'), 0, -2);
        const QString path = QDir(folder).filePath(entry.section(QLatin1Char(':'), -1));
        const bool made = kind == QLatin1String("dir")    ? QDir().mkpath(path)
                          : kind == QLatin1String("fifo") ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                                                          : WriteAll(path, "a backup");
        if (!made) {
            return false;
        }
    }
    return true;
}

// Folders are listed too, because what stood at the database's path and was moved aside can itself
// be a folder, as in the "cannot be opened" case.
QStringList CorruptCopies(const QString& db_dir) {
    return QDir(db_dir).entryList({QStringLiteral("vynoa_local.db.corrupt-*")}, QDir::Files | QDir::Dirs,
                                  QDir::Name);
}

}  // namespace

class TestDatabaseProvider : public QObject {
    Q_OBJECT

private:
    // Replaced by init() before each test function and each data row, so no database or settings
    // file carries over from one to the next.
    std::unique_ptr<QTemporaryDir> dir_;

    QString Root() const { return dir_->path(); }

    // After a rebuild: one moved-aside copy named by the time, holding
    // `original` when given; a sound fresh database at version 1 that lists
    // exactly `expected` (same ids and fields) followed by the recent work
    // `recent`; one critical line about it (the log is emptied); and new ids
    // above `max_id`.
    void CheckRebuilt(Rig& rig, const QByteArray& original, const QList<std::shared_ptr<UserWorkInfo>>& expected,
                      const QString& recent, int max_id) {
        // This runs in a helper, where a failing QVERIFY or QCOMPARE ends the helper but not the
        // test that called it. The caller has nothing left to rely on afterwards except in the
        // folder case, which looks at the same copy again.
        const QStringList copies = CorruptCopies(rig.db_dir);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^vynoa_local\\.db\\.corrupt-\\d{14}$")).match(copies[0]).hasMatch(),
                 qPrintable(copies[0]));
        // A null array means there are no bytes to compare, as when a folder stood at the path.
        // The damaged file has to be kept byte for byte, so the test also notices a rebuild that
        // changed it before moving it aside.
        if (!original.isNull()) {
            QCOMPARE(ReadAll(QDir(rig.db_dir).filePath(copies[0])), original);
        }
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("PRAGMA quick_check;")).toString(), QStringLiteral("ok"));
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("PRAGMA user_version;")).toInt(), 1);
        // Other critical lines may be present, such as the statement that met the damage, so the
        // one about the rebuild is picked out by its text. Taking the log also empties it for the
        // caller.
        const QStringList rebuilt = TakeCritical().filter(QStringLiteral("works database damaged"));
        QCOMPARE(rebuilt.size(), 1);
        QVERIFY(rebuilt.first().contains(copies[0]));

        const QList<std::shared_ptr<UserWorkInfo>> list = rig.List();
        // One more than the salvaged rows, for the recent work. A recent entry whose path was
        // salvaged must not add another.
        QCOMPARE(list.size(), expected.size() + 1);
        // The recent work's time (2000) is older than every fixture row.
        QCOMPARE(list.last()->GetPath(), recent);
        // The list is ordered by time, `expected` by row number, so rows are matched by id. This
        // also checks that a salvaged row keeps the id it had.
        QMap<int, std::shared_ptr<UserWorkInfo>> by_id;
        for (const auto& info : list) {
            by_id.insert(info->GetId(), info);
        }
        for (const auto& want : expected) {
            const auto got = by_id.value(want->GetId());
            QVERIFY2(got, qPrintable(QStringLiteral("row %1 is missing").arg(want->GetId())));
            QCOMPARE(got->GetPath(), want->GetPath());
            QCOMPARE(got->GetSingers(), want->GetSingers());
            QCOMPARE(got->GetDuration(), want->GetDuration());
            QCOMPARE(got->GetModifyTime(), want->GetModifyTime());
        }
        // Done last, since it adds a row and would upset the count above. The new id must pass
        // `max_id` even when the rows with the highest ids were lost; with 0 any real id will do.
        QVERIFY(rig.Insert(Record(QStringLiteral("/works/after.vynp3"), {}, 1, QDateTime::currentDateTime())) >
                max_id);
    }

private slots:
    void initTestCase() {
        // A zone away from UTC, so stored and local texts differ.
        qputenv("TZ", "CST-8");
        // Makes the C library read TZ again. The sign in a POSIX zone text counts westward, so
        // "CST-8" means eight hours ahead of UTC: 09:30 local is 01:30 UTC. In a zone equal to
        // UTC, a missing conversion would go unnoticed.
        tzset();
        g_previous_handler = qInstallMessageHandler(CollectCritical);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previous_handler); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Drops lines logged by an earlier test, since many tests end by asking for an empty log
        // or for an exact number of lines.
        TakeCritical();
    }

    void cleanup() { dir_.reset(); }

    // ---- Statements and records ------------------------------------------------

    void createsTheTableWithItsStatement() {
        Rig rig(Root());
        QVERIFY(QFileInfo::exists(rig.DbPath()));
        const QString statement = QStringLiteral(
            "CREATE TABLE vn_work_info_tb\n(\nid INTEGER PRIMARY KEY AUTOINCREMENT,\npath TEXT UNIQUE NOT NULL,\n"
            "duration INTEGER,\nsingers TINYTEXT,\nmodify_time TIMESTAMP NOT NULL\n);");
        QCOMPARE(DatabaseProvider::CreateTableStatement(), statement);
        // The observer was in place before the database was opened, so the statement is seen, and
        // seen exactly once.
        QCOMPARE(rig.statements.count(statement), 1);
        // SQLite keeps the statement without its semicolon.
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                                        "'vn_work_info_tb';"))
                     .toString(),
                 statement.chopped(1));
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("PRAGMA user_version;")).toInt(), 1);
        // With the "delete" journal the database is a single file when at rest, which is what
        // allows the tests to copy, damage and compare it as plain bytes.
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("PRAGMA journal_mode;")).toString(), QStringLiteral("delete"));
        QVERIFY(rig.List().isEmpty());
        QVERIFY(TakeCritical().isEmpty());
    }

    void requestsRunTheirStatements_data() {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QStringList>("expected");
        // Makes a new record for each use, because storing one writes the row id into it and a
        // shared record would carry that into the next row.
        const auto info = [] {
            auto record = Record(QStringLiteral("/w/a.vynp3"), {QStringLiteral("A")}, 5, BaseTime());
            record->SetId(1);
            return record;
        };
        // The new row's id is chosen first, above the highest handed out.
        const QString highest = QStringLiteral(
            "SELECT (SELECT seq FROM sqlite_sequence WHERE name = :name), (SELECT max(id) FROM vn_work_info_tb);");
        const QString insert = QStringLiteral(
            "INSERT INTO vn_work_info_tb (id, path, duration, singers, modify_time) VALUES (:id, :path, :duration, "
            ":singers, :modify_time);");
        QTest::newRow("list") << Request([](ModelProvider* hub) { emit hub->SnReqGetUserWorkInfoListByDB(); })
                              << QStringList{"SELECT * FROM vn_work_info_tb ORDER BY modify_time DESC;"};
        QTest::newRow("insert") << Request([=](ModelProvider* hub) { emit hub->SnReqInsertWorkInfoByDB(3, info()); })
                                << QStringList{highest, insert};
        QTest::newRow("insert list, prepared once")
            << Request([=](ModelProvider* hub) {
                   auto second = info();
                   second->SetPath(QStringLiteral("/w/b.vynp3"));
                   // Two records, but the expected statements name the id query and the INSERT
                   // once each: the statement is prepared once and bound anew for the second
                   // record.
                   emit hub->SnReqInsertWorkInfoListByDB({info(), second});
               })
            << QStringList{highest, insert};
        QTest::newRow("update") << Request([=](ModelProvider* hub) { emit hub->SnReqUpdateUserWorkInfoByDB(info()); })
                                << QStringList{"UPDATE vn_work_info_tb SET path = :path, duration = :duration, singers "
                                               "= :singers, modify_time = :modify_time WHERE id = :id;"};
        // The path reads like SQL on purpose. The observed statement must still show the
        // placeholder, and the test checks afterwards that the table exists.
        QTest::newRow("path") << Request([](ModelProvider* hub) {
            emit hub->SnReqUpdateUserWorkInfoPathByDB(1, QStringLiteral("x'); DROP TABLE vn_work_info_tb;--"));
        }) << QStringList{"UPDATE vn_work_info_tb SET path = :path WHERE id = :id;"};
        QTest::newRow("singers") << Request([](ModelProvider* hub) {
            emit hub->SnReqUpdateUserWorkInfoSingersByDB(1, {QStringLiteral("B"), QStringLiteral("C")});
        }) << QStringList{"UPDATE vn_work_info_tb SET singers = :singers WHERE id = :id;"};
        // An empty singer list is no change at all here: no statement runs, and the stored singers
        // stay. The same goes for an invalid time and an empty list of ids below.
        QTest::newRow("no singers") << Request([](ModelProvider* hub) {
            emit hub->SnReqUpdateUserWorkInfoSingersByDB(1, {});
        }) << QStringList{};
        QTest::newRow("time") << Request([](ModelProvider* hub) {
            emit hub->SnReqUpdateUserWorkInfoModifyTimeByDB(1, BaseTime().addDays(1));
        }) << QStringList{"UPDATE vn_work_info_tb SET modify_time = :modify_time WHERE id = :id;"};
        QTest::newRow("invalid time") << Request([](ModelProvider* hub) {
            emit hub->SnReqUpdateUserWorkInfoModifyTimeByDB(1, QDateTime());
        }) << QStringList{};
        QTest::newRow("delete") << Request([](ModelProvider* hub) {
            emit hub->SnReqDeleteUserWorkInfoListByDB({3, 5, 9});
        }) << QStringList{"DELETE FROM vn_work_info_tb WHERE id in (3, 5, 9);"};
        QTest::newRow("delete nothing") << Request([](ModelProvider* hub) {
            emit hub->SnReqDeleteUserWorkInfoListByDB({});
        }) << QStringList{};
    }

    void requestsRunTheirStatements() {
        QFETCH(Request, request);
        QFETCH(QStringList, expected);
        Rig rig(Root());
        // Drops what the start ran, so that the comparison sees the request alone. The database is
        // empty at this point: updates and deletes match no row, yet they run and must log nothing
        // critical.
        rig.statements.clear();
        request(&rig.hub);
        QCOMPARE(rig.statements, expected);
        QVERIFY(TakeCritical().isEmpty());
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                                        "'vn_work_info_tb';"))
                     .toInt(),
                 1);
    }

    void recordsRoundTrip() {
        Rig rig(Root());
        const QDateTime time = BaseTime();
        // Apostrophes, a Chinese name, an empty singer between two others.
        const auto first = Record(QStringLiteral("/歌/it's mine.vynp3"),
                                  {QStringLiteral("甲"), QString(), QStringLiteral("B")}, 95, time);
        const auto second = Record(QStringLiteral("/w/none.vynp3"), {}, 0, time.addSecs(-3600));
        const auto third = Record(QStringLiteral("/w/newest.vynp3"), {QStringLiteral("C")}, 7, time.addSecs(60));
        bool echoed = false;
        // The temporary id 41 is unlike any row id a new database gives out, so a reply that mixed
        // up the two ids would be noticed.
        const int first_id = rig.Insert(first, &echoed, 41);
        QVERIFY(first_id > 0);
        QVERIFY(echoed);
        QCOMPARE(first->GetId(), first_id);
        QVERIFY(rig.Insert(second) > first_id);
        QVERIFY(rig.Insert(third) > 0);

        // Stored: singers joined, empty text for none; UTC with milliseconds.
        const QList<QVariantList> raw = Select(
            rig.DbPath(),
            QStringLiteral("SELECT path, singers, typeof(singers), modify_time FROM vn_work_info_tb ORDER BY id;"));
        QCOMPARE(raw.size(), 3);
        QCOMPARE(raw[0][0].toString(), first->GetPath());
        // The empty singer keeps its place: three names give two ampersands with nothing between
        // them, and reading the text back has to return three entries.
        QCOMPARE(raw[0][1].toString(), QStringLiteral("甲&&B"));
        QCOMPARE(raw[1][1].toString(), QString());
        // The type is asked for because a NULL would also read as an empty text; having no singers
        // must be stored as text.
        QCOMPARE(raw[1][2].toString(), QStringLiteral("text"));
        QCOMPARE(raw[0][3].toString(), QStringLiteral("2024-03-05T01:30:15.250Z"));

        // Read back newest first, times as local time.
        QList<std::shared_ptr<UserWorkInfo>> list = rig.List();
        QCOMPARE(Paths(list), (QStringList{third->GetPath(), first->GetPath(), second->GetPath()}));
        QCOMPARE(list[1]->GetId(), first_id);
        QCOMPARE(list[1]->GetSingers(), first->GetSingers());
        QCOMPARE(list[1]->GetDuration(), 95);
        QCOMPARE(list[1]->GetModifyTime(), time);
        // Equal moments compare as equal in whatever zone they are written, so the time
        // specification and the clock time are checked separately to show that the value really
        // comes back as local time.
        QCOMPARE(list[1]->GetModifyTime().timeSpec(), Qt::LocalTime);
        QCOMPARE(list[1]->GetModifyTime().time(), time.time());
        QVERIFY(list[2]->GetSingers().isEmpty());

        // Updates keep every value as given.
        const QString moved = QStringLiteral("x'); DROP TABLE vn_work_info_tb;--");
        emit rig.hub.SnReqUpdateUserWorkInfoPathByDB(first_id, moved);
        emit rig.hub.SnReqUpdateUserWorkInfoSingersByDB(first_id, {QStringLiteral("O'Neil"), QStringLiteral("乙")});
        emit rig.hub.SnReqUpdateUserWorkInfoModifyTimeByDB(second->GetId(), time.addDays(1));
        list = rig.List();
        // The second record was an hour older than the first; moved ahead by a day it becomes the
        // newest and leads the list. The first, now under its new path, is last.
        QCOMPARE(Paths(list), (QStringList{second->GetPath(), third->GetPath(), moved}));
        QCOMPARE(list[2]->GetSingers(), (QStringList{"O'Neil", "乙"}));
        QCOMPARE(list[0]->GetModifyTime(), time.addDays(1));

        const auto changed = Record(QStringLiteral("/w/it's changed.vynp3"), {QStringLiteral("D")}, 12,
                                    time.addDays(2));
        // The update finds its row by the id in the record, not by the path, so the path can be
        // changed along with everything else.
        changed->SetId(third->GetId());
        emit rig.hub.SnReqUpdateUserWorkInfoByDB(changed);
        list = rig.List();
        QCOMPARE(list[0]->GetId(), third->GetId());
        QCOMPARE(list[0]->GetPath(), changed->GetPath());
        QCOMPARE(list[0]->GetSingers(), QStringList{"D"});
        QCOMPARE(list[0]->GetDuration(), 12);
        QCOMPARE(list[0]->GetModifyTime(), time.addDays(2));

        // Ids without a row are ignored.
        emit rig.hub.SnReqDeleteUserWorkInfoListByDB({first_id, 999});
        QCOMPARE(Paths(rig.List()), (QStringList{changed->GetPath(), second->GetPath()}));

        // A list insert gives every record its row id, in order.
        const QList<std::shared_ptr<UserWorkInfo>> batch = {
            Record(QStringLiteral("/w/b1.vynp3"), {}, 1, time), Record(QStringLiteral("/w/b2.vynp3"), {}, 2, time)};
        emit rig.hub.SnReqInsertWorkInfoListByDB(batch);
        QVERIFY(batch[0]->GetId() > third->GetId());
        // The two ids follow each other because nothing else is stored between them and this Rig
        // names no ids in use elsewhere.
        QCOMPARE(batch[1]->GetId(), batch[0]->GetId() + 1);
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("SELECT path FROM vn_work_info_tb WHERE id = %1;")
                                             .arg(batch[1]->GetId()))
                     .toString(),
                 QStringLiteral("/w/b2.vynp3"));
        QVERIFY(TakeCritical().isEmpty());
    }

    void refusals() {
        Rig rig(Root());
        const auto stored = Record(QStringLiteral("/w/it's stored.vynp3"), {}, 1, BaseTime());
        const auto other = Record(QStringLiteral("/w/other.vynp3"), {}, 2, BaseTime());
        QVERIFY(rig.Insert(stored) > 0);
        QVERIFY(rig.Insert(other) > 0);
        TakeCritical();

        // A stored path: the fail reply with the same temporary id and
        // record, and one logged error naming the statement.
        const auto twin = Record(stored->GetPath(), {}, 3, BaseTime());
        bool echoed = false;
        QCOMPARE(rig.Insert(twin, &echoed, 12), -1);
        QVERIFY(echoed);
        QCOMPARE(twin->GetId(), -1);
        QStringList critical = TakeCritical();
        QCOMPARE(critical.size(), 1);
        QVERIFY(critical[0].contains(QStringLiteral("[LOG_CAT_DATABASE][vynoa::DatabaseProvider::RecordDbError:")));
        QVERIFY(critical[0].contains(QStringLiteral("UNIQUE")));
        QVERIFY(critical[0].contains(QStringLiteral("\nSQL执行语句：\"INSERT INTO vn_work_info_tb")));

        // A record without a time cannot be stored.
        QCOMPARE(rig.Insert(Record(QStringLiteral("/w/timeless.vynp3"), {}, 0, QDateTime())), -1);
        QCOMPARE(TakeCritical().size(), 1);

        // An update to another row's path leaves the row as it was.
        emit rig.hub.SnReqUpdateUserWorkInfoPathByDB(other->GetId(), stored->GetPath());
        QCOMPARE(TakeCritical().size(), 1);
        QCOMPARE(SelectOne(rig.DbPath(),
                           QStringLiteral("SELECT path FROM vn_work_info_tb WHERE id = %1;").arg(other->GetId()))
                     .toString(),
                 other->GetPath());

        // A list with one stored path stores none of it.
        const QList<std::shared_ptr<UserWorkInfo>> batch = {Record(QStringLiteral("/w/new.vynp3"), {}, 1, BaseTime()),
                                                            Record(stored->GetPath(), {}, 1, BaseTime())};
        // The first record could be stored by itself and the second cannot. The whole list is
        // undone, and the first record must not keep an id for a row that does not exist, so it is
        // back at -1.
        emit rig.hub.SnReqInsertWorkInfoListByDB(batch);
        QCOMPARE(batch[0]->GetId(), -1);
        QCOMPARE(rig.List().size(), 2);
        TakeCritical();

        // The list answers even when its statement fails, with no records.
        QVERIFY(Execute(rig.DbPath(), {QStringLiteral("DROP TABLE vn_work_info_tb;")}));
        // A spy of its own, because List() would return an empty list for a missing reply as well.
        QSignalSpy listed(&rig.hub, &ModelProvider::SnRepGetUserWorksSuccessByDB);
        emit rig.hub.SnReqGetUserWorkInfoListByDB();
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>().isEmpty());
        critical = TakeCritical();
        QCOMPARE(critical.size(), 1);
        QVERIFY(critical[0].contains(QStringLiteral("no such table")));
        QVERIFY(CorruptCopies(rig.db_dir).isEmpty());  // not damage
    }

    // ---- First start, second start ---------------------------------------------------

    void firstStartImportsTheRecentWorks() {
        const QString config_dir = QDir(Root()).filePath(QStringLiteral("config"));
        const QString chinese = QStringLiteral("/作品/我的歌.vynp3");
        const QString no_time = QDir(Root()).filePath(QStringLiteral("no time.vynp3"));
        QVERIFY(WriteAll(no_time, "a project"));
        const QDateTime file_time = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5));
        {
            // The time is set on an open file, and the block closes it before the import looks at
            // it.
            QFile file(no_time);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(file_time, QFileDevice::FileModificationTime));
        }
        // The expected outcome: the first entry for a path wins, so the Chinese one keeps 185 and
        // not 1. An empty path is left out. Durations that are no number or are negative become 0.
        // A time that cannot be read is replaced by the file's own modification time.
        WriteRecentProjects(config_dir, {{chinese, "2024-03-05T09:30:15", "185"},
                                         {QStringLiteral("/w/plain.vynp3"), "2024-03-06T10:00:00.500", "abc"},
                                         {chinese, "2024-04-01T00:00:00", "1"},  // the same path again
                                         {QString(), "2024-04-01T00:00:00", "1"},
                                         {no_time, "not a time", "-3"},
                                         {QStringLiteral("/w/utc.vynp3"), "2024-03-05T00:00:00Z", "9"}});
        WriteProjectSingers(config_dir, chinese, QStringList{QStringLiteral("甲"), QStringLiteral("乙")});
        WriteProjectSingers(config_dir, QStringLiteral("/w/plain.vynp3"), QStringLiteral("solo"));
        WriteProjectSingers(config_dir, QStringLiteral("/w/utc.vynp3"), QRect(1, 2, 3, 4));  // not texts
        // Both files are compared again after the start, since the import may read the settings
        // file and the project but must not write to either.
        const QByteArray settings_before = ReadAll(AppConfigFile::GetConfigFilePath(config_dir));
        const QByteArray project_before = ReadAll(no_time);

        {
            Rig rig(Root());
            const QList<std::shared_ptr<UserWorkInfo>> list = rig.List();
            // Newest first by local time: March 6 at 10:00, March 5 at 09:30, then 00:00 UTC on
            // March 5, which is 08:00 here, and last the file time from 2023.
            QCOMPARE(Paths(list), (QStringList{"/w/plain.vynp3", chinese, "/w/utc.vynp3", no_time}));
            QCOMPARE(list[0]->GetSingers(), QStringList{"solo"});
            QCOMPARE(list[0]->GetDuration(), 0);
            QCOMPARE(list[0]->GetModifyTime(), QDateTime(QDate(2024, 3, 6), QTime(10, 0, 0, 500)));
            QCOMPARE(list[1]->GetSingers(), (QStringList{"甲", "乙"}));
            QCOMPARE(list[1]->GetDuration(), 185);
            QCOMPARE(list[1]->GetModifyTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15)));
            QVERIFY(list[2]->GetSingers().isEmpty());  // not texts
            QCOMPARE(list[2]->GetModifyTime(), QDateTime(QDate(2024, 3, 5), QTime(8, 0)));  // UTC+8
            QCOMPARE(list[3]->GetModifyTime(), file_time);
            QCOMPARE(list[3]->GetDuration(), 0);
            QVERIFY(TakeCritical().isEmpty());
        }
        QCOMPARE(ReadAll(AppConfigFile::GetConfigFilePath(config_dir)), settings_before);
        QCOMPARE(ReadAll(no_time), project_before);

        // Second start: nothing created or imported, whatever the file says.
        WriteRecentProjects(config_dir, {{QStringLiteral("/w/later.vynp3"), "2025-01-01T00:00:00", "1"}});
        // The settings file now names a work that was never imported. The table exists, so the
        // start leaves the list alone and the four rows remain.
        Rig again(Root());
        QVERIFY(again.statements.filter(QStringLiteral("CREATE")).isEmpty());
        QVERIFY(again.statements.filter(QStringLiteral("INSERT")).isEmpty());
        QCOMPARE(again.List().size(), 4);
    }

    // ---- Schema versions ---------------------------------------------------------------

    void startStates_data() {
        QTest::addColumn<QStringList>("setup");  // statements on the file before the start; none: no file
        QTest::addColumn<bool>("empty_file");
        QTest::addColumn<int>("version_after");
        QTest::addColumn<QStringList>("paths_after");  // the list, newest first
        const QString table = DatabaseProvider::CreateTableStatement();
        // Rows as the first releases wrote them: local time without offset.
        const QString older_rows = QStringLiteral(
            "INSERT INTO vn_work_info_tb (path, duration, singers, modify_time) VALUES "
            "('/w/old1.vynp3', 10, 'A&B', '2024-03-05T09:30:15.250'), "
            "('/w/old2.vynp3', 20, '', '2024-03-05T09:00:00');");
        // The recent work is expected only where the table has to be made. Where it was found, in
        // whatever version, the old rows stand alone.
        const QStringList recent_only{"/w/recent.vynp3"};
        const QStringList old_rows{"/w/old1.vynp3", "/w/old2.vynp3"};

        QTest::newRow("no file") << QStringList() << false << 1 << recent_only;
        QTest::newRow("empty file") << QStringList() << true << 1 << recent_only;
        QTest::newRow("version 0, no table")
            << QStringList{"CREATE TABLE other (x INTEGER);"} << false << 1 << recent_only;
        QTest::newRow("version 0 with the table (older release)")
            << QStringList{table, older_rows} << false << 1 << old_rows;
        QTest::newRow("version 1 with the table")
            << QStringList{table, older_rows, "PRAGMA user_version = 1;"} << false << 1 << old_rows;
        QTest::newRow("version 1 without the table")
            << QStringList{"PRAGMA user_version = 1;"} << false << 1 << recent_only;
        // A file from a newer release is used as it is: the version stays 7, and the extra column
        // must not disturb reading the list or storing a row.
        QTest::newRow("newer version")
            << QStringList{table, older_rows, "ALTER TABLE vn_work_info_tb ADD COLUMN rating INTEGER DEFAULT 0;",
                           "PRAGMA user_version = 7;"}
            << false << 7 << old_rows;
    }

    void startStates() {
        QFETCH(QStringList, setup);
        QFETCH(bool, empty_file);
        QFETCH(int, version_after);
        QFETCH(QStringList, paths_after);
        const QString config_dir = QDir(Root()).filePath(QStringLiteral("config"));
        // Written for every row, including those that must not import it. Its absence from the
        // list afterwards is what shows that the import was skipped.
        WriteRecentProjects(config_dir, {{QStringLiteral("/w/recent.vynp3"), "2024-01-01T00:00:00", "3"}});
        const QString db_path = QDir(Root()).filePath(QStringLiteral("db/vynoa_local.db"));
        if (empty_file) {
            QVERIFY(WriteAll(db_path, QByteArray()));
        } else if (!setup.isEmpty()) {
            QVERIFY(Execute(db_path, setup));
        }

        test::CopyToCorpus("VYNOA_WORKS_DB_CORPUS", ReadAll(db_path));
        Rig rig(Root());
        QCOMPARE(SelectOne(db_path, QStringLiteral("PRAGMA user_version;")).toInt(), version_after);
        const QList<std::shared_ptr<UserWorkInfo>> list = rig.List();
        QCOMPARE(Paths(list), paths_after);
        if (paths_after.contains(QStringLiteral("/w/old1.vynp3"))) {
            // Older rows read back at their local times, and are stored in
            // UTC from version 1 on.
            QCOMPARE(list[0]->GetModifyTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15, 250)));
            QCOMPARE(list[0]->GetSingers(), (QStringList{"A", "B"}));
            QCOMPARE(list[1]->GetModifyTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
            QVERIFY(list[1]->GetSingers().isEmpty());
            // A setup that never names user_version leaves the file at version 0, and those rows
            // are rewritten on the start: 09:30:15.250 without an offset becomes 01:30:15.250Z. At
            // version 1 and above the stored text is not checked, only the time read from it.
            if (!setup.join(' ').contains(QStringLiteral("user_version"))) {
                QCOMPARE(SelectOne(db_path, QStringLiteral("SELECT modify_time FROM vn_work_info_tb WHERE path = "
                                                           "'/w/old1.vynp3';"))
                             .toString(),
                         QStringLiteral("2024-03-05T01:30:15.250Z"));
            }
        }
        // Every start state serves requests afterwards.
        QVERIFY(rig.Insert(Record(QStringLiteral("/w/next.vynp3"), {}, 1, QDateTime::currentDateTime())) > 0);
        // The new row carries the current time, which is later than the fixture's, so it must lead
        // the list.
        QCOMPARE(rig.List().first()->GetPath(), QStringLiteral("/w/next.vynp3"));
        QCOMPARE(SelectOne(db_path, QStringLiteral("PRAGMA user_version;")).toInt(), version_after);
        QVERIFY(TakeCritical().isEmpty());
        QVERIFY(CorruptCopies(rig.db_dir).isEmpty());
    }

    // ---- Damage ---------------------------------------------------------------------------

    void damagedFileIsRebuilt_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("garbage") << QStringLiteral("garbage");
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("damaged page") << QStringLiteral("page");
        // A header that names the write-ahead log (a file written in WAL mode,
        // found without its log): setting the journal mode would rewrite the
        // header before the damage is seen.
        QTest::newRow("damaged page, WAL header") << QStringLiteral("page wal");
        QTest::newRow("cannot be opened") << QStringLiteral("folder");
    }

    void damagedFileIsRebuilt() {
        QFETCH(QString, damage);
        const QString config_dir = QDir(Root()).filePath(QStringLiteral("config"));
        const QString db_path = QDir(Root()).filePath(QStringLiteral("db/vynoa_local.db"));
        QList<std::shared_ptr<UserWorkInfo>> rows;
        QByteArray file;
        QList<std::shared_ptr<UserWorkInfo>> expected;
        int max_id = 0;
        if (damage == QLatin1String("garbage")) {
            file = RandomBytes(10000, 26);
        } else if (damage == QLatin1String("folder")) {
            // A folder at the database's path cannot be opened as a file. There are no bytes to
            // compare and no rows to save, so `file` and `expected` stay empty.
            QVERIFY(QDir().mkpath(db_path));
            file = QByteArray();
        } else {
            QTemporaryDir builder;
            file = LargeDatabase(builder.path(), &rows);
            // The rows have to be spread over enough pages that losing some of them leaves a good
            // part readable.
            QVERIFY(file.size() > 8 * PageSize(file));
            max_id = kRows;
            const int page_size = PageSize(file);
            if (damage == QLatin1String("truncated")) {
                // The file ends where the page with row 200 began. After the cut a row counts as
                // kept if its marker can still be found in the bytes that are left.
                const int cut = PageOfRow(file, 200);
                file.truncate(qsizetype(cut) * page_size);
                for (int i = 1; i <= kRows; ++i) {
                    if (PageOfRow(file, i) >= 0) {
                        expected << rows[i - 1];
                    }
                }
            } else {
                const int page = PageOfRow(file, 150);
                for (int i = 1; i <= kRows; ++i) {
                    // Sorted out before the page is overwritten, because afterwards its markers
                    // are gone and the rows on it could not be placed.
                    if (PageOfRow(file, i) != page) {
                        expected << rows[i - 1];
                    }
                }
                OverwritePage(&file, page);
                if (damage == QLatin1String("page wal")) {
                    file[18] = 2;  // write version
                    file[19] = 2;  // read version
                }
            }
            // Checks the fixture itself: some rows must be lost and more than 100 of the 300 kept,
            // or the comparison below would prove little.
            QVERIFY(expected.size() > kRows / 3);
            QVERIFY(expected.size() < kRows);
        }
        if (damage != QLatin1String("folder")) {
            QVERIFY(WriteAll(db_path, file));
        }
        // The recent list: one new path, one path of a readable row (kept once).
        QList<Recent> recent{{QStringLiteral("/w/recent.vynp3"), "2000-01-01T00:00:00", "3"}};
        // The second entry repeats a salvaged path with another time and duration. CheckRebuilt()
        // compares all fields, so it fails if the entry replaces the row or is added beside it.
        if (!expected.isEmpty()) {
            recent << Recent{expected.first()->GetPath(), "2001-01-01T00:00:00", "4"};
        }
        WriteRecentProjects(config_dir, recent);

        Rig rig(Root());
        CheckRebuilt(rig, damage == QLatin1String("folder") ? QByteArray() : file, expected,
                     QStringLiteral("/w/recent.vynp3"), max_id);
        if (damage == QLatin1String("folder")) {
            QVERIFY(QFileInfo(QDir(rig.db_dir).filePath(CorruptCopies(rig.db_dir).first())).isDir());
        }
    }

    // Damage that appears while the program runs is found by the request that
    // meets it, which is then answered from the rebuilt file.
    void damageMetByARequest_data() {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("damaged_row");  // the row whose page is overwritten
        QTest::newRow("list") << false << 100;
        // A new row goes into the last page.
        QTest::newRow("insert") << true << kRows;
    }

    void damageMetByARequest() {
        QFETCH(bool, insert);
        QFETCH(int, damaged_row);
        QList<std::shared_ptr<UserWorkInfo>> rows;
        {
            QTemporaryDir builder;
            QVERIFY(WriteAll(QDir(Root()).filePath(QStringLiteral("db/vynoa_local.db")),
                             LargeDatabase(builder.path(), &rows)));
        }
        // The table is there when the Rig starts, so this work is not imported at first and the
        // list holds exactly 300 rows. It has to appear only after the rebuild.
        WriteRecentProjects(QDir(Root()).filePath(QStringLiteral("config")),
                            {{QStringLiteral("/w/recent.vynp3"), "2000-01-01T00:00:00", "3"}});
        Rig rig(Root());
        QCOMPARE(rig.List().size(), kRows);  // sound so far

        QByteArray file = ReadAll(rig.DbPath());
        const int page = PageOfRow(file, damaged_row);
        QList<std::shared_ptr<UserWorkInfo>> expected;
        for (int i = 1; i <= kRows; ++i) {
            // Rows that share the page are lost with it, so the expected ones are gathered from
            // the sound bytes first.
            if (PageOfRow(file, i) != page) {
                expected << rows[i - 1];
            }
        }
        OverwritePage(&file, page);
        // The provider's connection is still open and may hold the page in its cache. Without the
        // new counter it could answer from there and never meet the damage.
        BumpChangeCounter(&file);
        QVERIFY(WriteAll(rig.DbPath(), file));

        if (insert) {
            const auto record = Record(QStringLiteral("/w/new.vynp3"), {}, 1, QDateTime::currentDateTime());
            bool echoed = false;
            const int id = rig.Insert(record, &echoed);
            QVERIFY(echoed);
            // The overwritten page held row 300, so the highest id among the rows still readable
            // in the table no longer tells how far the ids had gone. The new one must pass 300 all
            // the same.
            QVERIFY(id > kRows);
            // Storing wrote the new id into the record, so CheckRebuilt() can look for it like any
            // salvaged row.
            expected << record;
        } else {
            QSignalSpy listed(&rig.hub, &ModelProvider::SnRepGetUserWorksSuccessByDB);
            emit rig.hub.SnReqGetUserWorkInfoListByDB();
            QCOMPARE(listed.size(), 1);
            QCOMPARE(listed[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>().size(), expected.size() + 1);
        }
        // The failed statement is logged besides the rebuild.
        {
            // Looks at the log without emptying it, because CheckRebuilt() still needs the line
            // about the rebuild. Reading the list directly calls for the lock.
            QMutexLocker lock(&g_log_mutex);
            QVERIFY(!g_critical.filter(QStringLiteral("RecordDbError")).isEmpty());
        }
        CheckRebuilt(rig, file, expected, QStringLiteral("/w/recent.vynp3"), kRows);
    }

    // ---- Ids in use elsewhere ------------------------------------------------------------

    // The names of the backups' folder that keep an id.
    void backupNamesKeepTheirIds_data() {
        // A name keeps an id when it begins with a number from 1 to INT_MAX and, as the rows show,
        // has the project suffix somewhere after it. 0 means that the name keeps none.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("a backup") << "17.vynp3" << 17;
        QTest::newRow("a writer's temporary copy") << "17.vynp3.tmp-Ab12" << 17;
        QTest::newRow("another file of the work") << "17-2.vynp3" << 17;
        QTest::newRow("leading zeros") << "007.vynp3" << 7;
        QTest::newRow("a temporary id") << "1874919283.vynp3" << 1874919283;
        QTest::newRow("the largest id") << "2147483647.vynp3" << INT_MAX;
        // One more than INT_MAX must give 0, not a wrapped or clipped number. The next row has
        // twenty digits, too many even for 64 bits.
        QTest::newRow("past the ids") << "2147483648.vynp3" << 0;
        QTest::newRow("far past the ids") << "99999999999999999999.vynp3" << 0;
        QTest::newRow("zero") << "0.vynp3" << 0;
        QTest::newRow("the marker") << "unsaved_work.marker" << 0;
        QTest::newRow("the offers") << "unsaved_work.offers" << 0;
        QTest::newRow("no id first") << "x17.vynp3" << 0;
        QTest::newRow("a negative number") << "-17.vynp3" << 0;
        QTest::newRow("only the number") << "17" << 0;
        QTest::newRow("another kind of file") << "17.txt" << 0;
        QTest::newRow("the suffix alone") << ".vynp3" << 0;
        // Arabic-Indic digits count as digits in Unicode, but an id is written with the plain ones
        // from 0 to 9.
        QTest::newRow("other digits") << QString::fromUtf8("١٧.vynp3") << 0;
    }

    void backupNamesKeepTheirIds() {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(BackupFolderIds::IdOf(name), id);
    }

    // A new row never takes an id the backups' folder names, whatever the
    // database was found as: lost, cut short by a kill before its table was
    // made, damaged beyond reading, damaged with rows still readable, or
    // sound with rows deleted since. The recent works a first start or a
    // rebuild adds get such ids too; then a single insert and a list of two.
    // -1: refused.
    void newRowsPassTheBackups_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("backups");
        QTest::addColumn<QList<int>>("imported");  // the two recent works' ids, when they are added
        QTest::addColumn<QList<int>>("inserted");

        QTest::newRow("no database, no backups") << "none" << QStringList() << QList<int>{1, 2}
                                                 << QList<int>{3, 4, 5};
        // Ids are handed out upwards and step over the ones taken: with 1, 2 and 4 in the folder
        // the recent works get 3 and 5, and the inserts go on from 6.
        QTest::newRow("no database")
            << "none"
            << QStringList{"1.vynp3", "2.vynp3", "4.vynp3", "unsaved_work.marker", "unsaved_work.offers"}
            << QList<int>{3, 5} << QList<int>{6, 7, 8};
        // Every kind of entry at a backup's name keeps its id; names that
        // hold no id keep none.
        QTest::newRow("empty file (killed before the table was made)")
            << "empty"
            << QStringList{"1.vynp3", "2.vynp3.tmp-Xy12", "dir:3.vynp3", "fifo:5.vynp3", "x4.vynp3", "4", "04.txt"}
            << QList<int>{4, 6} << QList<int>{7, 8, 9};
        // A rebuild killed before its commit leaves the damaged file moved
        // aside and a fresh file without its table: nothing tells the ids
        // the moved-aside file handed out.
        QTest::newRow("rebuild killed before its commit")
            << "killed rebuild" << QStringList{"1.vynp3", "150.vynp3"} << QList<int>{2, 3} << QList<int>{4, 5, 6};
        // A temporary id's backup is skipped, not a floor.
        QTest::newRow("not a database (nothing salvaged)")
            << "garbage" << QStringList{"1.vynp3", "2.vynp3", "1874919283.vynp3"} << QList<int>{3, 4}
            << QList<int>{5, 6, 7};
        // Row 300 is the highest handed out, so counting starts at 301. That id and 303 are taken,
        // which leaves 302 and 304 for the recent works. The backup of row 150 lies below and
        // changes nothing.
        QTest::newRow("damaged page (rows salvaged)")
            << "page" << QStringList{"150.vynp3", "301.vynp3", "303.vynp3", "1874919283.vynp3"}
            << QList<int>{302, 304} << QList<int>{305, 306, 307};
        // Rows 4 and 5 are gone, but their ids are not used again, so counting starts at 6. 6 and
        // 8 are taken: the single insert gets 7 and the list 9 and 10.
        QTest::newRow("sound, rows deleted since")
            << "deleted" << QStringList{"2.vynp3", "6.vynp3", "8.vynp3"} << QList<int>() << QList<int>{7, 9, 10};
        // The last row is INT_MAX - 2 and the folder holds INT_MAX, so one id is left. The single
        // insert takes it, and the list is refused as a whole.
        QTest::newRow("sound, at the last ids")
            << "last" << QStringList{"2147483647.vynp3"} << QList<int>() << QList<int>{INT_MAX - 1, -1, -1};
    }

    void newRowsPassTheBackups() {
        QFETCH(QString, database);
        QFETCH(QStringList, backups);
        QFETCH(QList<int>, imported);
        QFETCH(QList<int>, inserted);
        const QString db_path = QDir(Root()).filePath(QStringLiteral("db/vynoa_local.db"));
        const QString table = DatabaseProvider::CreateTableStatement();
        // arg() fills both places marked %1, so the id also appears in the path, and the unique
        // paths never clash.
        const auto row = [](int id) {
            return QStringLiteral("INSERT INTO vn_work_info_tb (id, path, modify_time) VALUES "
                                  "(%1, '/w/row%1.vynp3', '2024-03-05T01:30:15.250Z');")
                .arg(id);
        };
        if (database == QLatin1String("empty")) {
            QVERIFY(WriteAll(db_path, QByteArray()));
        } else if (database == QLatin1String("killed rebuild")) {
            // A database with 300 rows lies aside and an empty file stands in its place. The
            // expected ids begin at 2, so the start does not consult the copy.
            QTemporaryDir builder;
            QVERIFY(WriteAll(db_path + QStringLiteral(".corrupt-20240305093015"), LargeDatabase(builder.path(), nullptr)));
            QVERIFY(WriteAll(db_path, QByteArray()));
        } else if (database == QLatin1String("garbage")) {
            QVERIFY(WriteAll(db_path, RandomBytes(10000, 126)));
        } else if (database == QLatin1String("page")) {
            QTemporaryDir builder;
            QByteArray file = LargeDatabase(builder.path(), nullptr);
            OverwritePage(&file, PageOfRow(file, 150));
            QVERIFY(WriteAll(db_path, file));
        } else if (database == QLatin1String("deleted")) {
            // The rows are inserted and then deleted, not just left out, because the point is that
            // SQLite remembers the highest id it gave out under AUTOINCREMENT.
            QVERIFY(Execute(db_path, {table, row(1), row(2), row(3), row(4), row(5),
                                      "DELETE FROM vn_work_info_tb WHERE id > 3;", "PRAGMA user_version = 1;"}));
        } else if (database == QLatin1String("last")) {
            QVERIFY(Execute(db_path, {table, row(INT_MAX - 2), "PRAGMA user_version = 1;"}));
        }
        const QString folder = QDir(Root()).filePath(QStringLiteral("auto_backup"));
        QVERIFY(PutBackupEntries(folder, backups));
        const QStringList recent{QStringLiteral("/w/recent-a.vynp3"), QStringLiteral("/w/recent-b.vynp3")};
        WriteRecentProjects(QDir(Root()).filePath(QStringLiteral("config")),
                            {{recent[0], "2000-01-01T00:00:00", "3"}, {recent[1], "2000-01-02T00:00:00", "4"}});

        // Declared before the Rig, whose provider holds a function that refers to it until the Rig
        // is destroyed.
        int asked = 0;
        Rig rig(Root(), [folder, &asked] {
            ++asked;
            return BackupFolderIds::Read(folder);
        });
        QList<int> got_imported;
        for (const QString& path : recent) {
            // A path without a row gives an invalid variant and is left out, so `got_imported`
            // stays empty when nothing was imported.
            const QVariant id =
                SelectOne(rig.DbPath(), QStringLiteral("SELECT id FROM vn_work_info_tb WHERE path = '%1';").arg(path));
            if (id.isValid()) {
                got_imported << id.toInt();
            }
        }
        QCOMPARE(got_imported, imported);
        // The folder is read once for the whole import, not once for each work, and not at all
        // when a start adds no rows.
        QCOMPARE(asked, imported.isEmpty() ? 0 : 1);

        QList<int> got_inserted{rig.Insert(Record(QStringLiteral("/w/new.vynp3"), {}, 1, BaseTime()))};
        const QList<std::shared_ptr<UserWorkInfo>> list = {Record(QStringLiteral("/w/new1.vynp3"), {}, 1, BaseTime()),
                                                           Record(QStringLiteral("/w/new2.vynp3"), {}, 1, BaseTime())};
        emit rig.hub.SnReqInsertWorkInfoListByDB(list);
        got_inserted << list[0]->GetId() << list[1]->GetId();
        QCOMPARE(got_inserted, inserted);
        // The single insert and the list make two requests, so the folder is read twice more, even
        // when a request is refused. Reading it anew lets backups written in the meantime count.
        QCOMPARE(asked, (imported.isEmpty() ? 0 : 1) + 2);  // once for each request
        if (inserted.contains(-1)) {
            QVERIFY(!TakeCritical().filter(QStringLiteral("no work id is left")).isEmpty());
        }

        // The file stays sound, and the rows hold the ids answered.
        QCOMPARE(SelectOne(rig.DbPath(), QStringLiteral("PRAGMA quick_check;")).toString(), QStringLiteral("ok"));
        const QVariant stored = SelectOne(rig.DbPath(), QStringLiteral("SELECT id FROM vn_work_info_tb WHERE path = "
                                                                       "'/w/new2.vynp3';"));
        // Compares the stored row with the id given to the last record; when the list was refused
        // there must be no such row, which reads as -1.
        QCOMPARE(stored.isValid() ? stored.toInt() : -1, inserted.last());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseProvider)
#include "test_database_provider.moc"
