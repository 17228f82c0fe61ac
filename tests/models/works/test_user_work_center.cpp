// Works centre against a fake works database on its own thread: every open
// type and its failure texts, saves and the first-save re-keying, recovery,
// automatic backups, the works list, the order of the signals, and the
// getters from other threads while works open and close.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "models/diagnostics/CrashHandler.h"
#include "models/module/PianoModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "models/works/UnsavedWorkMarker.h"
#include "models/works/UserWorkCenter.h"
#include "support/AudioFixtures.h"
#include "support/DamagedProjects.h"
#include "support/FileSizeLimit.h"
#include "LegacyFileWriter.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;
using test::FakeWorksDatabase;

namespace {

constexpr int kWait = 30000;  // generous: a loaded two-core machine

// The outcome of one open request.
struct Opened {
    bool arrived = false;
    bool ok = false;
    int id = -1;
    std::shared_ptr<Work> work;
    bool is_opened = false;
    QString path;  // failure: the path argument
    QString tips;
};

std::shared_ptr<Work> SmallWork(const QString& singer_id, int notes) {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->AddTone(0, QStringLiteral("C大调"));
    work->SetDuration(19200);  // 20 s at 120 BPM
    auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), singer_id);
    auto pattern = std::make_shared<SingPattern>(0, 1920 * 4);
    for (int i = 0; i < notes; ++i) {
        pattern->AddNote(std::make_shared<Note>(i * 480, 480, 60));
    }
    track->AddPattern(pattern);
    work->AddTrack(track);
    return work;
}

int NoteCount(const std::shared_ptr<Work>& work) {
    int count = 0;
    for (const auto& pattern : work->GetAllSingPatterns()) {
        count += static_cast<int>(pattern->TakeRenderSnapshot().notes.size());
    }
    return count;
}

bool WriteWork(const QString& path, const std::shared_ptr<Work>& work) {
    return ProjectFileManager().SaveProjectFile(work, path);
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

UserWorkInfo Row(int id, const QString& path, const QDateTime& time) {
    UserWorkInfo row;
    row.SetId(id);
    row.SetPath(path);
    row.SetModifyTime(time);
    return row;
}

// Collects warnings from every thread (the backup job warns on the pool).
QMutex g_warnings_mutex;
QStringList g_warnings;
QtMessageHandler g_previous_handler = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) {
        QMutexLocker lock(&g_warnings_mutex);
        g_warnings << message;
    }
    if (g_previous_handler) {
        g_previous_handler(type, context, message);
    }
}

bool HasWarning(const QString& part) {
    QMutexLocker lock(&g_warnings_mutex);
    return std::any_of(g_warnings.cbegin(), g_warnings.cend(), [&](const QString& w) { return w.contains(part); });
}

// Keeps every thread of Qt's global pool busy until released: a job started
// meanwhile waits for a thread, as a job behind a file that does not answer.
class PoolHeld {
public:
    PoolHeld() : count_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < count_; ++i) {
            QThreadPool::globalInstance()->start([this] {
                started_.release();
                go_.acquire();
            });
        }
        started_.acquire(count_);
    }
    ~PoolHeld() { Release(); }
    void Release() {
        go_.release(count_);
        count_ = 0;
    }

private:
    int count_;
    QSemaphore started_;
    QSemaphore go_;
};

}  // namespace

class TestUserWorkCenter : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ModelProvider> hub_;
    FakeWorksDatabase* db_ = nullptr;
    std::unique_ptr<SingerListCache> cache_;
    std::unique_ptr<SingerCenter> singers_;
    std::unique_ptr<UnsavedWorkKeeper> keeper_;
    std::unique_ptr<UserWorkCenter> centre_;

    QString FilePath(const QString& name) const { return dir_->filePath(name); }

    Opened Open(int type, int id, const QString& path) {
        QSignalSpy success(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy fail(centre_.get(), &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        centre_->OpenWork(type, id, path);
        Opened opened;
        // Never inside the call.
        if (!success.isEmpty() || !fail.isEmpty()) {
            return opened;
        }
        opened.arrived = QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, kWait);
        if (!success.isEmpty()) {
            opened.ok = true;
            opened.id = success[0][0].toInt();
            opened.work = success[0][1].value<std::shared_ptr<Work>>();
            opened.is_opened = success[0][2].toBool();
        } else if (!fail.isEmpty()) {
            opened.path = fail[0][0].toString();
            opened.tips = fail[0][1].toString();
        }
        return opened;
    }

    // Fills the centre's list from the database.
    bool SeedList(const QList<UserWorkInfo>& rows) {
        db_->SetWorkList(rows);
        QSignalSpy loaded(centre_.get(), &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter);
        centre_->LoadUserWorkInfos();
        return loaded.wait(kWait);
    }

    // Work `id`, whose backup is written, is offered by the recovery question,
    // as a start after an unclean end leaves it.
    bool OfferRecovery(int id) {
        UnsavedWorkMarker::Mark offer;
        offer.work_id = id;
        return UnsavedWorkMarker::WriteList(keeper_->OffersPath(), {offer}) &&
               keeper_->TakePending() == QList<int>{id};
    }
    bool Offered(int id) const { return keeper_->IsOffered(id); }
    // The editor has the open work `id` marked unsaved.
    void MarkUnsaved(int id) { keeper_->Follow(id); }

    // Saves and waits for the outcome: empty tips on success.
    QString Save(int id, const QString& path, bool is_save_as) {
        QSignalSpy success(centre_.get(), &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
        QSignalSpy fail(centre_.get(), &UserWorkCenter::SnSaveWork2FileFailByWorkCenter);
        centre_->SaveWork(id, path, is_save_as);
        if (!QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, kWait)) {
            return QStringLiteral("no answer");
        }
        if (!fail.isEmpty()) {
            if (fail[0][0].toString() != path || fail[0][2].toBool() != is_save_as) {
                return QStringLiteral("wrong arguments");
            }
            return fail[0][1].toString();
        }
        return success[0][0].toBool() == is_save_as ? QString() : QStringLiteral("wrong flag");
    }

private slots:
    void initTestCase() {
        g_previous_handler = qInstallMessageHandler(CollectWarnings);
    }

    void cleanupTestCase() {
        qInstallMessageHandler(g_previous_handler);
    }

    void init() {
        QDir(FileUtils::GetAutoBackupDir()).removeRecursively();
        dir_ = std::make_unique<QTemporaryDir>();
        hub_ = std::make_unique<ModelProvider>();
        hub_->Init({test::SettingsIn(dir_->filePath(QStringLiteral("config"))), FakeWorksDatabase::Entry(&db_)});
        cache_ = std::make_unique<SingerListCache>();
        singers_ = std::make_unique<SingerCenter>(hub_.get(), cache_.get());
        keeper_ = std::make_unique<UnsavedWorkKeeper>(FileUtils::GetAutoBackupDir());
        centre_ = std::make_unique<UserWorkCenter>(hub_.get(), singers_.get(), keeper_.get());
        // No backup unless a test asks for one.
        centre_->SetAutoBackupInterval(3600 * 1000);
    }

    void cleanup() {
        centre_.reset();
        keeper_.reset();
        singers_.reset();
        cache_.reset();
        QVERIFY(test::ReleaseProviders(*hub_, kWait));
        hub_.reset();
        db_ = nullptr;
    }

    // ---- Opening -------------------------------------------------------------

    void newWorkFromPreferences_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("bpm");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<int>("beat_x");
        QTest::addColumn<int>("beat_y");
        QTest::addColumn<bool>("singer_known");
        QTest::addColumn<float>("expected_bpm");
        QTest::addColumn<QString>("expected_tone");
        QTest::addColumn<int>("expected_x");
        QTest::addColumn<int>("expected_y");

        QTest::newRow("defaults") << 1 << QVariant() << QString() << 0 << 0 << false << 120.0f << "C大调" << 4 << 4;
        QTest::newRow("preferences") << 1 << QVariant(96.5) << "A小调" << 3 << 8 << true << 96.5f << "A小调" << 3
                                     << 8;
        QTest::newRow("any other type") << 7 << QVariant() << QString() << 0 << 0 << true << 120.0f << "C大调" << 4
                                        << 4;
        // Values the loader would refuse give the defaults: the work must
        // reopen. At each limit a value is kept; just past it, the default.
        QTest::newRow("unusable preferences") << 1 << QVariant(1000.0) << "D大调" << -1 << 0 << false << 120.0f
                                              << "D大调" << 4 << 4;
        QTest::newRow("lowest tempo, most beats, shortest note") << 1 << QVariant(30.0) << QString() << 32 << 16
                                                                 << false << 30.0f << "C大调" << 32 << 16;
        QTest::newRow("highest tempo, fewest beats, longest note") << 1 << QVariant(400.0) << QString() << 1 << 1
                                                                   << false << 400.0f << "C大调" << 1 << 1;
        QTest::newRow("just past: 29.9 BPM, 33/3") << 1 << QVariant(29.9) << QString() << 33 << 3 << false << 120.0f
                                                   << "C大调" << 4 << 4;
        QTest::newRow("just past: 400.1 BPM, 0/32") << 1 << QVariant(400.1) << QString() << 0 << 32 << false
                                                    << 120.0f << "C大调" << 4 << 4;
        QTest::newRow("a numerator past, a denominator kept") << 1 << QVariant("nan") << QString() << 33 << 8 << false
                                                              << 120.0f << "C大调" << 4 << 8;
    }

    void newWorkFromPreferences() {
        QFETCH(int, type);
        QFETCH(QVariant, bpm);
        QFETCH(QString, tone);
        QFETCH(int, beat_x);
        QFETCH(int, beat_y);
        QFETCH(bool, singer_known);
        if (bpm.isValid()) {
            hub_->SetValue("preferences", "preferences_bpm", bpm);
        }
        if (!tone.isEmpty()) {
            hub_->SetValue("preferences", "preferences_tone", tone);
        }
        if (beat_x != 0 || beat_y != 0) {
            hub_->SetValue("preferences", "preferences_beat_x", beat_x);
            hub_->SetValue("preferences", "preferences_beat_y", beat_y);
        }
        if (singer_known) {
            auto singer = std::make_shared<AISinger>();
            singer->SetId(SingerCenter::kDefaultSingerId);
            singer->SetFont(QStringLiteral("default-font"));
            singer->SetName(QStringLiteral("默认歌手"));
            singers_->UpdateCollectSinger(singer);
        }
        QList<bool> switched_to_nothing;
        auto switch_connection = connect(PianoModuleService::GetInstance(), &PianoModuleService::SwitchPattern, this,
                                         [&](std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern) {
                                             switched_to_nothing << (!track && !pattern);
                                         });

        const Opened opened = Open(type, -1, QString());
        disconnect(switch_connection);
        QVERIFY(opened.ok);
        QCOMPARE(switched_to_nothing, QList<bool>{true});
        QVERIFY(opened.id > 0);
        QVERIFY(!opened.is_opened);
        const auto& work = opened.work;
        QCOMPARE(work->GetWorkId(), opened.id);
        QCOMPARE(centre_->GetCurrentWorkId(), opened.id);
        QCOMPARE(CrashHandler::GetCurrentWorkId(), opened.id);  // what a crash would record
        QCOMPARE(centre_->GetCurrentWork(), work);
        QVERIFY(centre_->IsNewWork(opened.id));
        QVERIFY(centre_->GetWorkFilePath(opened.id).isEmpty());

        QCOMPARE(work->GetTempoCount(), 1);
        QCOMPARE(work->GetTempo(0)->GetTick(), 0);
        QTEST(work->GetTempo(0)->GetBpm(), "expected_bpm");
        QCOMPARE(work->GetToneCount(), 1);
        QTEST(work->GetTone(0)->GetKey(), "expected_tone");
        QCOMPARE(work->GetBeatCount(), 1);
        QTEST(work->GetBeat(0)->GetNumerator(), "expected_x");
        QTEST(work->GetBeat(0)->GetDenominator(), "expected_y");
        QCOMPARE(work->GetDuration(), 115200);
        QCOMPARE(work->GetLoopStart(), 0);
        QCOMPARE(work->GetLoopEnd(), 7680);
        QCOMPARE(work->GetMaster().GetVolume(), 1.0f);
        QCOMPARE(work->GetTrackCount(), 1);
        const auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0));
        QVERIFY(track);
        QCOMPARE(track->GetAiSingerId(), QStringLiteral("f532206c-47de-4103-9017-cbb91b3f9366"));
        QCOMPARE(track->GetName(), singer_known ? QStringLiteral("默认歌手") : QString());
        QCOMPARE(track->GetPatternCount(), 1);
        const auto pattern = std::static_pointer_cast<SingPattern>(track->GetPattern(0));
        QCOMPARE(pattern->GetType(), 1);
        QCOMPARE(pattern->GetRealPos(), 0);
        QCOMPARE(pattern->GetRealDur(), 21120);
        QCOMPARE(pattern->GetNoteCount(), 0);
        QVERIFY(db_->Requests().isEmpty());  // a new work has no row

        // What the editor saves, it opens.
        const QString path = FilePath(QStringLiteral("new.vynp3"));
        QCOMPARE(Save(opened.id, path, false), QString());
        const std::shared_ptr<Work> reopened = UserWorkCenter::ParseWorkFile(path);
        QVERIFY(reopened);
        QTEST(reopened->GetTempo(0)->GetBpm(), "expected_bpm");
        QTEST(reopened->GetBeat(0)->GetNumerator(), "expected_x");
        QTEST(reopened->GetBeat(0)->GetDenominator(), "expected_y");
    }

    // A work past a limit of a project file is not saved, and the user is
    // told which: the file the loader would refuse is never written.
    void saveRefusedPastALimit() {
        const Opened opened = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(opened.ok);
        QVERIFY(opened.work->ModifyBeat(0, 33, 4));
        const QString path = FilePath(QStringLiteral("past.vynp3"));
        QCOMPARE(Save(opened.id, path, false),
                 QStringLiteral("无法保存：拍号分子范围为1~32，分母只支持1、2、4、8、16"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(centre_->IsNewWork(opened.id));
    }

    void openFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tips_prefix");

        QTest::newRow("recent work without entry") << "unlisted id" << 0 << "打开工程失败，请重试：";
        QTest::newRow("recent work that does not load") << "listed corrupt" << 0 << "打开工程失败，请重试：";
        QTest::newRow("template that does not load") << "corrupt file" << 2 << "打开模版工程失败，请重试：";
        QTest::newRow("file that does not exist") << "missing file" << 3 << "工程不存在：";
        QTest::newRow("legacy file") << "legacy file" << 3 << "打开模版工程失败，请重试：";
        QTest::newRow("recovery without backup") << "no backup" << 4 << "恢复工程失败：";
        QTest::newRow("recovery of a corrupt backup") << "corrupt backup" << 4 << "恢复工程失败：";
    }

    void openFailures() {
        QFETCH(QString, setup);
        QFETCH(int, type);
        QFETCH(QString, tips_prefix);
        const Opened first = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(first.ok);

        const QString corrupt = FilePath(QStringLiteral("corrupt.vynp3"));
        QVERIFY(WriteBytes(corrupt, "not a project"));
        int id = -1;
        QString path;
        QString failed_path;
        if (setup == "unlisted id") {
            id = 5;
            path = FilePath(QStringLiteral("quoted.vynp3"));
            failed_path = path;
        } else if (setup == "listed corrupt") {
            QVERIFY(SeedList({Row(5, corrupt, QDateTime::currentDateTime())}));
            id = 5;
            path = QStringLiteral("ignored");
            failed_path = corrupt;
        } else if (setup == "corrupt file") {
            path = failed_path = corrupt;
        } else if (setup == "missing file") {
            path = failed_path = FilePath(QStringLiteral("gone.vynp3"));
        } else if (setup == "legacy file") {
            path = failed_path = FilePath(QStringLiteral("old.vynp"));
            QVERIFY(WriteBytes(path, "VYNP legacy bytes"));
        } else if (setup == "no backup") {
            id = 31337;
            failed_path = UserWorkCenter::GetAutoBackupPath(id);
        } else if (setup == "corrupt backup") {
            id = 31337;
            failed_path = UserWorkCenter::GetAutoBackupPath(id);
            QVERIFY(WriteBytes(failed_path, "not a project"));
        }

        const Opened opened = Open(type, id, path);
        QVERIFY(opened.arrived);
        QVERIFY(!opened.ok);
        QCOMPARE(opened.path, failed_path);
        QCOMPARE(opened.tips, tips_prefix + failed_path);
        // The open work stays current and open.
        QCOMPARE(centre_->GetCurrentWorkId(), first.id);
        QCOMPARE(centre_->GetCurrentWork(), first.work);
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 0);
    }

    void openListedWorkAndReopenIt() {
        const QString path = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 3)));
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        QVERIFY(SeedList({Row(1, FilePath("newer.vynp3"), old.addDays(1)), Row(5, path, old)}));
        auto voice = std::make_shared<AISinger>();
        voice->SetId(QStringLiteral("voice"));
        voice->SetFont(QStringLiteral("voice-font"));
        voice->SetName(QStringLiteral("声音"));
        singers_->UpdateCollectSinger(voice);

        QSignalSpy modified(centre_.get(), &UserWorkCenter::SnWorkModifyTimeChanged);
        const Opened opened = Open(UserWorkCenter::USER_WORK, 5, QString());
        QVERIFY(opened.ok);
        QCOMPARE(opened.id, 5);
        QVERIFY(!opened.is_opened);
        QCOMPARE(NoteCount(opened.work), 3);
        QCOMPARE(opened.work->GetWorkId(), 5);
        QCOMPARE(centre_->GetWorkFilePath(5), path);
        QVERIFY(!centre_->IsNewWork(5));
        // Opening moves the entry to the top, with its duration and singers.
        QCOMPARE(modified.size(), 1);
        const auto entry = centre_->GetUserWorkInfo(5);
        QCOMPARE(entry->GetDuration(), 20);
        QCOMPARE(entry->GetSingers(), QStringList{"声音"});
        QVERIFY(entry->GetModifyTime() > old.addDays(1));
        QSignalSpy listed(centre_.get(), &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter);
        centre_->LoadUserWorkInfos();
        QCOMPARE(listed.size(), 1);  // answered at once
        const auto list = listed[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0]->GetId(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(db_->Count(FakeWorksDatabase::kUpdate), 1, kWait);
        const auto update = db_->Requests(FakeWorksDatabase::kUpdate).first();
        QCOMPARE(update.id, 5);
        QCOMPARE(update.duration, 20);
        QCOMPARE(update.singers, QStringList{"声音"});

        // Already open: nothing is read (the file is gone now), is_opened.
        QVERIFY(QFile::remove(path));
        const Opened again = Open(UserWorkCenter::USER_WORK, 5, QString());
        QVERIFY(again.ok);
        QVERIFY(again.is_opened);
        QCOMPARE(again.work, opened.work);

        // A listed file opened by its exact path is the listed work.
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 1)));
        const Opened by_path = Open(UserWorkCenter::FILE_WORK, -1, path);
        QVERIFY(by_path.ok);
        QCOMPARE(by_path.id, 5);
        QVERIFY(by_path.is_opened);
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 0);
    }

    void openFileByPath() {
        QVERIFY(SeedList({Row(1, FilePath("other.vynp3"), QDateTime::currentDateTime().addDays(-1))}));
        const QString path = FilePath(QStringLiteral("song.vynp3"));
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 2)));
        db_->ScriptInserts({9});
        QStringList order;
        connect(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, this,
                [&](int id) { order << QStringLiteral("open %1").arg(id); });
        connect(centre_.get(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter, this,
                [&](int id, std::shared_ptr<UserWorkInfo> entry) {
                    order << QStringLiteral("entry %1 %2").arg(id).arg(entry->GetId());
                });

        const Opened opened = Open(UserWorkCenter::FILE_WORK, -1, path);
        QVERIFY(opened.ok);
        QCOMPARE(opened.id, 9);
        QCOMPARE(opened.work->GetWorkId(), 9);
        QCOMPARE(centre_->GetWorkFilePath(9), path);
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"open 9", "entry 9 9"}), kWait);
        const auto insert = db_->Requests(FakeWorksDatabase::kInsert).first();
        QCOMPARE(insert.id, -1);
        QCOMPARE(insert.path, path);
        QCOMPARE(centre_->GetUserWorkInfo(9)->GetPath(), path);

        // Another spelling of a listed file is another file.
        const QString other_spelling = dir_->path() + QStringLiteral("/./song.vynp3");
        db_->ScriptInserts({10});
        const Opened twin = Open(UserWorkCenter::FILE_WORK, -1, other_spelling);
        QVERIFY(twin.ok);
        QCOMPARE(twin.id, 10);
        QVERIFY(twin.work != opened.work);
    }

    // Opens asked for one after another run side by side; the last one asked
    // for is the work open in the end, whichever ends first. Here a file
    // opened by path waits for its row while a later open ends: the earlier
    // file gets its row and entry, and never replaces the later work; a
    // later open that fails overtakes it too (the user's last request was
    // not that file).
    void laterOpenOvertakesAnEarlierOne_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");  // the later open's file
        QTest::addColumn<bool>("later_opens");
        QTest::newRow("a new work") << int(UserWorkCenter::NEW_WORK) << QString() << true;
        QTest::newRow("a listed work") << int(UserWorkCenter::USER_WORK) << QStringLiteral("listed.vynp3") << true;
        QTest::newRow("a missing file") << int(UserWorkCenter::FILE_WORK) << QStringLiteral("gone.vynp3") << false;
    }

    void laterOpenOvertakesAnEarlierOne() {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(bool, later_opens);
        const QString listed = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(listed, SmallWork(QStringLiteral("voice"), 3)));
        QVERIFY(SeedList({Row(4, listed, QDateTime::currentDateTime().addDays(-1))}));
        const QString earlier = FilePath(QStringLiteral("earlier.vynp3"));
        QVERIFY(WriteWork(earlier, SmallWork(QStringLiteral("voice"), 2)));
        db_->ScriptInserts({9});
        db_->HoldInserts();
        QSignalSpy success(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy fail(centre_.get(), &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        QSignalSpy added(centre_.get(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);

        centre_->OpenWork(UserWorkCenter::FILE_WORK, -1, earlier);
        QTRY_COMPARE_WITH_TIMEOUT(db_->Count(FakeWorksDatabase::kInsert), 1, kWait);
        centre_->OpenWork(type, type == UserWorkCenter::USER_WORK ? 4 : -1, name.isEmpty() ? name : FilePath(name));
        QVERIFY(QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, kWait));
        db_->ReleaseInserts();
        QVERIFY(added.wait(kWait));
        QCOMPARE(added[0][0].toInt(), 9);
        QCOMPARE(centre_->GetUserWorkInfo(9)->GetPath(), earlier);
        // The centre has handled the row's answer: nothing more is coming.
        QCOMPARE(success.size(), later_opens ? 1 : 0);
        QCOMPARE(fail.size(), later_opens ? 0 : 1);
        QVERIFY(centre_->GetWorkFilePath(centre_->GetCurrentWorkId()) != earlier);
        if (later_opens) {
            QCOMPARE(centre_->GetCurrentWorkId(), success[0][0].toInt());
        }
    }

    // An open the user gives up (a file that does not answer) gives no
    // outcome, whenever it is given up: before its first step, while its job
    // waits for a thread (it runs later and its result is dropped), or with
    // its job done and its answer not delivered yet. The open work stays, no
    // row is added, and a restore given up before its job has read the
    // backup writes nothing over the listed file; it stays offered. A later
    // open goes through.
    void abandonedOpenGivesNoOutcome_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("moment");
        const struct {
            const char* name;
            UserWorkCenter::WorkOpenType type;
        } kinds[] = {{"listed work", UserWorkCenter::USER_WORK},
                     {"file by path", UserWorkCenter::FILE_WORK},
                     {"template", UserWorkCenter::TEMPLATE_WORK},
                     {"restore", UserWorkCenter::RECOVER_WORK}};
        for (const auto& kind : kinds) {
            for (const char* moment : {"before its first step", "its job waiting for a thread", "its job done"}) {
                QTest::addRow("%s, %s", kind.name, moment) << int(kind.type) << QString::fromLatin1(moment);
            }
        }
    }
    void abandonedOpenGivesNoOutcome() {
        QFETCH(int, type);
        QFETCH(QString, moment);
        const QString listed = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(listed, SmallWork(QStringLiteral("voice"), 1)));
        const QString unlisted = FilePath(QStringLiteral("unlisted.vynp3"));
        QVERIFY(WriteWork(unlisted, SmallWork(QStringLiteral("voice"), 2)));
        QVERIFY(WriteWork(UserWorkCenter::GetAutoBackupPath(5), SmallWork(QStringLiteral("voice"), 6)));
        QVERIFY(SeedList({Row(5, listed, QDateTime::currentDateTime())}));
        QVERIFY(OfferRecovery(5));
        const Opened first = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(first.ok);
        const QByteArray listed_bytes = ReadBytes(listed);
        const int id = type == UserWorkCenter::USER_WORK || type == UserWorkCenter::RECOVER_WORK ? 5 : -1;
        const QString path = type == UserWorkCenter::USER_WORK ? listed : type == UserWorkCenter::RECOVER_WORK ? QString() : unlisted;
        QSignalSpy success(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy fail(centre_.get(), &UserWorkCenter::SnOpenWorkFailByWorkCenter);

        std::unique_ptr<PoolHeld> pool;
        if (moment == QLatin1String("its job waiting for a thread")) {
            pool = std::make_unique<PoolHeld>();
        }
        centre_->OpenWork(type, id, path);
        if (moment != QLatin1String("before its first step")) {
            // The first step runs: its job starts (or waits for a thread).
            QCoreApplication::sendPostedEvents(centre_.get(), QEvent::MetaCall);
        }
        if (moment == QLatin1String("its job done")) {
            QVERIFY(centre_->WaitForJobs(kWait));
        }
        centre_->AbandonOpen();
        if (pool) {
            pool->Release();
        }
        QVERIFY(centre_->WaitForJobs(kWait));
        QCoreApplication::processEvents();
        QVERIFY(centre_->WaitForJobs(kWait));
        QCoreApplication::processEvents();
        QCOMPARE(success.size(), 0);
        QCOMPARE(fail.size(), 0);
        QCOMPARE(centre_->GetCurrentWorkId(), first.id);
        QCOMPARE(centre_->GetCurrentWork(), first.work);
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 0);
        if (type == UserWorkCenter::RECOVER_WORK && moment == QLatin1String("its job done")) {
            // Given up after it was written: the file holds the backup's
            // edits, and the next answer finds it so.
            QCOMPARE(ReadBytes(listed), ReadBytes(UserWorkCenter::GetAutoBackupPath(5)));
        } else {
            QCOMPARE(ReadBytes(listed), listed_bytes);
        }
        QVERIFY(Offered(5));

        // Given up, it is nothing that a later open waits for.
        const Opened later = Open(UserWorkCenter::FILE_WORK, -1, listed);
        QVERIFY(later.ok);
        QCOMPARE(later.id, 5);
    }

    // A path that is not a project file, opened by path: the open failure's
    // text and nothing else. It is loaded before it would be listed, so it
    // gets no entry and no row; the open work stays, and the piano roll keeps
    // its pattern (it is cleared only when another work replaces the open
    // one). None of them blocks: a FIFO nobody writes to, a device that never
    // ends and a file past the size limit are refused without being read.
    void damagedFileByPathAddsNothing_data() {
        test::AddDamagedProjectRows();
    }
    void damagedFileByPathAddsNothing() {
        QFETCH(QString, kind);
        const QString listed = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(SeedList({Row(1, listed, QDateTime::currentDateTime().addDays(-1))}));
        const Opened first = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(first.ok);
        QString error;
        const QString path = test::MakeDamagedProject(kind, dir_->path(), &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        int switches = 0;
        const auto switch_connection =
            connect(PianoModuleService::GetInstance(), &PianoModuleService::SwitchPattern, this, [&] { ++switches; });

        QElapsedTimer clock;
        clock.start();
        const Opened opened = Open(UserWorkCenter::FILE_WORK, -1, path);
        const qint64 took_ms = clock.elapsed();
        disconnect(switch_connection);
        // A job stuck in opening the FIFO would keep the centre from ending.
        while (kind == QLatin1String("FIFO") && !centre_->WaitForJobs(100)) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        QVERIFY(opened.arrived);
        QVERIFY(!opened.ok);
        QCOMPARE(opened.path, path);
        QCOMPARE(opened.tips, QStringLiteral("打开工程失败，请重试：") + path);
        QVERIFY2(took_ms < 10000, qPrintable(QString::number(took_ms)));
        QVERIFY(centre_->WaitForJobs(kWait));
        QCoreApplication::processEvents();
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 0);
        QSignalSpy listed_again(centre_.get(), &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter);
        centre_->LoadUserWorkInfos();
        QCOMPARE(listed_again.size(), 1);
        const auto list = listed_again[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0]->GetPath(), listed);
        QCOMPARE(centre_->GetCurrentWorkId(), first.id);
        QCOMPARE(centre_->GetCurrentWork(), first.work);
        QCOMPARE(switches, 0);
    }

    // A file that loads, refused by the database: the entry leaves the list
    // again, and the work is not opened.
    void fileByPathRefusedByTheDatabase() {
        db_->ScriptInserts({0});
        const QString song = FilePath(QStringLiteral("song.vynp3"));
        QVERIFY(WriteWork(song, SmallWork(QStringLiteral("voice"), 1)));
        const Opened refused = Open(UserWorkCenter::FILE_WORK, -1, song);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.path, QString());
        QCOMPARE(refused.tips, QStringLiteral("保存工程失败"));
        QVERIFY(!centre_->GetUserWorkInfo(-1));
        QSignalSpy listed(centre_.get(), &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter);
        centre_->LoadUserWorkInfos();
        // Empty, so the database is asked.
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, kWait);
        QVERIFY(listed[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>().isEmpty());
        QCOMPARE(centre_->GetCurrentWorkId(), -1);
    }

    // A legacy file opened by path becomes a new, unsaved work that never
    // reaches the works list: the database is not asked for a row.
    void legacyFileByPathOpensAsNewUnlistedWork() {
        QVERIFY(LoadPinyinDictionary());
        QVERIFY(SeedList({Row(1, FilePath("other.vynp3"), QDateTime::currentDateTime().addDays(-1))}));
        const QString path = FilePath(QStringLiteral("old.vynp"));
        QVERIFY(WriteBytes(path, test::WriteLegacyFile(test::SmallLegacyModel(), test::LegacyShape::kSerializer)));

        const Opened opened = Open(UserWorkCenter::FILE_WORK, -1, path);
        QVERIFY(opened.ok);
        QVERIFY(opened.work);
        QVERIFY(opened.id > 0);
        QCOMPARE(opened.work->GetProjectFilePath(), QString());
        QVERIFY(!opened.work->GetTracks().isEmpty());
        QVERIFY(db_->Requests(FakeWorksDatabase::kInsert).isEmpty());
        QVERIFY(!centre_->GetUserWorkInfo(opened.id));
        QCOMPARE(centre_->GetCurrentWorkId(), opened.id);

        // A damaged legacy file is refused without touching the list either.
        const QString broken = FilePath(QStringLiteral("broken.vynp"));
        QVERIFY(WriteBytes(broken, test::LegacyFileHead()));
        QVERIFY(!Open(UserWorkCenter::FILE_WORK, -1, broken).ok);
        QVERIFY(db_->Requests(FakeWorksDatabase::kInsert).isEmpty());
    }

    void templateOpensAsNewWorkWithItsAudio() {
        QDir(dir_->path()).mkpath(QStringLiteral("tpl/audio"));
        const QString path = FilePath(QStringLiteral("tpl/template.vynp3"));
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 4)));
        QString error;
        QVERIFY2(test::MakeToneFile(FilePath("tpl/audio/b_melody.wav"), test::ToneSpec{}, {}, &error),
                 qPrintable(error));
        QVERIFY(test::MakeToneFile(FilePath("tpl/audio/A_drums.wav"), test::ToneSpec{}));
        QVERIFY(WriteBytes(FilePath("tpl/audio/readme.txt"), "not audio"));
        QDir(dir_->path()).mkpath(QStringLiteral("tpl/audio/folder.wav"));

        const Opened opened = Open(UserWorkCenter::TEMPLATE_WORK, -1, path);
        QVERIFY(opened.ok);
        QVERIFY(opened.id > 0);
        QVERIFY(centre_->IsNewWork(opened.id));
        QCOMPARE(opened.work->GetProjectFilePath(), QString());
        QCOMPARE(NoteCount(opened.work), 4);
        QCOMPARE(opened.work->GetTrackCount(), 3);
        QCOMPARE(opened.work->GetTrack(1)->GetType(), 0);
        const auto first_clip = std::static_pointer_cast<AudioTrack>(opened.work->GetTrack(1))->GetPattern(0);
        QVERIFY(first_clip);
        QCOMPARE(opened.work->GetTrack(2)->GetType(), 0);
        QVERIFY(db_->Requests().isEmpty());
    }

    // ---- Saving ----------------------------------------------------------------

    void firstSaveMovesTheWorkToItsRow() {
        centre_->SetAutoBackupInterval(50);
        const Opened opened = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(opened.ok);
        const int temp_id = opened.id;
        const QString temp_backup = UserWorkCenter::GetAutoBackupPath(temp_id);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(temp_backup), kWait);

        db_->ScriptInserts({42});
        const QString path = FilePath(QStringLiteral("first.vynp3"));
        QSignalSpy added(centre_.get(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
        QCOMPARE(Save(temp_id, path, false), QString());
        QVERIFY(QFile::exists(path));
        QCOMPARE(centre_->GetWorkFilePath(centre_->GetCurrentWorkId()), path);  // at once
        QTRY_COMPARE_WITH_TIMEOUT(centre_->GetCurrentWorkId(), 42, kWait);
        QCOMPARE(CrashHandler::GetCurrentWorkId(), 42);
        QCOMPARE(centre_->GetCurrentWork(), opened.work);
        QCOMPARE(opened.work->GetWorkId(), 42);
        QVERIFY(!centre_->IsNewWork(42));
        QVERIFY(!centre_->IsNewWork(temp_id));
        QCOMPARE(centre_->GetWorkFilePath(42), path);
        const auto insert = db_->Requests(FakeWorksDatabase::kInsert).first();
        QCOMPARE(insert.id, temp_id);
        QCOMPARE(insert.path, path);
        QCOMPARE(centre_->GetUserWorkInfo(42)->GetPath(), path);
        QTRY_COMPARE_WITH_TIMEOUT(db_->Count(FakeWorksDatabase::kUpdate), 1, kWait);
        // The new entry is announced once it has its row, and listed.
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0][0].toInt(), 42);
        QCOMPARE(added[0][1].value<std::shared_ptr<UserWorkInfo>>(), centre_->GetUserWorkInfo(42));
        QCOMPARE(centre_->GetUserWorkInfos(), QList<std::shared_ptr<UserWorkInfo>>{centre_->GetUserWorkInfo(42)});

        // The same timer goes on, now into the new id's file; the old file stays.
        const QString backup = UserWorkCenter::GetAutoBackupPath(42);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(backup), kWait);
        QVERIFY(QFile::exists(temp_backup));
        QVERIFY(UserWorkCenter::HasAutoBackup(42));

        // A second save is a plain save: no new row, the entry refreshed.
        QSignalSpy modified(centre_.get(), &UserWorkCenter::SnWorkModifyTimeChanged);
        QCOMPARE(Save(42, path, false), QString());
        QCOMPARE(modified.size(), 1);
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 1);
    }

    void saveAsAndRefusals() {
        const QString listed = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(listed, SmallWork(QStringLiteral("voice"), 2)));
        QVERIFY(SeedList({Row(3, listed, QDateTime::currentDateTime())}));
        const Opened fresh = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(fresh.ok);
        const QString taken = QStringLiteral("该路径不为空或已存在工程文件，请重新选取~");
        // A first save and a save as may not target a listed path.
        QCOMPARE(Save(fresh.id, listed, false), taken);
        QCOMPARE(Save(fresh.id, listed, true), taken);
        QVERIFY(centre_->IsNewWork(fresh.id));
        QCOMPARE(Save(fresh.id, QString(), false), QStringLiteral("工程不存在或保存路径为空~"));
        QCOMPARE(Save(999, FilePath("x.vynp3"), false), QStringLiteral("工程不存在或保存路径为空~"));
        // The usual text, and the system's reason after it.
        QCOMPARE(Save(fresh.id, FilePath("no/such/folder/x.vynp3"), false),
                 QStringLiteral("保存失败，请重试~（文件夹不存在）"));
        QVERIFY(centre_->IsNewWork(fresh.id));
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 0);

        // A listed work saves to its own file; a save as writes a copy only.
        const Opened work = Open(UserWorkCenter::USER_WORK, 3, QString());
        QVERIFY(work.ok);
        std::static_pointer_cast<SingPattern>(
            std::static_pointer_cast<SingTrack>(work.work->GetTrack(0))->GetPattern(0))
            ->AddNote(std::make_shared<Note>(4800, 480, 62));
        QCOMPARE(Save(3, listed, false), QString());
        QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(listed)), 3);
        const QString copy = FilePath(QStringLiteral("copy.vynp3"));
        QCOMPARE(Save(3, copy, true), QString());
        QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(copy)), 3);
        QCOMPARE(centre_->GetWorkFilePath(3), listed);
        QVERIFY(!centre_->GetUserWorkInfo(-1));
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 0);
    }

    // A save as of a work never saved makes the new file the work's file:
    // its path, a list entry and a row (as a first save), its edits clean
    // (SaveMakesWorkFile); once it has a file, a save as writes a copy.
    void saveAsOfANewWorkMakesItsFile() {
        const Opened fresh = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(fresh.ok);
        QVERIFY(centre_->SaveMakesWorkFile(fresh.id, true));
        QVERIFY(centre_->SaveMakesWorkFile(fresh.id, false));
        db_->ScriptInserts({51});
        const QString path = FilePath(QStringLiteral("saved-as.vynp3"));
        QSignalSpy added(centre_.get(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
        QCOMPARE(Save(fresh.id, path, true), QString());
        QCOMPARE(centre_->GetWorkFilePath(centre_->GetCurrentWorkId()), path);
        QTRY_COMPARE_WITH_TIMEOUT(centre_->GetCurrentWorkId(), 51, kWait);
        QCOMPARE(db_->Requests(FakeWorksDatabase::kInsert).first().path, path);
        QCOMPARE(centre_->GetUserWorkInfo(51)->GetPath(), path);
        QCOMPARE(added.size(), 1);
        QVERIFY(!centre_->IsNewWork(51));
        QVERIFY(!centre_->SaveMakesWorkFile(51, true));
        QVERIFY(centre_->SaveMakesWorkFile(51, false));

        const QString copy = FilePath(QStringLiteral("copy.vynp3"));
        QCOMPARE(Save(51, copy, true), QString());
        QVERIFY(QFile::exists(copy));
        QCOMPARE(centre_->GetWorkFilePath(51), path);
        QCOMPARE(db_->Count(FakeWorksDatabase::kInsert), 1);
    }

    // Each opening starts an editing session; every move of the undo stack
    // counts one edit of the current work; backups and saves carry the state
    // they were copied at.
    void editsAreCountedAndTravelWithTheCopies() {
        const Opened first = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(first.ok);
        const EditStamp opened = centre_->GetEditStamp(first.id);
        QVERIFY(opened.session != 0);
        QCOMPARE(opened.generation, quint64(0));
        emit UndoModuleService::GetInstance()->OccursChanged(1);
        emit UndoModuleService::GetInstance()->OccursChanged(0);  // an undo is a change too
        QCOMPARE(centre_->GetEditStamp(first.id), (EditStamp{opened.session, 2}));
        QVERIFY(centre_->BackUpCurrentWorkNow(kWait));
        EditStamp read;
        QVERIFY(ProjectFileManager::ReadEditStamp(UserWorkCenter::GetAutoBackupPath(first.id), &read));
        QCOMPARE(read, (EditStamp{opened.session, 2}));
        emit UndoModuleService::GetInstance()->OccursChanged(1);
        const QString path = FilePath(QStringLiteral("counted.vynp3"));
        QCOMPARE(Save(first.id, path, false), QString());
        QVERIFY(ProjectFileManager::ReadEditStamp(path, &read));
        QCOMPARE(read, (EditStamp{opened.session, 3}));
        // The saved state is what its file holds from now on, as its next
        // backup says; the work itself is not changed by being counted.
        QVERIFY(centre_->BackUpCurrentWorkNow(kWait));
        const auto backup = UserWorkCenter::ParseWorkFile(UserWorkCenter::GetAutoBackupPath(centre_->GetCurrentWorkId()));
        QVERIFY(backup);
        QCOMPARE(backup->GetBaseStamp(), (EditStamp{opened.session, 3}));
        QCOMPARE(first.work->GetEditStamp(), EditStamp());

        // Another opening, even of the same file, is another session.
        const Opened second = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(second.ok);
        QVERIFY(centre_->GetEditStamp(second.id).session != opened.session);
        QCOMPARE(centre_->GetEditStamp(second.id).generation, quint64(0));
        QCOMPARE(centre_->GetEditStamp(first.id), EditStamp());  // closed
    }

    // A save that makes the work's file leaves the unsaved work's marker,
    // in its own job once the file is on the disk, naming only edits made
    // after the save (none yet: the next start offers nothing); a save as of
    // a copy leaves it as it was.
    void saveMovesTheMarkerPastTheSavedEdits() {
        const QString listed = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(listed, SmallWork(QStringLiteral("voice"), 2)));
        QVERIFY(SeedList({Row(3, listed, QDateTime::currentDateTime())}));
        const Opened work = Open(UserWorkCenter::USER_WORK, 3, QString());
        QVERIFY(work.ok);
        emit UndoModuleService::GetInstance()->OccursChanged(1);
        MarkUnsaved(3);
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWait));
        const EditStamp edited = centre_->GetEditStamp(3);
        UnsavedWorkMarker::Mark read;
        QCOMPARE(Save(3, FilePath(QStringLiteral("copy.vynp3")), true), QString());
        QVERIFY(UnsavedWorkMarker::ReadMark(keeper_->MarkerPath(), &read));
        QCOMPARE(read.edits, edited);
        // Moved on when the answer reaches the UI thread.
        QList<EditStamp> marker_at_answer;
        const QMetaObject::Connection watch =
            connect(centre_.get(), &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter, this, [&] {
                UnsavedWorkMarker::Mark at_answer;
                UnsavedWorkMarker::ReadMark(keeper_->MarkerPath(), &at_answer);
                marker_at_answer << at_answer.edits;
            });
        centre_->SaveWork(3, listed, false);
        QTRY_COMPARE_WITH_TIMEOUT(marker_at_answer.size(), 1, kWait);
        disconnect(watch);
        QCOMPARE(marker_at_answer, (QList<EditStamp>{{edited.session, edited.generation + 1}}));
        QVERIFY(centre_->BackUpCurrentWorkNow(kWait));
        UnsavedWorkKeeper next(FileUtils::GetAutoBackupDir());
        QCOMPARE(next.TakePending(), QList<int>{});
    }

    // ---- Recovery --------------------------------------------------------------

    // A recovery writes the backup over a listed work's file only while the
    // file holds the state the backup's session started from, or an earlier
    // state of that session. A file saved after the backup (a save that
    // landed before the end) is opened as it is; one saved since by another
    // session stays, and the edits open without a file, saying why.
    void recoveryNeverWritesAnOlderBackupOverTheFile_data() {
        QTest::addColumn<quint64>("file_session");
        QTest::addColumn<quint64>("file_generation");
        QTest::addColumn<QString>("outcome");  // "file", "backup", "without file"
        // The backup: session 77 after 3 edits, started from the file's state (66, 9).
        QTest::newRow("the file saved after the backup") << quint64(77) << quint64(5) << "file";
        QTest::newRow("the file saved at the backup's state") << quint64(77) << quint64(3) << "file";
        QTest::newRow("the file saved before the backup") << quint64(77) << quint64(2) << "backup";
        QTest::newRow("the file as the session found it") << quint64(66) << quint64(9) << "backup";
        QTest::newRow("the file saved since by another session") << quint64(88) << quint64(1) << "without file";
    }
    void recoveryNeverWritesAnOlderBackupOverTheFile() {
        QFETCH(quint64, file_session);
        QFETCH(quint64, file_generation);
        QFETCH(QString, outcome);
        const QString path = FilePath(QStringLiteral("listed.vynp3"));
        const auto file_work = SmallWork(QStringLiteral("voice"), 4);
        file_work->SetEditStamp({file_session, file_generation});
        QVERIFY(WriteWork(path, file_work));
        const QByteArray file_bytes = ReadBytes(path);
        const auto backup_work = SmallWork(QStringLiteral("voice"), 6);
        backup_work->SetEditStamp({77, 3});
        backup_work->SetBaseStamp({66, 9});
        QVERIFY(WriteWork(UserWorkCenter::GetAutoBackupPath(5), backup_work));
        QVERIFY(SeedList({Row(5, path, QDateTime::currentDateTime())}));
        QVERIFY(OfferRecovery(5));

        const Opened opened = Open(UserWorkCenter::RECOVER_WORK, 5, QString());
        QVERIFY(opened.ok);
        QCOMPARE(opened.id, 5);
        QCOMPARE(NoteCount(opened.work), outcome == QLatin1String("file") ? 4 : 6);
        if (outcome == QLatin1String("backup")) {
            QCOMPARE(ReadBytes(path), ReadBytes(UserWorkCenter::GetAutoBackupPath(5)));
        } else {
            QCOMPARE(ReadBytes(path), file_bytes);
        }
        if (outcome == QLatin1String("without file")) {
            QVERIFY(centre_->IsNewWork(5));
            QCOMPARE(opened.work->TakeLoadNotice(),
                     QStringLiteral("无法写回工程文件：%1（工程文件在备份之后已另行保存），已作为未保存的工程打开，请另存为~")
                         .arg(path));
            QVERIFY(Offered(5));  // until its edits are saved or given up
        } else {
            QCOMPARE(centre_->GetWorkFilePath(5), path);
            QVERIFY(!Offered(5));  // the file holds them
        }
    }

    void recoverUnlistedWork() {
        QVERIFY(WriteWork(UserWorkCenter::GetAutoBackupPath(777), SmallWork(QStringLiteral("voice"), 5)));
        const Opened opened = Open(UserWorkCenter::RECOVER_WORK, 777, QString());
        QVERIFY(opened.ok);
        QCOMPARE(opened.id, 777);
        QCOMPARE(NoteCount(opened.work), 5);
        QVERIFY(centre_->IsNewWork(777));  // never saved: stays new
        QVERIFY(QFile::exists(UserWorkCenter::GetAutoBackupPath(777)));
    }

    void recoverListedWorkReplacesItsFile() {
        const QString path = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 1)));
        QVERIFY(WriteWork(UserWorkCenter::GetAutoBackupPath(5), SmallWork(QStringLiteral("voice"), 6)));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QVERIFY(SeedList({Row(5, path, QDateTime::currentDateTime())}));

        QVERIFY(OfferRecovery(5));

        const Opened opened = Open(UserWorkCenter::RECOVER_WORK, 5, QString());
        QVERIFY(opened.ok);
        QCOMPARE(opened.id, 5);
        QCOMPARE(NoteCount(opened.work), 6);
        QCOMPARE(opened.work->TakeLoadNotice(), QString());
        QCOMPARE(centre_->GetWorkFilePath(5), path);
        QCOMPARE(ReadBytes(path), ReadBytes(UserWorkCenter::GetAutoBackupPath(5)));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::ReadGroup);
        QCOMPARE(QDir(dir_->path()).entryList({"listed.vynp3.*"}, QDir::Files | QDir::Hidden), QStringList());
        // The file holds the edits: no longer offered.
        QVERIFY(!Offered(5));
    }

    // A backup that does not load: nothing opens, the file stays, and the
    // question is asked again at the next start.
    void recoveryOfABackupThatDoesNotLoadKeepsFileAndQuestion() {
        const QString backup = UserWorkCenter::GetAutoBackupPath(5);
        const QString path = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteBytes(backup, "damaged backup"));
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 1)));
        const QByteArray before = ReadBytes(path);
        QVERIFY(SeedList({Row(5, path, QDateTime::currentDateTime())}));
        QVERIFY(OfferRecovery(5));

        const Opened opened = Open(UserWorkCenter::RECOVER_WORK, 5, QString());
        QVERIFY(opened.arrived);
        QVERIFY(!opened.ok);
        QCOMPARE(opened.path, backup);
        QCOMPARE(opened.tips, QStringLiteral("恢复工程失败：") + backup);
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(ReadBytes(backup), QByteArray("damaged backup"));
        QCOMPARE(QDir(dir_->path()).entryList({"listed.vynp3.*"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(Offered(5));
    }

    // The listed work's file cannot take the backup: the work opens without
    // a file, as one never saved, with the reason; the file and the backup
    // keep their bytes, and the work stays offered, its own backups too (here
    // the one at a quit signal).
    void recoveryThatCannotReplaceTheFileOpensWithoutIt_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a full disk") << "full" << "文件超过系统允许的大小";
        QTest::newRow("a read-only folder") << "read-only" << "没有写入权限";
        // No file can be renamed over a folder.
        QTest::newRow("a folder in the file's place") << "folder" << "";
    }

    void recoveryThatCannotReplaceTheFileOpensWithoutIt() {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        if (how == QLatin1String("read-only") && ::geteuid() == 0) {
            QSKIP("a folder's permissions do not stop root");
        }
        const QString backup = UserWorkCenter::GetAutoBackupPath(5);
        QVERIFY(WriteWork(backup, SmallWork(QStringLiteral("voice"), 6)));
        const QByteArray backup_bytes = ReadBytes(backup);
        const QString folder = FilePath(QStringLiteral("works"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/listed.vynp3");
        if (how == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 1)));
        }
        const QByteArray before = ReadBytes(path);
        QVERIFY(SeedList({Row(5, path, QDateTime::currentDateTime())}));
        QVERIFY(OfferRecovery(5));

        Opened opened;
        {
            // The limit holds only while the backup is written over the file.
            std::unique_ptr<test::FileSizeLimit> full;
            if (how == QLatin1String("full")) {
                full = std::make_unique<test::FileSizeLimit>(backup_bytes.size() / 2);
                QVERIFY(full->ok());
            } else if (how == QLatin1String("read-only")) {
                QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
            opened = Open(UserWorkCenter::RECOVER_WORK, 5, QString());
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QVERIFY(opened.ok);
        QCOMPARE(opened.id, 5);
        QCOMPARE(NoteCount(opened.work), 6);
        QVERIFY(centre_->IsNewWork(5));
        QCOMPARE(centre_->GetWorkFilePath(5), QString());
        const QString written_reason = reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason);
        const QString notice = opened.work->TakeLoadNotice();
        QVERIFY2(notice.startsWith(QStringLiteral("无法写回工程文件：") + path + written_reason) &&
                     notice.endsWith(QStringLiteral("，已作为未保存的工程打开，请另存为~")),
                 qPrintable(notice));
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(QDir(folder).entryList({"listed.vynp3.*"}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(ReadBytes(backup), backup_bytes);
        // Its list entry and row keep the file.
        QCOMPARE(centre_->GetUserWorkInfo(5)->GetPath(), path);
        QVERIFY(Offered(5));

        opened.work->GetAllSingPatterns().first()->AddNote(std::make_shared<Note>(7680, 480, 60));
        QVERIFY(centre_->BackUpCurrentWorkNow(kWait));
        QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(backup)), 7);
        QVERIFY(Offered(5));
        if (how == QLatin1String("folder")) {
            return;
        }

        // Restored again once the file can take it (the disk has room, the
        // folder its rights): the file is still the work's own, and takes it.
        QVERIFY(Open(UserWorkCenter::NEW_WORK, -1, QString()).ok);
        const Opened again = Open(UserWorkCenter::RECOVER_WORK, 5, QString());
        QVERIFY(again.ok);
        QCOMPARE(again.work->TakeLoadNotice(), QString());
        QCOMPARE(centre_->GetWorkFilePath(5), path);
        QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(path)), 7);
        QCOMPARE(ReadBytes(path), ReadBytes(backup));
        QVERIFY(!Offered(5));
    }

    // A work restored without a file stays offered until its edits are saved
    // (a save, or a save as: it has no file of its own; a copy elsewhere
    // after that is not enough) or given up at the save prompt when another
    // work takes its place. Its own backups go on meanwhile and keep it
    // offered; another work in its place without that prompt (the restored
    // work was clean again) leaves it offered.
    void restoredWorkWithoutFileStaysOfferedUntilSaved_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("offered");
        QTest::newRow("its own backups") << "backup" << true;
        QTest::newRow("a save") << "save" << false;
        QTest::newRow("a save as") << "save as" << false;
        QTest::newRow("another work opened after \"不保存\"") << "another" << false;
        QTest::newRow("another work opened, clean") << "another, clean" << true;
    }

    void restoredWorkWithoutFileStaysOfferedUntilSaved() {
        QFETCH(QString, how);
        QFETCH(bool, offered);
        const QString backup = UserWorkCenter::GetAutoBackupPath(5);
        QVERIFY(WriteWork(backup, SmallWork(QStringLiteral("voice"), 6)));
        const QString path = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(QDir().mkpath(path));  // the file cannot be replaced
        QVERIFY(SeedList({Row(5, path, QDateTime::currentDateTime())}));
        QVERIFY(OfferRecovery(5));
        if (how == QLatin1String("backup")) {
            centre_->SetAutoBackupInterval(50);
        }
        const Opened opened = Open(UserWorkCenter::RECOVER_WORK, 5, QString());
        QVERIFY(opened.ok);
        QVERIFY(centre_->IsNewWork(5));
        if (how != QLatin1String("another, clean")) {
            MarkUnsaved(5);  // as the editor marks a restored work without a file
        }
        opened.work->GetAllSingPatterns().first()->AddNote(std::make_shared<Note>(7680, 480, 60));
        emit UndoModuleService::GetInstance()->OccursChanged(1);

        if (how == QLatin1String("backup")) {
            QTRY_COMPARE_WITH_TIMEOUT(NoteCount(UserWorkCenter::ParseWorkFile(backup)), 7, kWait);
            QVERIFY(centre_->WaitForJobs(kWait));
            QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWait));
            QVERIFY(Offered(5));
            // What a start after a kill now offers: the restored work, its
            // backup of this session.
            UnsavedWorkKeeper next(QFileInfo(backup).absolutePath());
            QCOMPARE(next.TakePending(), QList<int>{5});
            return;
        }
        QVERIFY(Offered(5));
        if (how.startsWith(QLatin1String("save"))) {
            // Without a file of its own, a save as makes the new file its
            // file, as a save does.
            const QString elsewhere = FilePath(QStringLiteral("elsewhere.vynp3"));
            QCOMPARE(Save(5, elsewhere, how == QLatin1String("save as")), QString());
            QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(elsewhere)), 7);
            // (It moves to the row its first save asks for.)
            const int id = centre_->GetCurrentWorkId();
            QCOMPARE(centre_->GetWorkFilePath(id), elsewhere);
            QVERIFY(!centre_->IsNewWork(id));
            // A copy after that is a copy only.
            QCOMPARE(Save(id, FilePath(QStringLiteral("copy.vynp3")), true), QString());
            QCOMPARE(centre_->GetWorkFilePath(centre_->GetCurrentWorkId()), elsewhere);
        } else {
            QVERIFY(Open(UserWorkCenter::NEW_WORK, -1, QString()).ok);
        }
        QCOMPARE(Offered(5), offered);
        QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(backup)), 6);
    }

    // A work whose backup is offered, opened from its file: its run's edits
    // are a branch of their own. Nothing writes over the offered backup, on
    // the timer or at a quit signal, with edits or without, saved or not; the
    // run's backups go to a file of their own once it has unsaved edits.
    void offeredBackupIsNeverWrittenOverByAnotherRun_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("edited and saved") << "saved";
        QTest::newRow("declined") << "declined";
    }

    void offeredBackupIsNeverWrittenOverByAnotherRun() {
        QFETCH(QString, then);
        const QString backup = UserWorkCenter::GetAutoBackupPath(5);
        QVERIFY(WriteWork(backup, SmallWork(QStringLiteral("voice"), 6)));
        const QByteArray backup_bytes = ReadBytes(backup);
        const QString path = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 1)));
        QVERIFY(SeedList({Row(5, path, QDateTime::currentDateTime())}));
        QVERIFY(OfferRecovery(5));
        centre_->SetAutoBackupInterval(50);

        const Opened opened = Open(UserWorkCenter::USER_WORK, 5, path);
        QVERIFY(opened.ok);
        QCOMPARE(NoteCount(opened.work), 1);
        const QString branch = centre_->GetBackupPath(5);
        QVERIFY(!branch.isEmpty() && branch != backup);
        QTest::qWait(300);  // six intervals: a backup would have been written
        QVERIFY(centre_->WaitForJobs(kWait));
        QVERIFY(!centre_->BackUpCurrentWorkNow(kWait));  // nothing of its own yet
        QVERIFY(!QFile::exists(branch));
        QCOMPARE(ReadBytes(backup), backup_bytes);
        QVERIFY(Offered(5));

        if (then == QLatin1String("declined")) {
            keeper_->Decline(backup);
            QVERIFY(!Offered(5));
            QCOMPARE(ReadBytes(backup), backup_bytes);
            return;
        }
        opened.work->GetAllSingPatterns().first()->AddNote(std::make_shared<Note>(7680, 480, 60));
        emit UndoModuleService::GetInstance()->OccursChanged(1);
        MarkUnsaved(5);
        QVERIFY(centre_->BackUpCurrentWorkNow(kWait));
        QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(branch)), 2);
        QCOMPARE(ReadBytes(backup), backup_bytes);
        QVERIFY(Offered(5));
        // A save of this run holds its own edits, not the offered ones.
        QCOMPARE(Save(5, path, false), QString());
        QVERIFY(Offered(5));
        QCOMPARE(ReadBytes(backup), backup_bytes);
        QCOMPARE(keeper_->OffersFor(5, QString()).size(), 1);
    }

    // ---- Backups and closing -----------------------------------------------------

    void backupsFollowTheOpenWork() {
        centre_->SetAutoBackupInterval(50);
        const Opened first = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(first.ok);
        const QString backup = UserWorkCenter::GetAutoBackupPath(first.id);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(backup), kWait);
        // Edits reach a later backup.
        const auto pattern = first.work->GetAllSingPatterns().first();
        pattern->AddNote(std::make_shared<Note>(0, 480, 60));
        pattern->AddNote(std::make_shared<Note>(480, 480, 62));
        QTRY_COMPARE_WITH_TIMEOUT(NoteCount(UserWorkCenter::ParseWorkFile(backup)), 2, kWait);

        // Another work becomes current: the first is closed, its file stays
        // and is no longer written.
        const Opened second = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(second.ok);
        QVERIFY(centre_->WaitForJobs(kWait));
        QVERIFY(!centre_->IsNewWork(first.id));  // no longer open
        pattern->AddNote(std::make_shared<Note>(960, 480, 64));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(UserWorkCenter::GetAutoBackupPath(second.id)), kWait);
        QTest::qWait(300);  // six intervals: a timer still running would have written
        QVERIFY(centre_->WaitForJobs(kWait));
        QCOMPARE(NoteCount(UserWorkCenter::ParseWorkFile(backup)), 2);
    }

    void failedBackupWarns() {
        centre_->SetAutoBackupInterval(50);
        const Opened opened = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(opened.ok);
        // A folder in the backup file's place: every write fails.
        QVERIFY(QDir(FileUtils::GetAutoBackupDir()).mkpath(QString::number(opened.id) + QStringLiteral(".vynp3")));
        QTRY_VERIFY_WITH_TIMEOUT(HasWarning(QStringLiteral("自动备份失败：") +
                                            UserWorkCenter::GetAutoBackupPath(opened.id)),
                                 kWait);
        QVERIFY(HasWarning(QStringLiteral("[LOG_CAT_WORK]")));
    }

    void signalOrder() {
        const Opened first = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(first.ok);
        QStringList order;
        bool previous_open_at_success = true;
        connect(PianoModuleService::GetInstance(), &PianoModuleService::SwitchPattern, this,
                [&] { order << QStringLiteral("switch"); });
        connect(centre_.get(), &UserWorkCenter::SnRemoveWorkAutoBackupByWorkCenter, this,
                [&](int id, bool remove) { order << QStringLiteral("remove %1 %2").arg(id == first.id).arg(remove); });
        connect(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, this, [&](int id) {
            order << QStringLiteral("open");
            previous_open_at_success = centre_->IsNewWork(first.id);
            QCOMPARE(centre_->GetCurrentWorkId(), id);
        });
        const Opened second = Open(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(second.ok);
        QVERIFY(second.id != first.id);
        QCOMPARE(order, (QStringList{"switch", "remove 1 1", "open"}));
        QVERIFY(!previous_open_at_success);
        PianoModuleService::GetInstance()->disconnect(this);
    }

    // ---- The works list -------------------------------------------------------------

    void worksListOperations() {
        QSignalSpy listed(centre_.get(), &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter);
        // An empty list asks the database every time.
        centre_->LoadUserWorkInfos();
        centre_->LoadUserWorkInfos();
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 2, kWait);
        QCOMPARE(db_->Count(FakeWorksDatabase::kList), 2);

        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(SeedList({Row(1, FilePath("a.vynp3"), now), Row(2, FilePath("b.vynp3"), now.addSecs(-60)),
                          Row(3, FilePath("c.vynp3"), now.addSecs(-120))}));
        QCOMPARE(db_->Count(FakeWorksDatabase::kList), 3);
        listed.clear();
        centre_->LoadUserWorkInfos();
        QCOMPARE(listed.size(), 1);  // at once, from the list
        QCOMPARE(db_->Count(FakeWorksDatabase::kList), 3);
        QCOMPARE(listed[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>().size(), 3);

        QCOMPARE(centre_->GetUserWorkInfo(2)->GetPath(), FilePath("b.vynp3"));
        QVERIFY(!centre_->GetUserWorkInfo(4));

        centre_->UpdateWorkPath(1, FilePath("moved.vynp3"));
        centre_->UpdateWorkPath(99, FilePath("nowhere.vynp3"));
        QCOMPARE(centre_->GetUserWorkInfo(1)->GetPath(), FilePath("moved.vynp3"));

        centre_->DeleteUserWorkInfos({2, 99, 3});
        QVERIFY(!centre_->GetUserWorkInfo(2));
        QVERIFY(!centre_->GetUserWorkInfo(3));
        QVERIFY(centre_->GetUserWorkInfo(1));
        QTRY_COMPARE_WITH_TIMEOUT(db_->Count(FakeWorksDatabase::kDelete), 1, kWait);
        QCOMPARE(db_->Requests(FakeWorksDatabase::kDelete).first().ids, (QList<int>{2, 99, 3}));
        QCOMPARE(db_->Count(FakeWorksDatabase::kUpdatePath), 1);
        const auto moved = db_->Requests(FakeWorksDatabase::kUpdatePath).first();
        QCOMPARE(moved.id, 1);
        QCOMPARE(moved.path, FilePath("moved.vynp3"));
    }

    // A work moved twice in a row, each move's folders synced on a pool
    // thread before the database hears of it: the database's last word is
    // the later path, whichever sync ends first.
    void movedTwiceTheDatabaseKeepsTheLaterPath() {
        QVERIFY(SeedList({Row(1, FilePath("a.vynp3"), QDateTime::currentDateTime())}));
        const QString folder = QFileInfo(FilePath("a.vynp3")).absolutePath();
        for (int round = 0; round < 20; ++round) {
            const QString first = FilePath(QStringLiteral("first-%1.vynp3").arg(round));
            const QString second = FilePath(QStringLiteral("second-%1.vynp3").arg(round));
            const QString marker = FilePath(QStringLiteral("marker-%1.vynp3").arg(round));
            centre_->UpdateWorkPath(1, first, {folder});
            centre_->UpdateWorkPath(1, second, {folder, folder});
            QCOMPARE(centre_->GetUserWorkInfo(1)->GetPath(), second);  // the record at once
            QVERIFY(centre_->WaitForJobs(kWait));
            // Sent after both: once it arrived, so did whatever they sent.
            centre_->UpdateWorkPath(1, marker);
            QTRY_VERIFY_WITH_TIMEOUT(!db_->Requests(FakeWorksDatabase::kUpdatePath).isEmpty() &&
                                         db_->Requests(FakeWorksDatabase::kUpdatePath).last().path == marker,
                                     kWait);
            const auto requests = db_->Requests(FakeWorksDatabase::kUpdatePath);
            QVERIFY(requests.size() >= 2);
            QCOMPARE(requests.at(requests.size() - 2).path, second);
        }
    }

    void saveRefreshesAndResortsTheList() {
        const QDateTime now = QDateTime::currentDateTime();
        const QString oldest = FilePath(QStringLiteral("oldest.vynp3"));
        QVERIFY(WriteWork(oldest, SmallWork(QStringLiteral("voice"), 1)));
        QVERIFY(SeedList({Row(1, FilePath("a.vynp3"), now.addSecs(-10)), Row(2, FilePath("b.vynp3"), now.addSecs(-60)),
                          Row(3, oldest, now.addSecs(-120))}));
        QVERIFY(Open(UserWorkCenter::USER_WORK, 3, QString()).ok);
        // Back to the bottom, then a save brings it up again.
        centre_->GetUserWorkInfo(3)->SetModifyTime(now.addDays(-1));

        QStringList order;
        connect(
            hub_.get(), &ModelProvider::SnReqUpdateUserWorkInfoByDB, this,
            [&](std::shared_ptr<UserWorkInfo> info) { order << QStringLiteral("update %1").arg(info->GetId()); },
            Qt::DirectConnection);
        connect(centre_.get(), &UserWorkCenter::SnWorkModifyTimeChanged, this,
                [&] { order << QStringLiteral("modified"); });
        QCOMPARE(Save(3, oldest, false), QString());
        QCOMPARE(order, (QStringList{"update 3", "modified"}));
        QSignalSpy listed(centre_.get(), &UserWorkCenter::SnLoadUserWorkInfosSuccessByWorkCenter);
        centre_->LoadUserWorkInfos();
        const auto list = listed[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0]->GetId(), 3);
        QCOMPARE(list[1]->GetId(), 1);
        QCOMPARE(list[2]->GetId(), 2);
    }

    // ---- Threads ----------------------------------------------------------------------

    void gettersFromSeveralThreadsWhileWorksOpenAndClose() {
        centre_->SetAutoBackupInterval(20);
        std::atomic<bool> running{true};
        std::atomic<int> seen{0};
        std::unique_ptr<QThread> readers[3];
        for (int r = 0; r < 3; ++r) {
            readers[r].reset(QThread::create([&, r] {
                while (running) {
                    const std::shared_ptr<Work> work = centre_->GetCurrentWork();
                    const int id = centre_->GetCurrentWorkId();
                    if (work) {
                        seen += work->GetTrackCount() > 0 ? 1 : 0;
                        work->TickToTime(work->GetDuration());
                    }
                    centre_->GetWorkFilePath(id);
                    centre_->IsNewWork(id);
                    centre_->GetUserWorkInfo(r);
                }
            }));
            readers[r]->start();
        }
        const QString path = FilePath(QStringLiteral("listed.vynp3"));
        QVERIFY(WriteWork(path, SmallWork(QStringLiteral("voice"), 2)));
        QVERIFY(SeedList({Row(1, path, QDateTime::currentDateTime())}));
        for (int round = 0; round < 15; ++round) {
            QVERIFY(Open(round % 3 == 0 ? UserWorkCenter::USER_WORK : UserWorkCenter::NEW_WORK, 1, QString()).ok);
            QTest::qWait(5);
        }
        running = false;
        for (auto& reader : readers) {
            QVERIFY(reader->wait(kWait));
        }
        QVERIFY(seen > 0);
        QVERIFY(centre_->WaitForJobs(kWait));
    }

    void callsFromAnotherThreadRunOnTheCentresThread() {
        QSignalSpy success(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QThread* caller_thread = nullptr;
        std::unique_ptr<QThread> caller(QThread::create([&] {
            caller_thread = QThread::currentThread();
            centre_->OpenWork(UserWorkCenter::NEW_WORK, -1, QString());
        }));
        QThread* signal_thread = nullptr;
        connect(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, this,
                [&] { signal_thread = QThread::currentThread(); }, Qt::DirectConnection);
        caller->start();
        QVERIFY(caller->wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(success.size(), 1, kWait);
        QCOMPARE(signal_thread, QThread::currentThread());
        QVERIFY(caller_thread != QThread::currentThread());
    }
};

QTEST_MAIN(TestUserWorkCenter)
#include "test_user_work_center.moc"
