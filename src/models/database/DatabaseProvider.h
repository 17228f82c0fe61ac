#pragma once
// The works database: the user's list of works (one row per project file) in
// the SQLite file "vynoa_local.db" of the data folder's db folder. Provider
// 5 of the hub, on a thread of its own: it opens (and if need be creates,
// upgrades or rebuilds) the database when its thread starts, and serves the
// hub's eight works-database requests there. The works centre is its client.
//
// Every value reaches SQLite as a bound parameter; only the delete writes its
// integer ids into the statement. A failed statement is logged
// (RecordDbError) and otherwise answered as the hub's signals say: the list
// request always answers, the single insert answers with success or failure.
//
// A new row's id is chosen here, not by SQLite: above every id the table
// has handed out (its AUTOINCREMENT sequence and its rows) and none of the
// ids in use elsewhere (`SetIdsInUseElsewhere`; the program's are the ids the
// automatic backups' folder names, BackupFolderIds). A work's backup and the
// offer of its unsaved edits are known by its id alone, and a database that
// was rebuilt or lost may count from less than they do: a new work never
// takes the id of one whose backup is on the disk. Ids in use elsewhere are
// skipped, not a floor (an unsaved work's temporary id is a random 31-bit
// number); the skipped ones are logged.
//
// Schema versions are kept in PRAGMA user_version: 0 is a database without a
// version (an empty file, or one of the first releases), 1 the current one.
// A database of a newer release is used as it is; its version is never
// lowered.
//
// Damage never loses what was saved. The file is checked as it was found
// (read only, before the journal mode or anything else is set), so a damaged
// file is set aside unchanged. When the file cannot be opened although it
// exists, is not a database, fails SQLite's quick check, or a statement
// reports corruption, the file is moved aside as
// "vynoa_local.db.corrupt-<yyyyMMddHHmmss>" (never deleted), a fresh
// database is made, every row still readable in the old file is copied with
// its id, the sequence is raised to the highest id the old file still tells
// (rows that could no longer be read included), the settings file's recent
// projects are added (paths already stored skipped; new ids as above), and
// the request that met the damage runs again on the fresh file. A file of
// which nothing can be read tells no ids: then the ids in use elsewhere keep
// the new rows off the works whose backups are on the disk.
// Project files are never touched.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

#include "models/provider/ModelProviderInterface.h"
#include "models/records/UserWorkInfo.h"

class QSqlQuery;

namespace vynoa {

class DatabaseProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    // The schema version this build creates and upgrades to.
    static constexpr int kSchemaVersion = 1;

    // The ids in use outside the database, asked whenever new rows are
    // stored (once for a request, again when it runs again after a rebuild),
    // on the provider's thread.
    using IdsInUse = std::function<QSet<int>()>;

    // The data folder's database and settings file; the ids in use elsewhere
    // are those of the automatic backups' folder.
    explicit DatabaseProvider(QObject* parent = nullptr);
    // The database in `db_dir`, the settings file "kestrine_vynoa3.config"
    // in `config_dir` (empty: the data folder's); no ids in use elsewhere
    // until they are set.
    DatabaseProvider(QString db_dir, QString config_dir, QObject* parent = nullptr);
    ~DatabaseProvider() override;

    // Connects the hub's eight works-database requests (automatic type).
    void InitSn(ModelProvider* hub) override;

    // The works table's creation statement, line by line.
    static QString CreateTableStatement();
    // The database file (known once SlThreadInit has run).
    QString GetDatabasePath() const { return db_path_; }
    // Receives each statement text as it is prepared, on the provider's
    // thread (tests).
    void SetStatementObserver(std::function<void(const QString&)> observer) { observer_ = std::move(observer); }
    // Replaces the ids in use elsewhere; before the provider's thread starts.
    void SetIdsInUseElsewhere(IdsInUse ids) { ids_elsewhere_ = std::move(ids); }

public slots:
    void SlThreadInit() override;
    void SlLoadUserWorkInfoList();
    void SlInsertWorkInfo(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);
    void SlInsertWorkInfoList(QList<std::shared_ptr<vynoa::UserWorkInfo>> work_info_list);
    void SlUpdateUserWorkInfo(std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);
    void SlUpdateUserWorkInfoPath(int work_info_id, QString new_path);
    void SlUpdateUserWorkInfoSingers(int work_info_id, QStringList singers);
    void SlUpdateUserWorkInfoModifyTime(int work_info_id, QDateTime time);
    void SlDeleteUserWorkInfoList(QList<int> work_info_ids);

private:
    using Bindings = QList<std::pair<QString, QVariant>>;

    // Opening, checking, upgrading, rebuilding.
    QString OpenAndCheck();  // the damage found, or empty
    QString CheckAsFound();  // likewise, reading the file without changing it
    QString Configure();     // likewise
    bool Migrate();
    bool CreateTable();
    bool SetUserVersion(int version);
    bool NormaliseStoredTimes();
    int ImportRecentWorks();
    bool RaiseSequence(int max_id);
    // The highest id the table has handed out (0: none); false when it
    // cannot be read.
    bool HighestId(qint64* highest);
    // `count` ids for new rows, in order, into `ids` (see the head); false
    // when they cannot be chosen (the failure is logged).
    bool NewIds(qsizetype count, QVariantList* ids);
    bool Recover(const QString& damage);
    QString MoveAside();

    // Runs `attempt` (one request's statements); when it met damage, rebuilds
    // the database and runs it once more.
    void Serve(const std::function<bool()>& attempt);
    // Prepares `statement`, binds `values` and executes it; a failure is
    // reported (unless `report` is false) and noted when it is damage.
    bool Run(QSqlQuery& query, const QString& statement, const Bindings& values = {}, bool report = true);
    bool Prepare(QSqlQuery& query, const QString& statement, bool report = true);
    bool Exec(QSqlQuery& query, const QString& statement, const Bindings& values, bool report = true);
    bool Begin();
    bool Commit();
    void Rollback();
    void NoteError(const QSqlError& error);
    void RecordDbError(const QSqlError& error, const QString& statement);

    ModelProvider* hub_ = nullptr;
    QString db_dir_;
    QString config_dir_;
    QString db_path_;
    QString connection_name_;
    QSqlDatabase db_;
    std::function<void(const QString&)> observer_;
    IdsInUse ids_elsewhere_;
    bool damage_seen_ = false;  // a statement of the running attempt met damage
    bool recovering_ = false;
};

}  // namespace vynoa
