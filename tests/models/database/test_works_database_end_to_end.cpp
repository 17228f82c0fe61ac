// The works centre served by the real works database on its own thread, as
// in the program: the first start's import, the list, a row for a project
// file opened by path, the refusal of a stored path, a save, a path change
// and a delete, all read back from the file by a second centre.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "models/ModelsTestSupport.h"
#include "models/database/DatabaseProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/AppConfigFile.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"
#include "models/works/UserWorkCenter.h"
#include "vynoa_config.pb.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

constexpr int kWait = 30000;  // generous: a loaded two-core machine

std::shared_ptr<Work> SmallWork() {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->AddTone(0, QStringLiteral("C大调"));
    work->SetDuration(19200);  // 20 s at 120 BPM
    return work;
}

QStringList Paths(const QList<std::shared_ptr<UserWorkInfo>>& list) {
    QStringList paths;
    for (const auto& info : list) {
        paths << info->GetPath();
    }
    return paths;
}

}  // namespace

class TestWorksDatabaseEndToEnd : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<ModelProvider> hub_;
    QPointer<DatabaseProvider> db_;
    std::unique_ptr<SingerListCache> cache_;
    std::unique_ptr<SingerCenter> singers_;

    QString FilePath(const QString& name) const { return dir_.filePath(name); }

    // Opens and waits: the work's id, or -1 with the failure's tips.
    int Open(UserWorkCenter& centre, int type, int id, const QString& path, QString* tips = nullptr) {
        QSignalSpy success(&centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy fail(&centre, &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        centre.OpenWork(type, id, path);
        if (!QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, kWait)) {
            return -2;
        }
        if (!fail.isEmpty()) {
            if (tips) {
                *tips = fail[0][1].toString();
            }
            return -1;
        }
        return success[0][0].toInt();
    }

    QList<std::shared_ptr<UserWorkInfo>> Load(UserWorkCenter& centre) {
        QSignalSpy loaded(&centre, &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter);
        centre.LoadUserWorkInfos();
        if (loaded.isEmpty() && !loaded.wait(kWait)) {
            return {};
        }
        return loaded[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>();
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        const QString config_dir = FilePath(QStringLiteral("config"));
        QDir().mkpath(config_dir);
        // Two recent works of an older release, B the newer.
        proto::AppConfig config;
        for (const auto& [name, time] : {std::pair<QString, QString>{"a.vynp3", "2024-01-01T10:00:00"},
                                         std::pair<QString, QString>{"b.vynp3", "2024-02-01T10:00:00"}}) {
            QVERIFY(ProjectFileManager().SaveProjectFile(SmallWork(), FilePath(name)));
            proto::RecentProject* project = config.add_recent_project_list();
            project->set_file_path(FilePath(name).toStdString());
            project->set_last_modify_time(time.toStdString());
            project->set_duration("20");
        }
        QFile file(AppConfigFile::GetConfigFilePath(config_dir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string bytes = config.SerializeAsString();
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();

        hub_ = std::make_unique<ModelProvider>();
        DatabaseProvider* created = nullptr;
        hub_->Init({test::SettingsIn(config_dir),
                    {ModelProvider::PROVIDER_DATABASE, true, [&] {
                         return created = new DatabaseProvider(FilePath(QStringLiteral("db")), config_dir);
                     }}});
        db_ = created;
        QVERIFY(db_);
        QVERIFY(db_->thread() != QThread::currentThread());
        cache_ = std::make_unique<SingerListCache>();
        singers_ = std::make_unique<SingerCenter>(hub_.get(), cache_.get());
    }

    void cleanup() {
        singers_.reset();
        cache_.reset();
        QPointer<QThread> thread = db_ ? db_->thread() : nullptr;
        emit hub_->SnRelease();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), kWait);
        delete db_.data();  // its thread has ended
        hub_.reset();
    }

    void servesTheWorksCentre() {
        const QString a = FilePath(QStringLiteral("a.vynp3"));
        const QString b = FilePath(QStringLiteral("b.vynp3"));
        const QString c = FilePath(QStringLiteral("c.vynp3"));
        QVERIFY(ProjectFileManager().SaveProjectFile(SmallWork(), c));
        {
            UserWorkCenter centre(hub_.get(), singers_.get());
            centre.SetAutoBackupInterval(3600 * 1000);

            // Before its list is loaded the centre does not know that A has
            // a row: the database refuses the second row for the path.
            QString tips;
            QCOMPARE(Open(centre, UserWorkCenter::FILE_WORK, -1, a, &tips), -1);
            QCOMPARE(tips, QStringLiteral("保存工程失败"));

            const QList<std::shared_ptr<UserWorkInfo>> imported = Load(centre);
            QCOMPARE(Paths(imported), (QStringList{b, a}));
            const int a_id = imported[1]->GetId();
            const int b_id = imported[0]->GetId();
            QCOMPARE(imported[0]->GetDuration(), 20);
            QCOMPARE(imported[0]->GetModifyTime(), QDateTime(QDate(2024, 2, 1), QTime(10, 0)));

            // A file opened by path gets a row first, then opens under its id.
            QSignalSpy added(&centre, &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
            const int c_id = Open(centre, UserWorkCenter::FILE_WORK, -1, c);
            QVERIFY(c_id > b_id);
            QTRY_COMPARE_WITH_TIMEOUT(added.size(), 1, kWait);
            QCOMPARE(added[0][1].value<std::shared_ptr<UserWorkInfo>>()->GetId(), c_id);

            // Opening a listed work and saving it refreshes its row.
            QCOMPARE(Open(centre, UserWorkCenter::USER_WORK, a_id, QString()), a_id);
            QSignalSpy saved(&centre, &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
            centre.SaveWork(a_id, a, false);
            QVERIFY(saved.wait(kWait));

            const QString moved = FilePath(QStringLiteral("it's moved.vynp3"));
            centre.UpdateWorkPath(c_id, moved);
            centre.DeleteUserWorkInfos({b_id});
            QVERIFY(centre.WaitForJobs(kWait));
        }

        // A second centre, with an empty list, asks the database: what the
        // first one did is in the file (requests run in order on its thread).
        UserWorkCenter second(hub_.get(), singers_.get());
        const QList<std::shared_ptr<UserWorkInfo>> list = Load(second);
        QCOMPARE(Paths(list), (QStringList{a, FilePath(QStringLiteral("it's moved.vynp3"))}));
        QCOMPARE(list[0]->GetDuration(), 20);
        QVERIFY(list[0]->GetModifyTime().secsTo(QDateTime::currentDateTime()) < 600);
    }
};

QTEST_GUILESS_MAIN(TestWorksDatabaseEndToEnd)
#include "test_works_database_end_to_end.moc"
