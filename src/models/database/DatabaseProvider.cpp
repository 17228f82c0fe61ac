/*
 * Keeps the list of works in an SQLite file and answers the hub's requests for it. SlThreadInit
 * must run first: it opens and checks the file, then migrates it or, if it is damaged, rebuilds
 * it. Each request runs its statements inside Serve, which watches for damage noted by Prepare,
 * Exec and the transaction helpers, has Recover set the file aside and build a new one, and then
 * repeats the request once. New rows get their ids from NewIds, which stays above the ids already
 * handed out and skips those that backups carry.
 */
#include "models/database/DatabaseProvider.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <climits>

#include "common/Constants.h"
#include "common/FileUtils.h"
#include "models/database/BackupFolderIds.h"
#include "models/database/WorkInfoRow.h"
#include "models/database/WorksDatabaseSalvage.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/AppConfigFile.h"

namespace vynoa {
namespace {

constexpr char kLogCategory[] = "LOG_CAT_DATABASE";
constexpr char kSingerListKey[] = "proj_setting_singer_list";
const QString kDriver = QStringLiteral("QSQLITE");
const QString kBeginFailed = QStringLiteral("开启事务失败");
const QString kRollbackFailed = QStringLiteral("回滚失败");
const QString kCommitFailed = QStringLiteral("提交事务失败");
// SQLite's primary result codes for a damaged file (the driver reports the
// extended codes, whose low byte is the primary one).
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
// Far more than any list of works takes: a larger file is not the program's.
constexpr qint64 kMaxDatabaseBytes = qint64(256) << 20;

// Shared by all providers, so each gets a connection name of its own. Qt keeps connections by
// name, and adding one under a name in use would replace the other.
std::atomic<int> g_next_connection{0};

const QString& Table() {
    return WORK_INFO_TABLE_NAME;
}

// Newest works first. RecordFromRow reads the columns by position, so their order in the table
// matters here.
QString SelectStatement() {
    return QStringLiteral("SELECT * FROM ") + Table() + QStringLiteral(" ORDER BY modify_time DESC;");
}

// Every row is stored with its id: a new row with the one NewIds chose, a
// row the rebuild copies with the id it had (the works centre knows works by
// it).
QString InsertStatement() {
    return QStringLiteral("INSERT INTO ") + Table() +
           QStringLiteral(" (id, path, duration, singers, modify_time) VALUES (:id, :path, :duration, :singers, "
                          ":modify_time);");
}

// The sequence AUTOINCREMENT keeps (the highest id ever handed out, deleted
// rows' too) and the highest row.
QString HighestIdStatement() {
    // Two values in one row; either is NULL when there is no sequence entry or no row yet.
    return QStringLiteral("SELECT (SELECT seq FROM sqlite_sequence WHERE name = :name), (SELECT max(id) FROM ") +
           Table() + QStringLiteral(");");
}

QString UpdateStatement() {
    return QStringLiteral("UPDATE ") + Table() +
           QStringLiteral(" SET path = :path, duration = :duration, singers = :singers, modify_time = :modify_time "
                          "WHERE id = :id;");
}

// The column name also serves as the placeholder's name, so "path" gives "SET path = :path" and
// the caller binds ":path" and ":id". The name is put into the statement as it is and must be a
// column of the table.
QString UpdateColumnStatement(const QString& column) {
    return QStringLiteral("UPDATE ") + Table() + QStringLiteral(" SET %1 = :%1 WHERE id = :id;").arg(column);
}

// Integers only, so the list is written into the statement.
QString DeleteStatement(const QList<int>& ids) {
    // The ids 3 and 7 end up as "WHERE id in (3, 7)".
    QStringList numbers;
    numbers.reserve(ids.size());
    for (int id : ids) {
        numbers << QString::number(id);
    }
    return QStringLiteral("DELETE FROM ") + Table() + QStringLiteral(" WHERE id in (") +
           numbers.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// The files SQLite keeps beside a database while it is in use.
const QStringList& Companions() {
    static const QStringList companions = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return companions;
}

// Keeps the low byte of the code, so the extended code 267 (11 + 256) counts as 11. An error
// without a numeric code, such as one of the driver's own, is not damage.
bool IsDamage(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

// The damage a finished quick check reports, or empty when it said "ok".
QString QuickCheckProblems(QSqlQuery& check) {
    // An intact file yields exactly one row, "ok"; otherwise each row names a problem, and the
    // first three go into the message.
    QStringList problems;
    while (check.next()) {
        problems << check.value(0).toString();
    }
    if (check.lastError().isValid() && IsDamage(check.lastError())) {
        return QStringLiteral("the quick check failed: ") + check.lastError().text();
    }
    if (problems != QStringList{QStringLiteral("ok")}) {
        return QStringLiteral("the quick check found: ") + problems.mid(0, 3).join(QStringLiteral("; "));
    }
    return QString();
}

// The names must match the placeholders of both InsertStatement and UpdateStatement, which share
// these values. The id is passed separately because a new row's id is chosen before the record
// itself carries it.
QList<std::pair<QString, QVariant>> RecordValues(const UserWorkInfo& info, int id) {
    return {{QStringLiteral(":id"), id},
            {QStringLiteral(":path"), info.GetPath()},
            {QStringLiteral(":duration"), info.GetDuration()},
            {QStringLiteral(":singers"), WorkInfoRow::JoinSingers(info.GetSingers())},
            {QStringLiteral(":modify_time"), WorkInfoRow::StoredTime(info.GetModifyTime())}};
}

// Column positions follow CreateTableStatement: id, path, duration, singers, modify_time. A column
// added between them would shift what is read here.
std::shared_ptr<UserWorkInfo> RecordFromRow(const QSqlQuery& query) {
    auto info = std::make_shared<UserWorkInfo>();
    info->SetId(query.value(0).toInt());
    info->SetPath(query.value(1).toString());
    info->SetDuration(query.value(2).toInt());
    info->SetSingers(WorkInfoRow::SplitSingers(query.value(3).toString()));
    info->SetModifyTime(WorkInfoRow::ReadTime(query.value(4)));
    return info;
}

// Into the program's log file too: a database moved aside is something the
// user may ask about.
void LogCritical(std::string_view method, int line, const QString& text) {
    WarnInLog(AppLogLine(kLogCategory, method, line, text), QtCriticalMsg);
}

}  // namespace

// Empty directories stand for the standard ones. Only this constructor makes NewIds consult the
// backup folder; with the other one the function is left empty and no ids are skipped.
DatabaseProvider::DatabaseProvider(QObject* parent) : DatabaseProvider(QString(), QString(), parent) {
    ids_elsewhere_ = [] { return BackupFolderIds::Read(FileUtils::GetAutoBackupDir()); };
}

DatabaseProvider::DatabaseProvider(QString db_dir, QString config_dir, QObject* parent)
    : ModelProviderInterface(parent),
      db_dir_(std::move(db_dir)),
      config_dir_(std::move(config_dir)),
      connection_name_(QStringLiteral("vynoa_works_%1").arg(g_next_connection.fetch_add(1))) {}

DatabaseProvider::~DatabaseProvider() {
    const bool added = db_.isValid();
    if (added && db_.isOpen()) {
        db_.close();
    }
    // The handle must let go of the connection before removeDatabase, or Qt warns that the
    // connection is still in use.
    db_ = QSqlDatabase();
    if (added) {
        QSqlDatabase::removeDatabase(connection_name_);
    }
}

// The connections use Qt's default type, so a request emitted on another thread is queued and runs
// on the thread this object lives in, the one its database connection belongs to.
void DatabaseProvider::InitSn(ModelProvider* hub) {
    hub_ = hub;
    connect(hub, &ModelProvider::SnReqGetUserWorkInfoListByDB, this, &DatabaseProvider::SlLoadUserWorkInfoList);
    connect(hub, &ModelProvider::SnReqInsertWorkInfoByDB, this, &DatabaseProvider::SlInsertWorkInfo);
    connect(hub, &ModelProvider::SnReqInsertWorkInfoListByDB, this, &DatabaseProvider::SlInsertWorkInfoList);
    connect(hub, &ModelProvider::SnReqUpdateUserWorkInfoByDB, this, &DatabaseProvider::SlUpdateUserWorkInfo);
    connect(hub, &ModelProvider::SnReqUpdateUserWorkInfoPathByDB, this, &DatabaseProvider::SlUpdateUserWorkInfoPath);
    connect(hub, &ModelProvider::SnReqUpdateUserWorkInfoSingersByDB, this,
            &DatabaseProvider::SlUpdateUserWorkInfoSingers);
    connect(hub, &ModelProvider::SnReqUpdateUserWorkInfoModifyTimeByDB, this,
            &DatabaseProvider::SlUpdateUserWorkInfoModifyTime);
    connect(hub, &ModelProvider::SnReqDeleteUserWorkInfoListByDB, this, &DatabaseProvider::SlDeleteUserWorkInfoList);
}

// AUTOINCREMENT makes SQLite record the highest id ever used in sqlite_sequence, on which
// HighestId and RaiseSequence rely. UNIQUE on the path makes a second row for the same file fail,
// so callers that add several works filter repeated paths or accept the failure.
QString DatabaseProvider::CreateTableStatement() {
    return QStringList{QStringLiteral("CREATE TABLE ") + Table(),
                       QStringLiteral("("),
                       QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT,"),
                       QStringLiteral("path TEXT UNIQUE NOT NULL,"),
                       QStringLiteral("duration INTEGER,"),
                       QStringLiteral("singers TINYTEXT,"),
                       QStringLiteral("modify_time TIMESTAMP NOT NULL"),
                       QStringLiteral(");")}
        .join(QLatin1Char('\n'));
}

// ---- Opening -----------------------------------------------------------------

void DatabaseProvider::SlThreadInit() {
    if (db_.isValid()) {
        return;  // opened already
    }
    if (db_dir_.isEmpty()) {
        db_dir_ = FileUtils::GetDatabaseDir();
    } else {
        FileUtils::MakeDirIfMissing(db_dir_);
    }
    db_path_ = db_dir_ + QDir::separator() + LOCAL_DB_NAME;
    // Added here and not in the constructor, because Qt allows a connection to be used only on the
    // thread that created it.
    db_ = QSqlDatabase::addDatabase(kDriver, connection_name_);
    db_.setDatabaseName(db_path_);
    const QString damage = OpenAndCheck();
    // Damage goes to Recover, which builds a complete database at the current version, so Migrate
    // is needed only for a file that passed the checks.
    if (!damage.isEmpty()) {
        Recover(damage);
    } else if (db_.isOpen()) {
        Serve([this] { return Migrate(); });
    }
    // A database that does not open (and is not there to be moved aside)
    // stays closed: each request then logs its failed statement.
}

// Returns a description of the damage, or an empty string. Empty does not mean open: a new file
// that cannot be created also ends that way, so the caller asks isOpen as well. The order matters:
// file types are checked before SQLite touches anything, then the file is checked read-only, and
// only then opened for writing.
QString DatabaseProvider::OpenAndCheck() {
    const bool existed = QFileInfo::exists(db_path_);
    if (existed) {
        // SQLite opens the file and its journal itself: each is looked at by
        // the careful reader's rule first (a FIFO would hold this thread for
        // ever, a device or a huge file be read without end); anything else
        // is damage, moved aside as a damaged file is.
        for (const QString& suffix : QStringList{QString()} + Companions()) {
            QString why;
            const QString path = db_path_ + suffix;
            // The database itself has been found to exist, so it is always checked. A companion is
            // checked only if it is there; the link test catches one whose target is missing, for
            // which exists() is false.
            if ((suffix.isEmpty() || QFileInfo::exists(path) || QFileInfo(path).isSymLink()) &&
                FileUtils::CheckRegularFile(path, kMaxDatabaseBytes, &why) != FileUtils::ReadResult::kRead) {
                return QStringLiteral("\"%1\" cannot be used: %2").arg(path, why);
            }
        }
        const QString damage = CheckAsFound();
        if (!damage.isEmpty()) {
            return damage;
        }
    }
    if (!db_.open()) {
        // Only a file that was there can be moved aside, so a failure to create a new one is not
        // reported as damage.
        return existed ? QStringLiteral("it cannot be opened: ") + db_.lastError().text() : QString();
    }
    const QString damage = Configure();
    if (!damage.isEmpty()) {
        return damage;
    }
    // Again on the connection that writes: a journal left by a broken write
    // has been played back into the file by now.
    const QString statement = QStringLiteral("PRAGMA quick_check;");
    QSqlQuery check(db_);
    check.setForwardOnly(true);
    // Run is told not to report, so that damage is logged once, by Recover. Any other failure is
    // logged here, and the database is used without the second check.
    if (!Run(check, statement, {}, false)) {
        if (IsDamage(check.lastError())) {
            return QStringLiteral("the quick check failed: ") + check.lastError().text();
        }
        RecordDbError(check.lastError(), statement);
        return QString();
    }
    return QuickCheckProblems(check);
}

// Runs the quick check over a second, read-only connection and returns the damage found, or an
// empty string. Failures that are not damage also give an empty string, and the file goes on to
// the writing connection.
QString DatabaseProvider::CheckAsFound() {
    // Read only: setting the journal mode rewrites the header of a file that
    // names another mode (a WAL file), which would then be set aside changed.
    // The companion files SQLite makes for reading a WAL file are not the
    // user's: those that were not there before go again.
    QStringList found_companions;
    for (const QString& suffix : Companions()) {
        if (QFileInfo::exists(db_path_ + suffix)) {
            found_companions << suffix;
        }
    }
    const QString name = connection_name_ + QStringLiteral("_check");
    QString damage;
    {
        // The block ends the lives of the query and the handle before removeDatabase is called for
        // their connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        db.setDatabaseName(db_path_);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery check(db);
            check.setForwardOnly(true);
            if (!check.exec(QStringLiteral("PRAGMA quick_check;"))) {
                // Other failures (a journal only a writer can play back) are
                // the writing connection's to meet.
                if (IsDamage(check.lastError())) {
                    damage = QStringLiteral("the quick check failed: ") + check.lastError().text();
                }
            } else {
                damage = QuickCheckProblems(check);
            }
            // Ends the statement first, since SQLite does not fully close a connection with a
            // statement still active.
            check.finish();
            db.close();
        } else if (IsDamage(db.lastError())) {
            damage = QStringLiteral("it cannot be opened: ") + db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    for (const QString& suffix : Companions()) {
        if (!found_companions.contains(suffix)) {
            QFile::remove(db_path_ + suffix);
        }
    }
    return damage;
}

// Only damage is returned. If a setting fails for another reason, it is logged and the connection
// is used with the mode it has.
QString DatabaseProvider::Configure() {
    // A rollback journal, and every commit on the disk before it returns.
    for (const QString& statement : {QStringLiteral("PRAGMA journal_mode = DELETE;"),
                                     QStringLiteral("PRAGMA synchronous = FULL;")}) {
        QSqlQuery query(db_);
        if (!Run(query, statement, {}, false)) {
            if (IsDamage(query.lastError())) {
                return QStringLiteral("it is not a readable database: ") + query.lastError().text();
            }
            RecordDbError(query.lastError(), statement);
        }
    }
    return QString();
}

// Brings the opened file up to the schema the statements expect. It runs inside Serve, so a false
// result together with noted damage leads to recovery and a second run, which then finds the
// version and table that Recover made and changes nothing.
bool DatabaseProvider::Migrate() {
    int version = 0;
    {
        // The block ends this query before any transaction begins, so no open read stands in the
        // way of the schema change or the commit.
        QSqlQuery query(db_);
        if (!Run(query, QStringLiteral("PRAGMA user_version;")) || !query.next()) {
            return false;
        }
        version = query.value(0).toInt();
    }
    const bool has_table = db_.tables().contains(Table(), Qt::CaseSensitive);
    if (version > kSchemaVersion) {
        qInfo().noquote() << APP_LOG_LINE(kLogCategory,
                                          QStringLiteral("schema version %1 of a newer release: used as it is")
                                              .arg(version));
    }
    if (version == 0) {
        // 0 -> 1: a new database gets its table and the recent works of the
        // settings file; a table of an older release keeps its rows (no
        // import), with their times rewritten in UTC.
        if (!Begin()) {
            return false;
        }
        bool done = has_table ? NormaliseStoredTimes() : CreateTable();
        if (done && !has_table) {
            ImportRecentWorks();  // a failed import is undone alone; the table stays
        }
        // SQLite keeps user_version in the file under the same transaction. If a step fails, the
        // version stays 0 and the next start tries the whole migration again.
        done = done && SetUserVersion(1);
        if (!done) {
            Rollback();
            return false;
        }
        return Commit();
    }
    if (!has_table) {
        // A versioned database without the table (not left so by this
        // program): made again, with the recent works, at its version.
        if (!Begin()) {
            return false;
        }
        // The version is left alone here, as it is already above 0; only the table and its rows
        // are made.
        if (!CreateTable()) {
            Rollback();
            return false;
        }
        ImportRecentWorks();
        return Commit();
    }
    // Later schema changes go here: step v -> v + 1 for v from `version` up
    // to kSchemaVersion, each in one transaction that ends by raising
    // user_version.
    return true;
}

bool DatabaseProvider::CreateTable() {
    QSqlQuery query(db_);
    return Run(query, CreateTableStatement());
}

bool DatabaseProvider::SetUserVersion(int version) {
    QSqlQuery query(db_);
    return Run(query, QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

// Reads all times first and writes afterwards, so the table is not changed under a running SELECT.
// Only rows whose normalised time differs are written. The caller holds the transaction, so a
// failure halfway leaves no mix of old and new times.
bool DatabaseProvider::NormaliseStoredTimes() {
    QList<std::pair<int, QVariant>> changed;
    {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!Run(query, QStringLiteral("SELECT id, modify_time FROM ") + Table() + QLatin1Char(';'))) {
            return false;
        }
        while (query.next()) {
            const QVariant stored = query.value(1);
            const QVariant normalised = WorkInfoRow::NormalisedTime(stored);
            if (normalised != stored) {
                changed.append({query.value(0).toInt(), normalised});
            }
        }
        // next() returns false at the end as well as on an error; without this test a read cut
        // short would pass for a complete one.
        if (query.lastError().isValid()) {
            NoteError(query.lastError());
            RecordDbError(query.lastError(), query.lastQuery());
            return false;
        }
    }
    QSqlQuery update(db_);
    const QString statement = UpdateColumnStatement(QStringLiteral("modify_time"));
    for (const auto& [id, time] : std::as_const(changed)) {
        if (!Run(update, statement, {{QStringLiteral(":modify_time"), time}, {QStringLiteral(":id"), id}})) {
            return false;
        }
    }
    return true;
}

// Adds the recent works of the settings file that the table does not have yet. Returns the number
// of rows added, 0 when there is nothing to add, and -1 on failure. It needs an open transaction
// from the caller, and a failure leaves that transaction usable.
int DatabaseProvider::ImportRecentWorks() {
    // No file, no entries (the holder would hand back what an earlier load
    // left in it).
    if (!QFileInfo::exists(AppConfigFile::GetConfigFilePath(config_dir_))) {
        return 0;
    }
    const google::protobuf::RepeatedPtrField<proto::RecentProject> projects =
        AppConfigFile::GetInstance()->Load(config_dir_);
    if (projects.empty()) {
        return 0;
    }
    // Paths already taken, first those in the table, then also those accepted in the loop. They
    // keep the UNIQUE rule on the path from failing the whole batch.
    QSet<QString> stored;
    {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!Run(query, QStringLiteral("SELECT path FROM ") + Table() + QLatin1Char(';'))) {
            return -1;
        }
        while (query.next()) {
            stored.insert(query.value(0).toString());
        }
    }
    // One row per path: the settings file may name a path twice, and after a
    // rebuild the copied rows come first.
    QVariantList paths, durations, singers, times;
    for (const proto::RecentProject& project : projects) {
        const QString path = QString::fromStdString(project.file_path());
        if (path.isEmpty() || stored.contains(path)) {
            continue;
        }
        // Noted at once, so if the settings file names a path twice the first entry wins.
        stored.insert(path);
        // The per-project settings group is named by the path's UTF-8 bytes.
        const QString singers_text = hub_ ? WorkInfoRow::SingersFromSetting(hub_->GetProjectValue(
                                                path.toUtf8().constData(), kSingerListKey, QString()))
                                          : QString();
        const std::shared_ptr<UserWorkInfo> info = WorkInfoRow::FromRecentProject(project, singers_text);
        paths << info->GetPath();
        durations << info->GetDuration();
        singers << WorkInfoRow::JoinSingers(info->GetSingers());
        times << WorkInfoRow::StoredTime(info->GetModifyTime());
    }
    if (paths.isEmpty()) {
        return 0;
    }
    QVariantList ids;
    // All ids are chosen before the insert, one for each path and in the same order.
    if (!NewIds(paths.size(), &ids)) {
        return -1;
    }
    // Inside the caller's transaction: a failed import is undone alone.
    QSqlQuery savepoint(db_);
    if (!Run(savepoint, QStringLiteral("SAVEPOINT recent_works;"))) {
        return -1;
    }
    QSqlQuery insert(db_);
    const QString statement = InsertStatement();
    bool done = Prepare(insert, statement);
    if (done) {
        // execBatch takes the values at one index from every list to make one row, so the five
        // lists must have the same length and order. The loop above appends to all of them or to
        // none.
        insert.bindValue(QStringLiteral(":id"), ids);
        insert.bindValue(QStringLiteral(":path"), paths);
        insert.bindValue(QStringLiteral(":duration"), durations);
        insert.bindValue(QStringLiteral(":singers"), singers);
        insert.bindValue(QStringLiteral(":modify_time"), times);
        done = insert.execBatch();
        if (!done) {
            NoteError(insert.lastError());
            RecordDbError(insert.lastError(), statement);
        }
    }
    // The insert is ended before the savepoint is rolled back, so that no statement of it is still
    // pending.
    insert.finish();
    if (!done) {
        QSqlQuery undo(db_);
        if (!Run(undo, QStringLiteral("ROLLBACK TO recent_works;"), {}, false)) {
            RecordDbError(undo.lastError(), kRollbackFailed);
        }
    }
    // Needed after a failure as well: ROLLBACK TO undoes the changes but leaves the savepoint
    // open, and RELEASE removes it.
    Run(savepoint, QStringLiteral("RELEASE recent_works;"));
    return done ? static_cast<int>(paths.size()) : -1;
}

// ---- Damage ------------------------------------------------------------------

QString DatabaseProvider::MoveAside() {
    // Renames the database and its companions to a free name with the time in it and returns the
    // new path, or an empty string if a rename failed. The connection must be closed before this.
    const QString base = db_path_ + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QStringList& companions = Companions();
    // A name counts as taken if just a companion of it exists, since the companions are moved
    // under the same name.
    const auto taken = [&companions](const QString& name) {
        if (QFileInfo::exists(name)) {
            return true;
        }
        for (const QString& suffix : companions) {
            if (QFileInfo::exists(name + suffix)) {
                return true;
            }
        }
        return false;
    };
    QString target = base;
    // The first try has no number; after that come "-2", "-3" and so on, for files set aside
    // within the same second.
    for (int n = 2; taken(target); ++n) {
        target = base + QStringLiteral("-%1").arg(n);
    }
    // The journal goes with its file: left beside the fresh database, SQLite
    // would play it back into it. If one cannot be moved, nothing is.
    QStringList moved;
    for (const QString& suffix : companions) {
        if (!QFileInfo::exists(db_path_ + suffix)) {
            continue;
        }
        if (!QFile::rename(db_path_ + suffix, target + suffix)) {
            // Puts back the companions moved so far, so the damaged file keeps its own journal
            // beside it.
            for (const QString& back : std::as_const(moved)) {
                QFile::rename(target + back, db_path_ + back);
            }
            return QString();
        }
        moved << suffix;
    }
    // The database file goes last, so until this succeeds the old name still leads to it and the
    // companions can be returned to it.
    if (!QFile::rename(db_path_, target)) {
        for (const QString& back : std::as_const(moved)) {
            QFile::rename(target + back, db_path_ + back);
        }
        return QString();
    }
    return target;
}

bool DatabaseProvider::Recover(const QString& damage) {
    // While this is set, Serve does not start another recovery. Each return below goes through
    // `done`, which clears it; a plain return would switch recovery off for good.
    recovering_ = true;
    const auto done = [this](bool result) {
        recovering_ = false;
        return result;
    };
    const std::string_view method = APP_FUNCTION_NAME;
    // The file must not be in use by this connection while it is renamed, and the open() below has
    // to start on the new, empty file under the old name.
    db_.close();
    const QString kept = MoveAside();
    if (kept.isEmpty()) {
        LogCritical(method, __LINE__,
                    QStringLiteral("works database \"%1\" is damaged (%2) and could not be moved aside; left as it is")
                        .arg(db_path_, damage));
        // Opened again on the damaged file, since no other is available; requests may still
        // succeed on its readable parts.
        db_.open();
        return done(false);
    }
    if (!db_.open()) {
        LogCritical(method, __LINE__,
                    QStringLiteral("works database damaged (%1), kept as \"%2\"; a fresh one cannot be opened: %3")
                        .arg(damage, kept, db_.lastError().text()));
        return done(false);
    }
    Configure();
    // Reads what it can from the file set aside, under a connection name of its own, while db_
    // already stands on the fresh file.
    const WorksDatabaseSalvage::Result salvage = WorksDatabaseSalvage::Read(kept, connection_name_ + "_salvage");
    int copied = 0;
    int refused = 0;
    int imported = 0;
    bool built = Begin();
    if (built) {
        // Goes straight to the current version, as the rows are written in the current form. A
        // version of 0 would make the next start migrate the file again.
        built = CreateTable() && SetUserVersion(kSchemaVersion);
        if (built) {
            QSqlQuery copy(db_);
            const QString statement = InsertStatement();
            for (const WorksDatabaseSalvage::Row& row : salvage.rows) {
                // A row that is refused, for example for a repeated path, is counted and passed
                // over. SQLite undoes only the failing statement, so the rows copied before it
                // remain in the transaction.
                const bool ok = Run(copy, statement,
                                    {{QStringLiteral(":id"), row.id},
                                     {QStringLiteral(":path"), row.path},
                                     {QStringLiteral(":duration"), row.duration},
                                     {QStringLiteral(":singers"), row.singers},
                                     {QStringLiteral(":modify_time"), WorkInfoRow::NormalisedTime(row.modify_time)}},
                                    false);
                ++(ok ? copied : refused);
            }
            // Comes before the import on purpose: the import takes its ids from NewIds, which must
            // already see the old file's highest id. If 57 was the highest, the first imported
            // work gets 58 or more.
            RaiseSequence(salvage.max_id);
            // A failed import returns -1 and counts as 0 here. The copied rows are worth keeping
            // without it.
            imported = std::max(ImportRecentWorks(), 0);
            built = Commit();
        } else {
            Rollback();
        }
    }
    LogCritical(method, __LINE__,
                QStringLiteral("works database damaged (%1), kept as \"%2\"; %3: %4 rows copied, %5 ids unreadable or "
                               "refused%6, %7 recent works of the settings file added")
                    .arg(damage, kept,
                         built ? QStringLiteral("a fresh database was made") : QStringLiteral("making a fresh one failed"))
                    .arg(copied)
                    .arg(salvage.unreadable + refused)
                    .arg(salvage.error.isEmpty() ? QString() : QStringLiteral(" (") + salvage.error + ')')
                    .arg(imported));
    return done(built);
}

bool DatabaseProvider::RaiseSequence(int max_id) {
    // Ids the old file handed out are not handed out again, even those of
    // rows that could not be read: the works centre may still hold them.
    if (max_id <= 0) {
        return true;
    }
    // With copied rows up to 40 and a `max_id` of 57, the sequence is set to 57. If a copied row
    // already has the highest id, its insert has raised the sequence and nothing is left to do. An
    // empty table gives NULL, which reads as 0.
    QSqlQuery query(db_);
    if (!Run(query, QStringLiteral("SELECT max(id) FROM ") + Table() + QLatin1Char(';')) || !query.next() ||
        query.value(0).toInt() >= max_id) {
        return true;
    }
    query.finish();
    // sqlite_sequence has no unique key on the name, so a present entry is deleted and a new one
    // inserted; this works whether or not the table had an entry.
    return Run(query, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = :name;"),
               {{QStringLiteral(":name"), Table()}}) &&
           Run(query, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (:name, :seq);"),
               {{QStringLiteral(":name"), Table()}, {QStringLiteral(":seq"), max_id}});
}

// The larger of the sequence and the highest row. With a sequence of 12 and rows up to 9 the
// result is 12, so the ids of deleted rows 10 to 12 stay retired. NULL reads as 0, and an empty
// table therefore starts at id 1.
bool DatabaseProvider::HighestId(qint64* highest) {
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    const QString statement = HighestIdStatement();
    // Not reported at first, because a missing sequence table makes this fail without anything
    // being wrong with the file.
    if (Run(query, statement, {{QStringLiteral(":name"), Table()}}, false) && query.next()) {
        *highest = std::max(query.value(0).toLongLong(), query.value(1).toLongLong());
        return true;
    }
    // Tells real damage from the missing sequence table: only the latter goes on to the simpler
    // query.
    if (damage_seen_) {
        RecordDbError(query.lastError(), statement);
        return false;
    }
    // A table made without AUTOINCREMENT (no sequence table): its rows.
    query.finish();
    const QString rows = QStringLiteral("SELECT max(id) FROM ") + Table() + QLatin1Char(';');
    if (!Run(query, rows) || !query.next()) {
        return false;
    }
    *highest = query.value(0).toLongLong();
    return true;
}

// Appends `count` free ids in rising order. `ids` must be empty on entry, as its size is what ends
// the loop. With a highest id of 10 and backups that carry 11 and 13, two new ids are 12 and 14.
// Nothing is reserved: the same ids come out again until rows with them are inserted.
bool DatabaseProvider::NewIds(qsizetype count, QVariantList* ids) {
    qint64 id = 0;
    if (!HighestId(&id)) {
        return false;
    }
    // Asked afresh on each call, because backups come and go while the program runs.
    const QSet<int> elsewhere = ids_elsewhere_ ? ids_elsewhere_() : QSet<int>();
    QList<qint64> skipped;
    while (ids->size() < count) {
        ++id;
        // The counter is 64 bits wide, so it can step past INT_MAX and be caught here instead of
        // overflowing. The ids gathered so far are dropped, so the caller gets all it asked for or
        // none.
        if (id > INT_MAX) {
            ids->clear();
            LogCritical(APP_FUNCTION_NAME, __LINE__,
                        QStringLiteral("works database: no work id is left above %1").arg(INT_MAX));
            return false;
        }
        if (elsewhere.contains(static_cast<int>(id))) {
            skipped << id;
        } else {
            ids->append(static_cast<int>(id));
        }
    }
    if (!skipped.isEmpty()) {
        QStringList numbers;
        for (qint64 taken : std::as_const(skipped)) {
            numbers << QString::number(taken);
        }
        WarnInLog(APP_LOG_LINE(kLogCategory, QStringLiteral("new works skip the ids %1: files of the automatic "
                                                            "backups carry them")
                                                 .arg(numbers.join(QStringLiteral(", ")))));
    }
    return true;
}

// ---- Running statements --------------------------------------------------------

void DatabaseProvider::Serve(const std::function<bool()>& attempt) {
    // Runs `attempt`, and once more if it failed, damage was noted and Recover made a fresh
    // database. Failures of other kinds, such as a broken constraint, are not repeated. An attempt
    // may therefore run twice and must reset its results at its start. The second result is not
    // looked at, so callers learn the outcome through variables the attempt sets.
    damage_seen_ = false;
    if (attempt() || !damage_seen_ || recovering_) {
        return;
    }
    if (Recover(QStringLiteral("a statement reported damage"))) {
        // Cleared so that the second run, and HighestId within it, does not see the damage of the
        // old file.
        damage_seen_ = false;
        attempt();
    }
}

// The observer is told of the statement before it is prepared, so it hears of failing ones too.
// With `report` false the error is not logged, but damage is still noted for Serve.
bool DatabaseProvider::Prepare(QSqlQuery& query, const QString& statement, bool report) {
    if (observer_) {
        observer_(statement);
    }
    if (query.prepare(statement)) {
        return true;
    }
    NoteError(query.lastError());
    if (report) {
        RecordDbError(query.lastError(), statement);
    }
    return false;
}

// Binds by name and runs a query that Prepare has already handled, so one prepared statement can
// be run for many rows. `statement` is only used as text for the log.
bool DatabaseProvider::Exec(QSqlQuery& query, const QString& statement, const Bindings& values, bool report) {
    for (const auto& [name, value] : values) {
        query.bindValue(name, value);
    }
    if (query.exec()) {
        return true;
    }
    NoteError(query.lastError());
    if (report) {
        RecordDbError(query.lastError(), statement);
    }
    return false;
}

bool DatabaseProvider::Run(QSqlQuery& query, const QString& statement, const Bindings& values, bool report) {
    return Prepare(query, statement, report) && Exec(query, statement, values, report);
}

bool DatabaseProvider::Begin() {
    if (db_.transaction()) {
        return true;
    }
    NoteError(db_.lastError());
    RecordDbError(db_.lastError(), kBeginFailed);
    return false;
}

// Returns true only when the changes are stored. After false nothing of the transaction is kept
// and a new one can begin.
bool DatabaseProvider::Commit() {
    if (db_.commit()) {
        return true;
    }
    NoteError(db_.lastError());
    RecordDbError(db_.lastError(), kCommitFailed);
    // Not left inside the transaction, or every later one would fail.
    Rollback();
    return false;
}

void DatabaseProvider::Rollback() {
    if (!db_.rollback()) {
        NoteError(db_.lastError());
        RecordDbError(db_.lastError(), kRollbackFailed);
    }
}

void DatabaseProvider::NoteError(const QSqlError& error) {
    // Stays set until Serve clears it, so a harmless error that follows in the same attempt does
    // not hide the damage seen before.
    damage_seen_ = damage_seen_ || IsDamage(error);
}

void DatabaseProvider::RecordDbError(const QSqlError& error, const QString& statement) {
    QString error_text;
    QString statement_text;
    // Written through QDebug for its quoting and escaping, which keep a statement of several lines
    // on one line of the log.
    QDebug(&error_text) << error.text();
    QDebug(&statement_text) << statement;
    LogCritical(APP_FUNCTION_NAME, __LINE__,
                error_text.trimmed() + QLatin1Char('\n') + QStringLiteral("SQL执行语句：") + statement_text.trimmed());
}

// ---- Requests --------------------------------------------------------------------

void DatabaseProvider::SlLoadUserWorkInfoList() {
    QList<std::shared_ptr<UserWorkInfo>> list;
    Serve([&] {
        // Drops rows read by a first run that broke off, or the second would add the same works
        // again.
        list.clear();
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        const QString statement = SelectStatement();
        if (!Run(query, statement)) {
            return false;
        }
        while (query.next()) {
            list << RecordFromRow(query);
        }
        if (query.lastError().isValid()) {
            NoteError(query.lastError());
            RecordDbError(query.lastError(), statement);
            list.clear();
            return false;
        }
        return true;
    });
    // Answers after a failure too, with an empty list, so whoever asked is not left waiting. The
    // answer itself does not tell an empty table from a failed read.
    if (hub_) {
        emit hub_->SnRepGetUserWorksSuccessByDB(list);
    }
}

// Adds one work and answers with its new id or with a failure; `work_temp_id` is handed back
// unchanged so the asker can match the answer to its request. A null record is answered as a
// failure without touching the database.
void DatabaseProvider::SlInsertWorkInfo(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr) {
    bool inserted = false;
    int new_id = -1;
    if (work_info_ptr) {
        Serve([&] {
            QVariantList ids;
            // Chosen inside the attempt: after a recovery the table is a new one, and its highest
            // id has to be asked for again.
            if (!NewIds(1, &ids)) {
                return false;
            }
            QSqlQuery query(db_);
            inserted = Run(query, InsertStatement(), RecordValues(*work_info_ptr, ids.first().toInt()));
            if (inserted) {
                new_id = ids.first().toInt();
            }
            return inserted;
        });
    }
    if (!hub_) {
        return;
    }
    if (inserted) {
        // The record gets its id only once the row is stored, so after a failure it still has the
        // one it came with.
        work_info_ptr->SetId(new_id);
        emit hub_->SnRepInsertWorkInfoSuccessByDb(new_id, work_temp_id, work_info_ptr);
    } else {
        emit hub_->SnRepInsertWorkInfoFailByDb(work_temp_id, work_info_ptr);
    }
}

// Stores all the works or none. One null entry, repeated path or failed insert rolls back the
// whole list, and no signal tells the outcome.
void DatabaseProvider::SlInsertWorkInfoList(QList<std::shared_ptr<vynoa::UserWorkInfo>> work_info_list) {
    if (work_info_list.isEmpty()) {
        return;
    }
    QVariantList ids;
    bool committed = false;
    Serve([&] {
        ids.clear();
        if (!Begin()) {
            return false;
        }
        QSqlQuery query(db_);
        const QString statement = InsertStatement();
        // Prepared once and run for each work below. The ids are taken after Begin, so the read
        // and the inserts belong to the same transaction.
        if (!NewIds(work_info_list.size(), &ids) || !Prepare(query, statement)) {
            Rollback();
            return false;
        }
        for (qsizetype i = 0; i < work_info_list.size(); ++i) {
            const std::shared_ptr<UserWorkInfo>& info = work_info_list.at(i);
            if (!info || !Exec(query, statement, RecordValues(*info, ids.at(i).toInt()))) {
                Rollback();
                return false;
            }
        }
        committed = Commit();
        return committed;
    });
    // Ids are handed to the records only after the commit, so a rolled-back list leaves them
    // untouched. No null check is needed, because a null entry would have prevented the commit.
    if (committed) {
        for (qsizetype i = 0; i < work_info_list.size(); ++i) {
            work_info_list.at(i)->SetId(ids.at(i).toInt());
        }
    }
}

void DatabaseProvider::SlUpdateUserWorkInfo(std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr) {
    if (!work_info_ptr) {
        return;
    }
    // Taken before Serve, so a repeat after a recovery writes the same values. An id that no row
    // has changes nothing and is not an error.
    const Bindings values = RecordValues(*work_info_ptr, work_info_ptr->GetId());
    Serve([&] {
        QSqlQuery query(db_);
        return Run(query, UpdateStatement(), values);
    });
}

void DatabaseProvider::SlUpdateUserWorkInfoPath(int work_info_id, QString new_path) {
    // Fails and is logged if another row already has the new path, because the path column is
    // UNIQUE.
    Serve([&] {
        QSqlQuery query(db_);
        return Run(query, UpdateColumnStatement(QStringLiteral("path")),
                   {{QStringLiteral(":path"), new_path}, {QStringLiteral(":id"), work_info_id}});
    });
}

void DatabaseProvider::SlUpdateUserWorkInfoSingers(int work_info_id, QStringList singers) {
    // An empty list leaves the stored singers as they are; it does not clear them.
    if (singers.isEmpty()) {
        return;
    }
    Serve([&] {
        QSqlQuery query(db_);
        return Run(query, UpdateColumnStatement(QStringLiteral("singers")),
                   {{QStringLiteral(":singers"), WorkInfoRow::JoinSingers(singers)},
                    {QStringLiteral(":id"), work_info_id}});
    });
}

void DatabaseProvider::SlUpdateUserWorkInfoModifyTime(int work_info_id, QDateTime time) {
    // The column is NOT NULL and the list is sorted by it, so a time that is not valid is ignored
    // and the stored one stays.
    if (!time.isValid()) {
        return;
    }
    Serve([&] {
        QSqlQuery query(db_);
        return Run(query, UpdateColumnStatement(QStringLiteral("modify_time")),
                   {{QStringLiteral(":modify_time"), WorkInfoRow::StoredTime(time)},
                    {QStringLiteral(":id"), work_info_id}});
    });
}

void DatabaseProvider::SlDeleteUserWorkInfoList(QList<int> work_info_ids) {
    if (work_info_ids.isEmpty()) {
        return;
    }
    // A repeat after a recovery deletes the rows again in the fresh database, where the salvage
    // may have copied them under the same ids.
    Serve([&] {
        QSqlQuery query(db_);
        return Run(query, DeleteStatement(work_info_ids));
    });
}

}  // namespace vynoa
