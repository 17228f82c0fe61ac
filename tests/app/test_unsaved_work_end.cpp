// Unsaved edits at an end that skips the save prompt, as the user meets it:
// the whole program in a child process of this test (its own profile, the
// null audio device, the local stand-in of the REST server; a user who
// logged in before) opens a song given on the command line and makes one
// edit (the tempo). Then the run ends one of these ways:
//
//   - a quit signal from outside (SIGTERM as at logout, SIGINT, SIGHUP): the
//     program writes the work's backup and ends through its own quit, with
//     128 + the signal;
//   - kill -9 once the backup holds the edit;
//   - a clean close: the editor closed, the save prompt answered "不保存" or
//     "保存".
//
// The next start (another child) says whether the recovery question came;
// when it did, it answers "确定" and says what the editor restored. After
// every end that skipped the prompt's answer the question comes and the
// edit is back (the song's file too: it is a listed work); after a clean
// close it does not.
//
// A kill at each stage of a save made after the backup took an earlier
// edit (the save's job held there through the sync-call log): the next start
// asks only while the song had not taken the save.
//
// A recovery whose song cannot take the backup, after a quit signal: on a
// full disk (a file-size limit smaller than the song in the next start) the
// editor restores the edit as an unsaved work and says why; killed then,
// before anything wrote the edit again, the start after asks again and, the
// disk free, restores the song. A start that opens the song itself (the
// command line) while the question waits unanswered writes no backup over
// the edit, and the start after asks again too.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "FakeRestServer.h"
#include "app/VynoaMain.h"
#include "models/module/AppLifecycle.h"
#include "models/module/HomeModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UnsavedWorkMarker.h"
#include "models/works/UserWorkCenter.h"
#include "ProgramChild.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/SyncCallLog.h"
#include "view/create/CreateMainPresenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/EditorFileFlow.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "view/support/TempoEdit.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

// Start-up, the login and the open work on a busy machine, or sanitized.
constexpr int kChildMs = 180000;
// The tempo of the unsaved edit.
constexpr float kEditedBpm = 200.0f;
// The tempo of a second edit, made after the first was backed up, and saved.
constexpr float kSavedBpm = 150.0f;
// Bounds the wait for the unsaved work's marker on a busy machine.
constexpr int kMarkerWaitMs = 20000;
// Tempo marks that make the song larger than any other file a run writes
// (the settings, the works database): a file-size limit between the two is
// a disk too full for the song only.
constexpr int kPaddingTempoMarks = 8000;
constexpr int kTicksPerQuarter = 480;
// The backup interval of a start that opens the song, and how long it
// watches: a few intervals.
constexpr int kShortBackupMs = 200;
constexpr int kWatchedMs = 5 * kShortBackupMs;

// The first tempo of a project file; -1 when it does not load.
float BpmInFile(const QString& path) {
    WorksParseError error{};
    const std::shared_ptr<Work> work = ProjectFileManager().LoadProjectFile(path, &error);
    return work && work->GetTempoCount() > 0 ? work->GetTempo(0)->GetBpm() : -1.0f;
}

// A blank song at `path`, for a first run to open; its tempo (not the
// edited one), or -1 when it could not be written.
float WriteSong(const QString& path) {
    if (!ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path)) {
        return -1.0f;
    }
    const float bpm = BpmInFile(path);
    return bpm > 0 && bpm != kEditedBpm ? bpm : -1.0f;
}

// ---------------------------------------------------------------------------
// The first run (a child of this test).

QString CurrentPath() {
    const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
    return work ? work->GetProjectFilePath() : QString();
}

// Says when the save prompt shows, then answers it with the button named
// `button` (none: leaves it open and says "ready").
class SavePromptAnswerer : public QObject {
public:
    SavePromptAnswerer(const QString& button, const QString& backup, QObject* parent)
        : QObject(parent), button_(button), backup_(backup) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("vynoa::SaveTipsDialog")) {
            test::SayStep(QStringLiteral("save prompt"));
            QPointer<QWidget> prompt = static_cast<QWidget*>(watched);
            const QString button = button_;
            const QString backup = backup_;
            // Within the prompt's own loop.
            QTimer::singleShot(0, qApp, [prompt, button, backup] {
                if (button.isEmpty()) {
                    test::SayStep(QStringLiteral("ready backup=%1").arg(BpmInFile(backup)));
                } else if (prompt) {
                    QTest::mouseClick(prompt->findChild<QPushButton*>(button), Qt::LeftButton);
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString button_;
    QString backup_;
};

// The first edit is backed up (the backup timer stops then); a second edit
// is saved through "保存", whose job stops for good at `stage` of putting the
// song in place (the test kills the run there): "before-named",
// "named", "folder-synced", or "marker-gone" (the marker removed and the
// backup folder synced, in the same job).
void SaveHeldAt(const QString& stage, const QString& backup) {
    UserWorkCenter* centre = UserWorkCenter::GetInstance();
    const bool backed_up = centre->BackUpCurrentWorkNow(kChildMs);
    test::SayStep(QStringLiteral("backed up %1 bpm=%2").arg(backed_up ? "yes" : "no").arg(BpmInFile(backup)));
    emit UndoModuleService::GetInstance()->PushCommand(new test::TempoEdit(centre->GetCurrentWork(), kSavedBpm));
    const QString song = CurrentPath();
    static auto* log = new test::SyncCallLog;  // lives until the kill
    const auto held = [stage] { test::SayStep(QStringLiteral("held ") + stage); };
    if (stage == QLatin1String("before-named")) {
        log->HoldAt(song, test::SyncCallLog::Stage::kBeforeNamed, held);
    } else if (stage == QLatin1String("named")) {
        log->HoldAt(song, test::SyncCallLog::Stage::kNamed, held);
    } else if (stage == QLatin1String("folder-synced")) {
        log->HoldAt(song, test::SyncCallLog::Stage::kFolderSynced, held);
    } else {
        log->HoldAtFolderSync(QFileInfo(backup).absolutePath(), song, held);
    }
    test::FindEditorWindow()->findChild<EditorFileFlow*>()->SaveAction()->trigger();
}

// Once the editor shows the song: one edit, said with the marker's state;
// then the run's end is prepared as `how` asks.
void EditThenEnd(const QString& song, const QString& how) {
    test::WhenReady([song] { return test::FindEditorWindow() != nullptr && CurrentPath() == song; }, [how] {
        CreateMainWindow* editor = test::FindEditorWindow();
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        const int id = centre->GetCurrentWorkId();
        const QString backup = UserWorkCenter::GetAutoBackupPath(id);
        emit UndoModuleService::GetInstance()->PushCommand(new test::TempoEdit(centre->GetCurrentWork(), kEditedBpm));
        // The marker is written off the UI thread.
        UnsavedWorkMarker::WaitForWrites(kMarkerWaitMs);
        test::SayStep(QStringLiteral("edited modified=%1 marker=%2")
                          .arg(editor->GetPresenter()->IsWorkModified() ? QStringLiteral("yes") : QStringLiteral("no"))
                          .arg(UnsavedWorkMarker::Read(UnsavedWorkMarker::DefaultPath()) == id ? QStringLiteral("yes")
                                                                                              : QStringLiteral("no")));
        test::SayStep(QStringLiteral("work id %1").arg(id));
        if (how.startsWith(QLatin1String("held:"))) {
            SaveHeldAt(how.mid(5), backup);
        } else if (how == QLatin1String("kill9")) {
            // The backup timer (shortened) writes the edit; then the test
            // kills the process.
            test::WhenReady([backup] { return BpmInFile(backup) == kEditedBpm; },
                            [] { test::SayStep(QStringLiteral("backed up")); });
        } else if (how != QLatin1String("signal")) {
            const QString button = how == QLatin1String("save")       ? QStringLiteral("save_bt")
                                   : how == QLatin1String("dontsave") ? QStringLiteral("not_save_bt")
                                                                      : QString();
            qApp->installEventFilter(new SavePromptAnswerer(button, backup, qApp));
            editor->close();
        } else {
            // Nothing has written the edit's backup before the signal.
            test::SayStep(QStringLiteral("ready backup=%1").arg(BpmInFile(backup)));
        }
    });
}

// argv: the program, the song (the command line's project path), how the
// run ends.
int RunFirst(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const QString song = QString::fromUtf8(argv[1]);
    const QString how = QString::fromUtf8(argv[2]);
    // Whatever the test was started with (a shell's background job ignores
    // SIGINT, nohup SIGHUP): the program as a desktop starts it.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(signal_number, SIG_DFL);
    }
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [song, how] {
        // Before the song opens: only the kill -9 run has the timer write
        // its backup (soon); in the others nothing writes it on a timer.
        UserWorkCenter::GetInstance()->SetAutoBackupInterval(how == QLatin1String("kill9") ? 200 : 3600 * 1000);
        QTimer::singleShot(0, qApp, [song, how] { EditThenEnd(song, how); });
    });
    int program_argc = 2;
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

// ---------------------------------------------------------------------------
// The next start (a child of this test).

// The work the question would restore (the first run's).
int g_restored_id = 0;

// What the next start does (its second argument).
enum class NextStart {
    kAnswer,       // "answer": answers the question "确定", closes the restored work
    kFullDisk,     // "full <bytes>": the same on a disk with no room for a larger file, then waits for kill -9
    kOpenTheSong,  // "open <song>": the song opens from the command line; the question is left
};
NextStart g_next = NextStart::kAnswer;

// Once the editor shows the restored work and its notice: what it shows,
// then "ready" (the test kills the run).
void SayWhatTheEditorShows(const std::shared_ptr<Work>& work) {
    test::WhenReady(
        [work] {
            return test::FindEditorWindow() != nullptr &&
                   UserWorkCenter::GetInstance()->GetCurrentWork() == work && !test::ShownToast().isEmpty();
        },
        [] {
            CreateMainWindow* editor = test::FindEditorWindow();
            test::SayStep(
                QStringLiteral("editor modified=%1 title=%2")
                    .arg(editor->GetPresenter()->IsWorkModified() ? QStringLiteral("yes") : QStringLiteral("no"),
                         editor->windowTitle()));
            test::SayStep(QStringLiteral("toast ") + test::ShownToast());
            test::SayStep(QStringLiteral("ready"));
        });
}

// Once the editor shows the song: a few backup intervals later, what its
// backup holds and whether a backup now is written; then the editor closes
// (nothing to save).
void WatchTheSongsBackup(const QString& song) {
    test::WhenReady([song] { return test::FindEditorWindow() != nullptr && CurrentPath() == song; }, [] {
        QTimer::singleShot(kWatchedMs, qApp, [] {
            UserWorkCenter* centre = UserWorkCenter::GetInstance();
            const QString backup = UserWorkCenter::GetAutoBackupPath(centre->GetCurrentWorkId());
            const bool now = centre->BackUpCurrentWorkNow(kChildMs);
            test::SayStep(QStringLiteral("backup bpm=%1 now=%2")
                              .arg(BpmInFile(backup))
                              .arg(now ? QStringLiteral("written") : QStringLiteral("refused")));
            test::FindEditorWindow()->close();
        });
    });
}

// The home page asks its question, if any, once the update check has
// answered: then it says what came, answers "确定" and says what the editor
// shows, or ends the program.
void AfterUpdateCheck() {
    if (g_next == NextStart::kOpenTheSong) {
        return;  // left to the song's open
    }
    QWidget* question = test::FindShownWindow("vynoa::OpSelDialog");
    if (!question) {
        test::SayStep(QStringLiteral("no question"));
        AppLifecycle::Get()->ExitApplication();
        return;
    }
    test::SayStep(QStringLiteral("question %1|%2")
                      .arg(question->findChild<QLabel*>(QStringLiteral("op_title"))->text(),
                           question->findChild<QLabel*>(QStringLiteral("op_content"))->text()));
    // The work start-up opened is the current one until the restored one
    // has opened.
    auto* once = new QObject(qApp);
    QObject::connect(UserWorkCenter::GetInstance(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, once,
                     [once](int work_id, const std::shared_ptr<Work>& work) {
                         if (work_id != g_restored_id) {
                             return;
                         }
                         once->deleteLater();
                         test::SayStep(QStringLiteral("restored bpm=%1 path=[%2]")
                                           .arg(work->GetTempo(0)->GetBpm())
                                           .arg(work->GetProjectFilePath()));
                         if (g_next == NextStart::kFullDisk) {
                             SayWhatTheEditorShows(work);
                             return;
                         }
                         test::WhenReady(
                             [work] {
                                 return test::FindEditorWindow() != nullptr &&
                                        UserWorkCenter::GetInstance()->GetCurrentWork() == work;
                             },
                             // Nothing asks: the restored listed work is its
                             // file again.
                             [] { test::FindEditorWindow()->close(); });
                     });
    // Answered as a user does: not before the work start-up opens is open.
    const QPointer<QWidget> asked(question);
    test::WhenReady([] { return UserWorkCenter::GetInstance()->GetCurrentWorkId() != -1; }, [asked] {
        if (asked) {
            QTest::mouseClick(asked->findChild<QPushButton*>(QStringLiteral("confirm_bt")), Qt::LeftButton);
        }
    });
}

// argv: the program, the first run's work id, what the start does
// (NextStart) and its argument.
int RunNext(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    g_restored_id = QByteArray(argv[1]).toInt();
    const QByteArray mode(argv[2]);
    std::unique_ptr<test::FileSizeLimit> full_disk;
    int program_argc = 1;
    if (mode == "full" && argc >= 4) {
        g_next = NextStart::kFullDisk;
        full_disk = std::make_unique<test::FileSizeLimit>(QByteArray(argv[3]).toULongLong());
        if (!full_disk->ok()) {
            return 2;
        }
    } else if (mode == "open" && argc >= 4) {
        g_next = NextStart::kOpenTheSong;
        const QString song = QString::fromUtf8(argv[3]);
        argv[1] = argv[3];  // the program's command line: the song
        program_argc = 2;
        QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [song] {
            UserWorkCenter::GetInstance()->SetAutoBackupInterval(kShortBackupMs);
            QTimer::singleShot(0, qApp, [song] { WatchTheSongsBackup(song); });
        });
    } else if (mode != "answer") {
        return 2;
    }
    if (g_next == NextStart::kFullDisk) {
        // Nothing writes the restored work again before the kill.
        QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService,
                         [] { UserWorkCenter::GetInstance()->SetAutoBackupInterval(3600 * 1000); });
    }
    // Connected before the start-up sends the check, after which the
    // home window's own handling (connected later) runs first.
    ModelProvider* hub = ModelProvider::GetInstance();
    const auto answered = [] { QTimer::singleShot(0, qApp, &AfterUpdateCheck); };
    QObject::connect(hub, &ModelProvider::SnRepCheckUpdateVersionSuccessByNet, hub, answered);
    QObject::connect(hub, &ModelProvider::SnRepCheckUpdateVersionFailByNet, hub, answered);
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

}  // namespace

// ---------------------------------------------------------------------------
// The test (its runs: test::StepChild).

class TestUnsavedWorkEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(rest_.Start()); }

    void nextStartAsksOnlyAfterAnEndWithoutAnswer_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signal_number");  // sent by the test; 0 for none
        QTest::addColumn<bool>("asked");         // the recovery question comes
        QTest::addColumn<bool>("saved");         // the first run saved the edit to the song's file
        QTest::newRow("SIGTERM") << "signal" << int(SIGTERM) << true << false;
        QTest::newRow("SIGINT") << "signal" << int(SIGINT) << true << false;
        QTest::newRow("SIGHUP") << "signal" << int(SIGHUP) << true << false;
        // The user was being asked when the session ended.
        QTest::newRow("SIGTERM at the save prompt") << "prompt" << int(SIGTERM) << true << false;
        QTest::newRow("kill -9 after a backup") << "kill9" << int(SIGKILL) << true << false;
        QTest::newRow("closed, don't save") << "dontsave" << 0 << false << false;
        QTest::newRow("closed, saved") << "save" << 0 << false << true;
    }

    void nextStartAsksOnlyAfterAnEndWithoutAnswer() {
        QFETCH(QString, how);
        QFETCH(int, signal_number);
        QFETCH(bool, asked);
        QFETCH(bool, saved);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QProcessEnvironment env = test::ProgramEnvironment(dir.path(), rest_.BaseUrl());
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        const float bpm_before = WriteSong(song);
        QVERIFY(bpm_before > 0);
        const QString data = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3");
        const QString marker = data + QStringLiteral("/auto_backup/unsaved_work.marker");

        // The first run: the edit, then its end.
        test::StepChild first(kChildMs);
        QVERIFY(first.Start(env, {QStringLiteral("--first"), song, how}));
        QCOMPARE(first.WaitFor(QStringLiteral("edited ")), QStringLiteral("modified=yes marker=yes"));
        const QString id = first.WaitFor(QStringLiteral("work id "));
        const QString backup = data + QStringLiteral("/auto_backup/") + id + QStringLiteral(".vynp3");
        if (how == QLatin1String("signal") || how == QLatin1String("prompt")) {
            // No backup holds the edit yet: the signal's end writes it.
            const QString ready = first.WaitFor(QStringLiteral("ready backup="));
            QVERIFY2(!ready.isNull() && ready.toFloat() != kEditedBpm, first.Describe().constData());
            first.Signal(signal_number);
            const test::ChildResult run = first.Finish();
            QVERIFY2(run.EndedNormallyWith(128 + signal_number), run.Describe().constData());
            QVERIFY2(run.Lines(QStringLiteral("step exit code ")) == QStringList{QString::number(128 + signal_number)},
                     run.Describe().constData());
            QVERIFY2(run.Lines(QStringLiteral("step save prompt")).size() == (how == QLatin1String("prompt") ? 1 : 0),
                     run.Describe().constData());
        } else if (how == QLatin1String("kill9")) {
            QVERIFY2(!first.WaitFor(QStringLiteral("backed up")).isNull(), first.Describe().constData());
            first.Signal(SIGKILL);
            const test::ChildResult run = first.Finish();
            QVERIFY2(run.finished && run.status == QProcess::CrashExit, run.Describe().constData());
        } else {
            const test::ChildResult run = first.Finish();
            QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
            QVERIFY2(run.Lines(QStringLiteral("step save prompt")).size() == 1, run.Describe().constData());
        }
        QCOMPARE(BpmInFile(song), saved ? kEditedBpm : bpm_before);
        QCOMPARE(QFileInfo::exists(marker), asked);
        if (asked) {
            QCOMPARE(BpmInFile(backup), kEditedBpm);
        }

        // The next start.
        const test::ChildResult next = test::RunChild(QCoreApplication::applicationFilePath(),
                                                      {QStringLiteral("--next"), id, QStringLiteral("answer")}, env,
                                                      kChildMs);
        QVERIFY2(next.EndedNormallyWith(0), next.Describe().constData());
        if (asked) {
            QVERIFY2(next.Lines(QStringLiteral("step question ")) ==
                         QStringList{QStringLiteral("恢复工程文件|检测到程序意外退出，是否打开并恢复上次编辑的工程文件？")},
                     next.Describe().constData());
            QCOMPARE(next.Lines(QStringLiteral("step restored ")),
                     QStringList{QStringLiteral("bpm=%1 path=[%2]").arg(kEditedBpm).arg(song)});
            QCOMPARE(BpmInFile(song), kEditedBpm);
        } else {
            QVERIFY2(next.Lines(QStringLiteral("step no question")).size() == 1, next.Describe().constData());
        }
        // Asked once: the marker is gone.
        QVERIFY(!QFileInfo::exists(marker));
    }

    // A kill at any stage of a save, after the backup took an earlier edit:
    // the next start never offers the backup over a song that holds its
    // edits already; it asks only while the save had not put the song in
    // place, and then restores content the song lacks.
    void killDuringASaveNeverOffersOlderContent_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("saved");  // the song holds the save
        QTest::newRow("before the song is named") << "before-named" << false;
        QTest::newRow("the song named") << "named" << true;
        QTest::newRow("its folder synced") << "folder-synced" << true;
        QTest::newRow("the marker dropped") << "marker-gone" << true;
    }

    void killDuringASaveNeverOffersOlderContent() {
        QFETCH(QString, stage);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QProcessEnvironment env = test::ProgramEnvironment(dir.path(), rest_.BaseUrl());
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        const float bpm_before = WriteSong(song);
        QVERIFY(bpm_before > 0 && bpm_before != kSavedBpm);
        const QString data = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3");

        test::StepChild first(kChildMs);
        QVERIFY(first.Start(env, {QStringLiteral("--first"), song, QStringLiteral("held:") + stage}));
        QCOMPARE(first.WaitFor(QStringLiteral("edited ")), QStringLiteral("modified=yes marker=yes"));
        const QString id = first.WaitFor(QStringLiteral("work id "));
        const QString backup = data + QStringLiteral("/auto_backup/") + id + QStringLiteral(".vynp3");
        QCOMPARE(first.WaitFor(QStringLiteral("backed up ")), QStringLiteral("yes bpm=%1").arg(kEditedBpm));
        QVERIFY2(first.WaitFor(QStringLiteral("held ")) == stage, first.Describe().constData());
        first.Signal(SIGKILL);
        const test::ChildResult killed = first.Finish();
        QVERIFY2(killed.finished && killed.status == QProcess::CrashExit, killed.Describe().constData());
        QCOMPARE(BpmInFile(song), saved ? kSavedBpm : bpm_before);
        QCOMPARE(BpmInFile(backup), kEditedBpm);  // older than the saved song

        const test::ChildResult next = test::RunChild(QCoreApplication::applicationFilePath(),
                                                      {QStringLiteral("--next"), id, QStringLiteral("answer")}, env,
                                                      kChildMs);
        QVERIFY2(next.EndedNormallyWith(0), next.Describe().constData());
        if (saved) {
            QVERIFY2(next.Lines(QStringLiteral("step no question")).size() == 1, next.Describe().constData());
            QCOMPARE(BpmInFile(song), kSavedBpm);
        } else {
            // The song never took the save: the backup's edit is newer than
            // what it holds.
            QVERIFY2(next.Lines(QStringLiteral("step question ")).size() == 1, next.Describe().constData());
            QCOMPARE(next.Lines(QStringLiteral("step restored ")),
                     QStringList{QStringLiteral("bpm=%1 path=[%2]").arg(kEditedBpm).arg(song)});
            QCOMPARE(BpmInFile(song), kEditedBpm);
        }
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/auto_backup/unsaved_work.marker")));
    }

    // A recovery whose song cannot take the backup (see the top).
    void recoveryThatCannotReplaceTheSongKeepsTheEdit_data() {
        QTest::addColumn<QString>("next");  // what the next start does (NextStart)
        QTest::newRow("a full disk") << "full";
        QTest::newRow("the song opened, the question unanswered") << "open";
    }

    void recoveryThatCannotReplaceTheSongKeepsTheEdit() {
        QFETCH(QString, next);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QProcessEnvironment env = test::ProgramEnvironment(dir.path(), rest_.BaseUrl());
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        const std::shared_ptr<Work> large = test::MakeBlankWork((kPaddingTempoMarks + 1) * kTicksPerQuarter);
        for (int i = 1; i <= kPaddingTempoMarks; ++i) {
            large->AddTempo(i * kTicksPerQuarter, large->GetTempo(0)->GetBpm());
        }
        QVERIFY(ProjectFileManager().SaveProjectFile(large, song));
        const float bpm_before = BpmInFile(song);
        const QString data = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3");

        // The first run: the edit, then a quit signal (as at logout).
        test::StepChild first(kChildMs);
        QVERIFY(first.Start(env, {QStringLiteral("--first"), song, QStringLiteral("signal")}));
        QCOMPARE(first.WaitFor(QStringLiteral("edited ")), QStringLiteral("modified=yes marker=yes"));
        const QString id = first.WaitFor(QStringLiteral("work id "));
        QVERIFY2(!first.WaitFor(QStringLiteral("ready backup=")).isNull(), first.Describe().constData());
        first.Signal(SIGTERM);
        const test::ChildResult ended = first.Finish();
        QVERIFY2(ended.EndedNormallyWith(128 + SIGTERM), ended.Describe().constData());
        const QString backup = data + QStringLiteral("/auto_backup/") + id + QStringLiteral(".vynp3");
        QCOMPARE(BpmInFile(backup), kEditedBpm);
        QFile song_file(song);
        QVERIFY(song_file.open(QIODevice::ReadOnly));
        const QByteArray song_bytes = song_file.readAll();
        song_file.close();

        // The next start.
        if (next == QLatin1String("full")) {
            test::StepChild second(kChildMs);
            const QString limit = QString::number(song_bytes.size() / 2);
            QVERIFY(second.Start(env, {QStringLiteral("--next"), id, next, limit}));
            QCOMPARE(second.WaitFor(QStringLiteral("restored ")), QStringLiteral("bpm=%1 path=[]").arg(kEditedBpm));
            QCOMPARE(second.WaitFor(QStringLiteral("editor ")),
                     QStringLiteral("modified=yes title=Vynoa 3 - 未命名工程"));
            QCOMPARE(second.WaitFor(QStringLiteral("toast ")),
                     QStringLiteral("无法写回工程文件：%1（文件超过系统允许的大小），已作为未保存的工程打开，请另存为~")
                         .arg(song));
            QVERIFY2(!second.WaitFor(QStringLiteral("ready")).isNull(), second.Describe().constData());
            second.Signal(SIGKILL);
            const test::ChildResult killed = second.Finish();
            QVERIFY2(killed.finished && killed.status == QProcess::CrashExit, killed.Describe().constData());
        } else {
            const test::ChildResult opened = test::RunChild(QCoreApplication::applicationFilePath(),
                                                            {QStringLiteral("--next"), id, next, song}, env, kChildMs);
            QVERIFY2(opened.EndedNormallyWith(0), opened.Describe().constData());
            QCOMPARE(opened.Lines(QStringLiteral("step backup ")),
                     QStringList{QStringLiteral("bpm=%1 now=refused").arg(kEditedBpm)});
        }
        QVERIFY(song_file.open(QIODevice::ReadOnly));
        QCOMPARE(song_file.readAll(), song_bytes);
        song_file.close();
        QCOMPARE(BpmInFile(backup), kEditedBpm);

        // The start after: asked again, and now the song takes the edit.
        const test::ChildResult after = test::RunChild(QCoreApplication::applicationFilePath(),
                                                       {QStringLiteral("--next"), id, QStringLiteral("answer")}, env,
                                                       kChildMs);
        QVERIFY2(after.EndedNormallyWith(0), after.Describe().constData());
        QVERIFY2(after.Lines(QStringLiteral("step question ")).size() == 1, after.Describe().constData());
        QCOMPARE(after.Lines(QStringLiteral("step restored ")),
                 QStringList{QStringLiteral("bpm=%1 path=[%2]").arg(kEditedBpm).arg(song)});
        QCOMPARE(BpmInFile(song), kEditedBpm);
        QVERIFY(bpm_before != kEditedBpm);
    }

private:
    fake::FakeRestServer rest_;
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--first") == 0) {
        argv[1] = argv[0];
        return RunFirst(argc - 1, argv + 1);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--next") == 0) {
        argv[1] = argv[0];
        return RunNext(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestUnsavedWorkEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_unsaved_work_end.moc"
