// Feeds arbitrary bytes to the works database as the content of its file
// "vynoa_local.db": whatever the file holds, the provider must come up
// serving requests (a list answer, a stored insert) from a sound database;
// a file it does not keep must have been moved aside unchanged, never
// deleted or altered.
//
// Seed corpus: the database tests copy every database file they make into
// the folder named by VYNOA_WORKS_DB_CORPUS, e.g.
//   VYNOA_WORKS_DB_CORPUS=$PWD/build-fuzz/corpus/works_database \
//     build/tests/models/database/test_database_provider
//   build-fuzz/tools/fuzz/fuzz_works_database -max_total_time=180 build-fuzz/corpus/works_database
// The files are written under TMPDIR (a memory-backed folder such as
// /dev/shm runs much faster, since every commit is synced).

#include "models/database/DatabaseProvider.h"
#include "models/provider/ModelProvider.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

bool IsSound(const QString& path) {
    bool sound = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz_check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            sound = query.exec(QStringLiteral("PRAGMA quick_check;")) && query.next() &&
                    query.value(0).toString() == QLatin1String("ok");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz_check"));
    return sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_works_database";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qInstallMessageHandler(DropMessage);
        return new QCoreApplication(argc, argv);
    }();
    (void)app;

    QTemporaryDir dir;
    const QString db_dir = dir.filePath(QStringLiteral("db"));
    QDir().mkpath(db_dir);
    const QString path = QDir(db_dir).filePath(QStringLiteral("vynoa_local.db"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return 0;
        }
    }

    vynoa::ModelProvider hub;
    int listed = 0;
    int inserted = 0;
    QObject::connect(&hub, &vynoa::ModelProvider::SnRepGetUserWorksSuccessByDB, [&] { ++listed; });
    QObject::connect(&hub, &vynoa::ModelProvider::SnRepInsertWorkInfoSuccessByDb, [&] { ++inserted; });
    {
        vynoa::DatabaseProvider provider(db_dir, dir.filePath(QStringLiteral("config")));
        provider.InitSn(&hub);
        provider.SlThreadInit();
        emit hub.SnReqGetUserWorkInfoListByDB();
        auto info = std::make_shared<vynoa::UserWorkInfo>();
        info->SetPath(QStringLiteral("/fuzz/a path that no file holds \x01.vynp3"));
        info->SetModifyTime(QDateTime::currentDateTime());
        emit hub.SnReqInsertWorkInfoByDB(1, info);
    }
    if (listed != 1) {
        std::abort();
    }
    // A database of a newer release may refuse the insert; any other file
    // was either good enough to keep or was replaced by a fresh one.
    const QStringList copies = QDir(db_dir).entryList({QStringLiteral("vynoa_local.db.corrupt-*")}, QDir::Files);
    if (copies.size() > 1) {
        std::abort();
    }
    if (!copies.isEmpty()) {
        QFile kept(QDir(db_dir).filePath(copies.first()));
        if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != bytes || inserted != 1 || !IsSound(path)) {
            std::abort();
        }
    }
    return 0;
}
