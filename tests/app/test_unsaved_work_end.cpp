// Unsaved work at the ends of runs, as the user meets it: the table of the
// unsaved work's keeper (src/models/works/UnsavedWorkKeeper.h) walked with
// the whole program in child processes of this test (each its own profile,
// the null audio device, the local stand-in of the REST server, a user who
// logged in before), ended by kill -9, a quit signal or a close.
//
// A row is a list of runs, each a list of steps the child takes in order
// (its first step answers the recovery question, if one comes), and between
// them what the test does to the files. A run's last step says how it ends:
// "kill" (kill -9 once the child is ready), "signal:N" or "prompt:N" (signal
// N with the editor, or its save prompt, open), "endnow" (the busy editor's
// "立即退出": the program ends with 0 at once past its bounded waits, a save
// still held), else a clean end. A step whose check fails says so and ends
// the run with code 3.
//
// The child's steps:
//   interval:MS          backups every MS (200 unless given; before the start)
//   full:BYTES           no file larger than BYTES can be written (before the start)
//   argv:P               the program started with P as its argument, as a file
//                        manager starts it (before the start); "opened:P" waits
//   ask:A,B..|none       the questions that come, one per answer (confirm, cancel,
//                        escape), and no more; "confirm" waits for the editor,
//                        "confirm!" for the restore's failure
//   then:A,B..           the answers to the questions the next open brings,
//                        each naming the work opened (none: no question may come)
//   open:P, new          a project file handed over (as the file manager does),
//                        a new work ("开始创作")
//   list:P, recent:P, dialog:P, drop:P   P opened from the home page's works
//                        list, the editor's 最近打开, its 打开 dialog, or dropped
//                        on the track view
//   opened:P|nofile      the editor shows that work (after the questions of "then")
//   edit:BPM, undo       one edit (the first tempo), one undo
//   backup, backup-now   the backup timer, or the quit signal's backup, has
//                        written the open work as it is now
//   nobackup             a backup now is refused, the backup file unchanged
//   save, saveas:P, savefail:P   the editor's "保存" / "另存为" (failing)
//   save-held:STAGE      "保存", stopped for good at a stage of putting the file in
//                        place (before-named, named, folder-synced, marker-gone)
//   answer:B             the save prompts from now on answered with button B
//   busylimit:MS         the editor's busy box offers its way out after MS
//   endnow               "立即退出" of the editor's busy box, once it offers it
//   close[:dontsave|:save]  the editor's window closed (the program ends)
//   work:BPM:P|nofile    the open work has that tempo and that file, or none
//   toast:TEXT           a toast beginning with TEXT is shown
// The test's steps: "!elsewhere:P" (P saved since by another session: a
// restore cannot go over it), "!song:P=BPM|orig" (what P holds),
// "!block:marker|backup" (a FIFO in place of the marker or of the one backup
// of a work's own, the file kept), "!unblock:marker|backup" (the file back
// where the FIFO is, or where the start set it aside), "!cut:backup" (that
// backup cut short).
// Paths: A, B the songs (listed once opened), L a song larger than every
// other file, C a new file, X a path no file can take; HALF is half L's size.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>

#include "FakeRestServer.h"
#include "app/VynoaMain.h"
#include "models/account/UserAccount.h"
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
#include "view/common/VNLoading.h"
#include "view/create/EditorFileFlow.h"
#include "models/module/CreateModuleService.h"
#include "view/home/HomeWidget.h"
#include "view/home/UserWorkListItem.h"
#include "view/home/UserWorkWidget.h"
#include "view/support/FixtureWork.h"
#include "view/support/TempoEdit.h"
#include "view/support/ToastReader.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

// Start-up, the login and the open work on a busy machine, or sanitized.
constexpr int kChildMs = 180000;
// A step's own wait (a backup, a toast) before it says it failed.
constexpr int kStepMs = 60000;
constexpr int kDefaultBackupMs = 200;
// Tempo marks that make a song larger than any other file a run writes (the
// settings, the works database): a file-size limit between the two is a disk
// too full for the song only.
constexpr int kPaddingTempoMarks = 8000;
constexpr int kTicksPerQuarter = 480;

// The first tempo of a project file; -1 when it does not load.
float BpmInFile(const QString& path) {
    WorksParseError error{};
    const std::shared_ptr<Work> work = ProjectFileManager().LoadProjectFile(path, &error);
    return work && work->GetTempoCount() > 0 ? work->GetTempo(0)->GetBpm() : -1.0f;
}

// ---------------------------------------------------------------------------
// A run (a child of this test).

QString CurrentPath() {
    const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
    return work ? work->GetProjectFilePath() : QString();
}

int CurrentId() {
    return UserWorkCenter::GetInstance()->GetCurrentWorkId();
}

// Where the open work's backups go (its first backup, or a branch of its own).
QString BackupOfCurrent() {
    return UserWorkCenter::GetInstance()->GetBackupPath(CurrentId());
}

EditStamp StampIn(const QString& path) {
    EditStamp stamp;
    ProjectFileManager::ReadEditStamp(path, &stamp);
    return stamp;
}

QListWidget* HomeWorksList() {
    auto* home = test::FindShownWindow("vynoa::HomeWidget");
    auto* list = home ? home->findChild<UserWorkWidget*>() : nullptr;
    return list ? list->ListWidget() : nullptr;
}

bool EditorShows(const std::function<bool()>& also) {
    CreateMainWindow* editor = test::FindEditorWindow();
    return editor && editor->isVisible() && UserWorkCenter::GetInstance()->GetCurrentWork() && also();
}

// Answers the save prompts with a button ("" leaves it open and says
// "ready": the test ends the run then).
class SavePromptAnswerer : public QObject {
public:
    SavePromptAnswerer(const QString& button, QObject* parent) : QObject(parent), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("vynoa::SaveTipsDialog")) {
            test::SayStep(QStringLiteral("save prompt"));
            QPointer<QWidget> prompt = static_cast<QWidget*>(watched);
            const QString button = button_;
            // Within the prompt's own loop.
            QTimer::singleShot(0, qApp, [prompt, button] {
                if (button.isEmpty()) {
                    test::SayStep(QStringLiteral("ready"));
                } else if (prompt) {
                    QTest::mouseClick(prompt->findChild<QPushButton*>(button), Qt::LeftButton);
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString button_;
};

class Run : public QObject {
public:
    explicit Run(QStringList steps) : steps_(std::move(steps)) {}

    // Once the update check has answered (the recovery question comes after).
    void UpdateChecked() { update_checked_ = true; }
    void Start() { Next(); }

private:
    void Next() {
        if (steps_.isEmpty()) {
            return;
        }
        const QString step = steps_.takeFirst();
        const QString name = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        // Each step runs on a turn of the event loop of its own.
        QTimer::singleShot(0, this, [this, step, name, arg] { Do(step, name, arg); });
    }

    void Fail(const QString& why) {
        test::SayStep(QStringLiteral("failed: ") + why);
        std::fflush(stdout);
        ::_exit(3);
    }

    // Polls `ready` on the event loop; fails after kStepMs.
    void Await(const QString& what, std::function<bool()> ready, std::function<void()> then) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        test::WhenReady(
            [this, what, ready, clock] {
                if (!ready() && clock->elapsed() > kStepMs) {
                    Fail(QStringLiteral("no ") + what);
                }
                return ready();
            },
            std::move(then));
    }

    void Do(const QString& step, const QString& name, const QString& arg) {
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        if (name == QLatin1String("interval") || name == QLatin1String("full")) {
            Next();  // taken before the start
        } else if (name == QLatin1String("ask")) {
            Await(QStringLiteral("update check"), [this] { return update_checked_; },
                  [this, arg] { Ask(arg == QLatin1String("none") ? QStringList() : arg.split(QLatin1Char(',')), 1); });
        } else if (name == QLatin1String("then")) {
            open_answers_ = arg.split(QLatin1Char(','));
            Next();
        } else if (name == QLatin1String("open") || name == QLatin1String("argv")) {
            if (name == QLatin1String("open")) {
                emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(arg);
            }
            Opened(arg);
        } else if (name == QLatin1String("opened")) {
            Opened(arg == QLatin1String("nofile") ? QString() : arg);
        } else if (name == QLatin1String("list")) {
            Await(QStringLiteral("works list row of ") + arg, [arg] { return RowOf(arg) >= 0; }, [this, arg] {
                QListWidget* list = HomeWorksList();
                const QRect row = list->visualItemRect(list->item(RowOf(arg)));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
                Opened(arg);
            });
        } else if (name == QLatin1String("recent")) {
            Await(QStringLiteral("最近打开 entry of ") + arg, [arg] { return RecentEntry(arg) != nullptr; },
                  [this, arg] {
                      RecentEntry(arg)->trigger();
                      Opened(arg);
                  });
        } else if (name == QLatin1String("dialog")) {
            EditorFileFlow* flow = test::FindEditorWindow()->findChild<EditorFileFlow*>();
            flow->dialogs.choose_open_path = [arg](QWidget*) { return arg; };
            flow->OpenAction()->trigger();
            Opened(arg);
        } else if (name == QLatin1String("drop")) {
            emit CreateModuleService::GetInstance()->SnOpenDropWorks(arg);
            Opened(arg);
        } else if (name == QLatin1String("new")) {
            Await(
                QStringLiteral("login"),
                [] { return UserAccount::GetInstance()->IsLogin() && !UserAccount::GetInstance()->IsRefreshingToken(); },
                [this] {
                    auto* home = qobject_cast<HomeWidget*>(test::FindShownWindow("vynoa::HomeWidget"));
                    if (!home) {
                        Fail(QStringLiteral("home window"));
                    }
                    QTest::mouseClick(home->findChild<QPushButton*>(QStringLiteral("jump_studio_")), Qt::LeftButton);
                    Await(QStringLiteral("new work"), [] { return EditorShows([] { return CurrentPath().isEmpty(); }); },
                          [this] { Next(); });
                });
        } else if (name == QLatin1String("undo")) {
            emit UndoModuleService::GetInstance()->Undo();
            UnsavedWorkMarker::WaitForWrites(kStepMs);
            Next();
        } else if (name == QLatin1String("edit")) {
            emit UndoModuleService::GetInstance()->PushCommand(new test::TempoEdit(centre->GetCurrentWork(), arg.toFloat()));
            // The marker is written off the UI thread.
            UnsavedWorkMarker::WaitForWrites(kStepMs);
            Next();
        } else if (name == QLatin1String("backup")) {
            Await(QStringLiteral("backup"), [] {
                return StampIn(BackupOfCurrent()) == UserWorkCenter::GetInstance()->GetEditStamp(CurrentId());
            }, [this] {
                // Its job's answer handled, and what it asked written.
                UserWorkCenter::GetInstance()->WaitForJobs(kStepMs);
                QTimer::singleShot(0, this, [this] {
                    UnsavedWorkMarker::WaitForWrites(kStepMs);
                    Next();
                });
            });
        } else if (name == QLatin1String("backup-now") || name == QLatin1String("nobackup")) {
            const bool wanted = name == QLatin1String("backup-now");
            const QByteArray before = ReadAll(BackupOfCurrent());
            if (centre->BackUpCurrentWorkNow(kStepMs) != wanted) {
                Fail(wanted ? QStringLiteral("backup written") : QStringLiteral("backup refused"));
            }
            if (!wanted && ReadAll(BackupOfCurrent()) != before) {
                Fail(QStringLiteral("backup left as it was"));
            }
            UnsavedWorkMarker::WaitForWrites(kStepMs);
            Next();
        } else if (name == QLatin1String("save") || name == QLatin1String("saveas") ||
                   name == QLatin1String("savefail")) {
            EditorFileFlow* flow = test::FindEditorWindow()->findChild<EditorFileFlow*>();
            const bool fails = name == QLatin1String("savefail");
            auto* once = new QObject(this);
            connect(centre, &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter, once, [this, once, fails] {
                delete once;
                if (fails) {
                    Fail(QStringLiteral("failed save"));
                }
                UnsavedWorkMarker::WaitForWrites(kStepMs);
                Next();
            });
            connect(centre, &UserWorkCenter::SnSaveWork2FileFailByWorkCenter, once, [this, once, fails] {
                delete once;
                if (!fails) {
                    Fail(QStringLiteral("save"));
                }
                Next();
            });
            if (name == QLatin1String("save")) {
                flow->SaveAction()->trigger();
            } else {
                flow->dialogs.choose_save_path = [arg](QWidget*, const QString&) { return arg; };
                flow->SaveAsAction()->trigger();
            }
        } else if (name == QLatin1String("save-held")) {
            HoldTheSave(arg);
            test::FindEditorWindow()->findChild<EditorFileFlow*>()->SaveAction()->trigger();
        } else if (name == QLatin1String("busylimit")) {
            VNLoading::Of(test::FindEditorWindow())->SetLimitMs(arg.toInt());
            Next();
        } else if (name == QLatin1String("endnow")) {
            VNLoading* overlay = VNLoading::Of(test::FindEditorWindow());
            Await(QStringLiteral("立即退出"),
                  [overlay] { return overlay->WayOutButton()->isVisible(); },
                  [overlay] {
                      test::SayStep(QStringLiteral("end now: ") + overlay->Notice().replace(QLatin1Char('\n'), QLatin1Char('|')));
                      QTest::mouseClick(overlay->WayOutButton(), Qt::LeftButton);
                  });
        } else if (name == QLatin1String("answer")) {
            qApp->installEventFilter(new SavePromptAnswerer(arg, qApp));
            Next();
        } else if (name == QLatin1String("close")) {
            if (!arg.isEmpty()) {
                qApp->installEventFilter(
                    new SavePromptAnswerer(arg == QLatin1String("save") ? QStringLiteral("save_bt")
                                                                        : QStringLiteral("not_save_bt"),
                                           qApp));
            }
            if (CreateMainWindow* editor = test::FindEditorWindow()) {
                editor->close();
            } else {
                AppLifecycle::Get()->ExitApplication();
            }
        } else if (name == QLatin1String("prompt")) {
            qApp->installEventFilter(new SavePromptAnswerer(QString(), qApp));
            test::FindEditorWindow()->close();
        } else if (name == QLatin1String("kill") || name == QLatin1String("signal")) {
            test::SayStep(QStringLiteral("ready"));
        } else if (name == QLatin1String("work")) {
            const QString bpm = arg.section(QLatin1Char(':'), 0, 0);
            const QString path = arg.section(QLatin1Char(':'), 1);
            const std::shared_ptr<Work> work = centre->GetCurrentWork();
            const QString seen = QStringLiteral("%1:%2").arg(work->GetTempo(0)->GetBpm()).arg(
                work->GetProjectFilePath().isEmpty() ? QStringLiteral("nofile") : work->GetProjectFilePath());
            if (seen != QStringLiteral("%1:%2").arg(bpm.toFloat()).arg(path)) {
                Fail(QStringLiteral("work %1, the editor has %2").arg(arg, seen));
            }
            Next();
        } else if (name == QLatin1String("toast")) {
            Await(QStringLiteral("toast ") + arg, [arg] { return test::ShownToast().startsWith(arg); }, [this] {
                test::SayStep(QStringLiteral("toast ") + test::ShownToast());
                Next();
            });
        } else {
            Fail(QStringLiteral("no such step: ") + step);
        }
    }

    // The listed row of P in the home page's works list; -1 when none.
    static int RowOf(const QString& path) {
        QListWidget* list = HomeWorksList();
        for (int i = 0; list && i < list->count(); ++i) {
            const auto* entry = dynamic_cast<UserWorkListItem*>(list->item(i));
            if (entry && entry->WorkPath() == path) {
                return i;
            }
        }
        return -1;
    }

    static QAction* RecentEntry(const QString& path) {
        CreateMainWindow* editor = test::FindEditorWindow();
        auto* menu = editor ? editor->findChild<QMenu*>(QStringLiteral("recent_menu")) : nullptr;
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->data().toString() == path) {
                return action;
            }
        }
        return nullptr;
    }

    // Waits for the editor with `path` (empty: a work without a file),
    // answering the questions the open brings with the answers of "then",
    // each of which must name the work.
    void Opened(const QString& path) {
        auto answers = std::make_shared<QStringList>(std::exchange(open_answers_, QStringList()));
        auto asked = std::make_shared<int>(0);
        Await(
            QStringLiteral("open of ") + path,
            [this, path, answers, asked] {
                if (QWidget* question = test::FindShownWindow("vynoa::OpSelDialog")) {
                    if (question->property("answered").toBool()) {
                        return false;
                    }
                    if (answers->isEmpty()) {
                        Fail(QStringLiteral("a question the open of %1 brought").arg(path));
                    }
                    const QString text = question->findChild<QLabel*>(QStringLiteral("op_content"))->text();
                    const QString name = path.isEmpty() ? QString() : QFileInfo(path).fileName();
                    if (!name.isEmpty() && !text.contains(QStringLiteral("工程：") + name)) {
                        Fail(QStringLiteral("the question names another work: ") + text);
                    }
                    question->setProperty("answered", true);
                    Answer(question, answers->takeFirst());
                    ++*asked;
                    return false;
                }
                return EditorShows([path] { return CurrentPath() == path; });
            },
            [this, answers, asked] {
                if (!answers->isEmpty()) {
                    Fail(QStringLiteral("%1 questions came, %2 were answered").arg(*asked).arg(*asked + answers->size()));
                }
                test::SayStep(QStringLiteral("opened %1 after %2 questions").arg(CurrentId()).arg(*asked));
                Next();
            });
    }

    static void Answer(QWidget* question, const QString& answer) {
        // On a turn of its own: the poll runs inside the event loop.
        const QPointer<QWidget> shown(question);
        QTimer::singleShot(0, qApp, [shown, answer] {
            if (!shown) {
                return;
            }
            if (answer == QLatin1String("escape")) {
                QTest::keyClick(shown.data(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(shown->findChild<QPushButton*>(answer == QLatin1String("confirm")
                                                                      ? QStringLiteral("confirm_bt")
                                                                      : QStringLiteral("cancel_bt")),
                                  Qt::LeftButton);
            }
        });
    }

    // The questions: answer `number` of `answers`, and no more.
    void Ask(QStringList answers, int number) {
        QWidget* question = test::FindShownWindow("vynoa::OpSelDialog");
        if (answers.isEmpty()) {
            if (question) {
                Fail(QStringLiteral("question %1 came").arg(number));
            }
            test::SayStep(QStringLiteral("questions %1").arg(number - 1));
            Next();
            return;
        }
        if (!question) {
            Fail(QStringLiteral("question %1").arg(number));
        }
        const QString title = question->findChild<QLabel*>(QStringLiteral("op_title"))->text();
        const QString text = question->findChild<QLabel*>(QStringLiteral("op_content"))->text();
        if (title != QStringLiteral("恢复工程文件") ||
            !text.startsWith(QStringLiteral("检测到程序意外退出，是否打开并恢复上次编辑的工程文件？")) ||
            !text.contains(QStringLiteral("工程：")) || !text.contains(QStringLiteral("编辑于："))) {
            Fail(QStringLiteral("the question's texts: ") + title + QLatin1Char('|') + text);
        }
        test::SayStep(QStringLiteral("question %1 names %2").arg(number).arg(text.section(QStringLiteral("工程："), 1).section(QLatin1Char('\n'), 0, 0)));
        const QString answer = answers.takeFirst();
        test::SayStep(QStringLiteral("question %1 %2").arg(number).arg(answer));
        if (answer == QLatin1String("escape")) {
            QTest::keyClick(question, Qt::Key_Escape);
        } else {
            QTest::mouseClick(question->findChild<QPushButton*>(answer.startsWith(QLatin1String("confirm"))
                                                                    ? QStringLiteral("confirm_bt")
                                                                    : QStringLiteral("cancel_bt")),
                              Qt::LeftButton);
        }
        if (answer == QLatin1String("confirm!")) {
            // The restore fails: the home page stays, and says why.
            Next();
            return;
        }
        if (answer == QLatin1String("confirm")) {
            // The restored work in the editor; nothing else is asked then.
            Await(QStringLiteral("restored work"), [] { return EditorShows([] { return true; }); }, [this, number] {
                test::SayStep(QStringLiteral("questions %1").arg(number));
                Next();
            });
            return;
        }
        // The next question comes at once, if any.
        QTimer::singleShot(0, this, [this, answers, number] { Ask(answers, number + 1); });
    }

    // "保存" stops for good at `stage` of putting the song in place.
    void HoldTheSave(const QString& stage) {
        const QString song = CurrentPath();
        static auto* log = new test::SyncCallLog;  // lives until the kill
        const auto held = [this, stage] {
            test::SayStep(QStringLiteral("held ") + stage);
            QMetaObject::invokeMethod(this, [this] { Next(); }, Qt::QueuedConnection);
        };
        if (stage == QLatin1String("before-named")) {
            log->HoldAt(song, test::SyncCallLog::Stage::kBeforeNamed, held);
        } else if (stage == QLatin1String("named")) {
            log->HoldAt(song, test::SyncCallLog::Stage::kNamed, held);
        } else if (stage == QLatin1String("folder-synced")) {
            log->HoldAt(song, test::SyncCallLog::Stage::kFolderSynced, held);
        } else {
            log->HoldAtFolderSync(QFileInfo(BackupOfCurrent()).absolutePath(), song, held);
        }
    }

    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList steps_;
    QStringList open_answers_;
    bool update_checked_ = false;
};

// argv: the program, then the run's steps.
int RunSteps(int argc, char** argv) {
    QStringList steps;
    for (int i = 1; i < argc; ++i) {
        steps << QString::fromUtf8(argv[i]);
    }
    // Whatever the test was started with (a shell's background job ignores
    // SIGINT, nohup SIGHUP): the program as a desktop starts it.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(signal_number, SIG_DFL);
    }
    int interval = kDefaultBackupMs;
    std::unique_ptr<test::FileSizeLimit> full_disk;
    for (const QString& step : std::as_const(steps)) {
        if (step.startsWith(QLatin1String("interval:"))) {
            interval = step.section(QLatin1Char(':'), 1).toInt();
        } else if (step.startsWith(QLatin1String("full:"))) {
            full_disk = std::make_unique<test::FileSizeLimit>(step.section(QLatin1Char(':'), 1).toULongLong());
            if (!full_disk->ok()) {
                return 2;
            }
        }
    }
    auto* run = new Run(steps);
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [run, interval] {
        UserWorkCenter::GetInstance()->SetAutoBackupInterval(interval);
        run->Start();
    });
    // Connected before the start-up sends the check, after which the home
    // window's own handling (connected later) runs first.
    ModelProvider* hub = ModelProvider::GetInstance();
    const auto answered = [run] { QTimer::singleShot(0, qApp, [run] { run->UpdateChecked(); }); };
    QObject::connect(hub, &ModelProvider::SnRepCheckUpdateVersionSuccessByNet, hub, answered);
    QObject::connect(hub, &ModelProvider::SnRepCheckUpdateVersionFailByNet, hub, answered);
    // The program's own command line: a path given to it, or none.
    QByteArray path;
    for (const QString& step : std::as_const(steps)) {
        if (step.startsWith(QLatin1String("argv:"))) {
            path = step.section(QLatin1Char(':'), 1).toLocal8Bit();
        }
    }
    char* program_argv[] = {argv[0], path.data(), nullptr};
    int program_argc = path.isEmpty() ? 1 : 2;
    const int code = RunVynoa(program_argc, program_argv);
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

    void everyEndOffersTheNewestUnsavedEdits_data() {
        QTest::addColumn<QStringList>("runs");
        const QString first = QStringLiteral("ask:none open:A edit:200 ");
        // Unsaved, and an end that skips the save prompt's answer: the next
        // start offers the edit, and "确定" writes it into the song.
        for (const auto& [row, signal_number] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
            QTest::newRow(row) << QStringList{"interval:3600000 " + first + "signal:" + QString::number(signal_number),
                                              "ask:confirm work:200:A close", "!song:A=200"};
        }
        QTest::newRow("SIGTERM at the save prompt")
            << QStringList{"interval:3600000 " + first + "prompt:15", "ask:confirm work:200:A close", "!song:A=200"};
        QTest::newRow("kill -9 after a backup")
            << QStringList{first + "backup kill", "ask:confirm work:200:A close", "ask:none close", "!song:A=200"};
        QTest::newRow("kill -9 before a backup")
            << QStringList{"interval:3600000 " + first + "kill", "ask:none close", "!song:A=orig"};
        // A save that does not answer, the program ended from its busy box
        // ("立即退出"): the quit signal's road, the edits restored next time.
        QTest::newRow("立即退出 of a save that does not answer")
            << QStringList{first + "edit:150 backup busylimit:50 save-held:before-named endnow",
                           "ask:confirm work:150:A close", "!song:A=150"};
        QTest::newRow("closed, 不保存") << QStringList{first + "backup close:dontsave", "ask:none close", "!song:A=orig"};
        QTest::newRow("closed, 保存") << QStringList{first + "backup close:save", "ask:none close", "!song:A=200"};
        // A kill at each stage of a save made after the backup took the
        // first edit: asked only while the song had not taken the save, and
        // never with content older than the song.
        QTest::newRow("kill during a save: before the song is named")
            << QStringList{first + "backup-now edit:150 save-held:before-named kill", "ask:confirm work:200:A close",
                           "!song:A=200"};
        for (const char* stage : {"named", "folder-synced", "marker-gone"}) {
            QTest::newRow(qPrintable(QStringLiteral("kill during a save: %1").arg(stage)))
                << QStringList{first + "backup-now edit:150 save-held:" + stage + " kill", "ask:none close",
                               "!song:A=150"};
        }
        // A song the disk has no room for: restored without its file, said
        // why; killed before anything wrote the edit again, asked again.
        QTest::newRow("a full disk at the restore")
            << QStringList{"interval:3600000 ask:none open:L edit:200 signal:15",
                           "interval:3600000 full:HALF ask:confirm work:200:nofile toast:无法写回工程文件：L kill",
                           "ask:confirm work:200:L close", "!song:L=200"};
        // A work restored without its file, its own backup
        // (a new session at count 0), killed: asked again.
        QTest::newRow("restored without its file, backed up, killed")
            << QStringList{first + "backup kill", "!elsewhere:A", "ask:confirm work:200:nofile backup kill",
                           "ask:confirm work:200:nofile kill", "!song:A=orig"};
        QTest::newRow("a new work restored, backed up, killed")
            << QStringList{"ask:none new edit:200 backup kill", "ask:confirm work:200:nofile backup kill",
                           "ask:confirm work:200:nofile kill"};
        QTest::newRow("restored without its file, saved as")
            << QStringList{first + "backup kill", "!elsewhere:A", "ask:confirm work:200:nofile saveas:C kill",
                           "ask:none close", "!song:C=200"};
        QTest::newRow("restored without its file, its save failed")
            << QStringList{first + "backup kill", "!elsewhere:A", "ask:confirm work:200:nofile savefail:X kill",
                           "ask:confirm work:200:nofile kill"};
        QTest::newRow("restored without its file, 不保存 at the close")
            << QStringList{first + "backup kill", "!elsewhere:A", "ask:confirm work:200:nofile close:dontsave",
                           "ask:none close"};
        QTest::newRow("restored without its file, 不保存 for another work")
            << QStringList{first + "backup kill", "!elsewhere:A",
                           "ask:confirm work:200:nofile answer:not_save_bt open:B kill", "ask:none close"};
        // Put off, the same work opened again and edited, its
        // backup written, killed: the later edits are restored.
        // Put off, the same work opened again (its question put off too) and
        // edited, its backup written, killed: both runs' edits are offered,
        // the newer first; the older finds the file saved since and opens
        // without it.
        QTest::newRow("put off, opened again, edited, backed up, killed")
            << QStringList{first + "backup kill", "ask:escape then:escape open:A edit:150 backup kill",
                           "ask:confirm work:150:A close", "ask:confirm work:200:nofile close:dontsave", "ask:none close",
                           "!song:A=150"};
        QTest::newRow("put off, opened again, no edits: asked again")
            << QStringList{first + "backup kill", "ask:escape then:escape open:A nobackup close",
                           "ask:confirm work:200:A close", "!song:A=200"};
        QTest::newRow("put off, opened again, edited and saved: the offered edit stays offered")
            << QStringList{first + "backup kill", "interval:3600000 ask:escape then:escape open:A edit:150 save close",
                           "ask:confirm work:200:nofile kill", "!song:A=150"};
        // Put off, opened again, edited, given up at the close once a backup
        // had landed, or its edits undone: the offered edit stays offered.
        QTest::newRow("put off, opened again, edited, backed up, 不保存")
            << QStringList{first + "backup kill", "ask:escape then:escape open:A edit:150 backup close:dontsave",
                           "ask:confirm work:200:A close", "ask:none close", "!song:A=200"};
        QTest::newRow("put off, opened again, edits undone, closed")
            << QStringList{first + "backup kill", "ask:escape then:escape open:A edit:150 edit:160 backup undo undo close",
                           "ask:confirm work:200:A close", "ask:none close", "!song:A=200"};
        // Put off, another work edited and killed: both are
        // asked, the newer first; "取消" strikes one.
        QTest::newRow("put off, another work ended uncleanly")
            << QStringList{first + "backup kill", "ask:escape open:B edit:150 backup kill",
                           "ask:cancel,confirm work:200:A close", "ask:none close", "!song:A=200", "!song:B=orig"};
    }

    // A work with offered edits asks for them first by every road that
    // opens it, before it opens: the program started with its path, a path
    // handed over, the works list after the start's question was put off,
    // 最近打开, 打开 and a drop in the editor. "确定" restores, "取消"
    // declines and opens the file, Escape opens the file and keeps the offer.
    void everyOpenOfAnOfferedWorkAsksFirst_data() {
        QTest::addColumn<QStringList>("runs");
        const QString crash = QStringLiteral("ask:none open:A edit:200 backup kill");
        const QStringList restored{"ask:none close", "!song:A=200"};
        QTest::newRow("command line, 确定") << QStringList{crash, "then:confirm argv:A work:200:A close"} + restored;
        QTest::newRow("command line, 取消")
            << QStringList{crash, "then:cancel argv:A edit:150 backup kill", "ask:confirm work:150:A close",
                           "ask:none close", "!song:A=150"};
        QTest::newRow("command line, Escape")
            << QStringList{crash, "then:escape argv:A edit:150 backup kill", "ask:cancel,confirm work:200:A close"} +
                   restored;
        QTest::newRow("handed over") << QStringList{crash, "ask:escape then:confirm open:A work:200:A close"} + restored;
        QTest::newRow("works list") << QStringList{crash, "ask:escape then:confirm list:A work:200:A close"} + restored;
        QTest::newRow("最近打开")
            << QStringList{crash, "ask:escape open:B then:confirm recent:A work:200:A close"} + restored;
        QTest::newRow("打开") << QStringList{crash, "ask:escape open:B then:confirm dialog:A work:200:A close"} + restored;
        QTest::newRow("dropped") << QStringList{crash, "ask:escape open:B then:confirm drop:A work:200:A close"} + restored;
    }

    void everyOpenOfAnOfferedWorkAsksFirst() {
        QFETCH(QStringList, runs);
        Walk(runs);
    }

    // A start that cannot read the marker or a backup passes it by and asks
    // nothing for it; the next start that can read it asks. A backup cut
    // short is asked, and its restore says it failed.
    void offersOutliveStartsThatCannotReadThem_data() {
        QTest::addColumn<QStringList>("runs");
        const QString crash = QStringLiteral("ask:none open:A edit:200 backup kill");
        const QStringList asked{"ask:confirm work:200:A close", "ask:none close", "!song:A=200"};
        QTest::newRow("the marker a FIFO")
            << QStringList{crash, "!block:marker", "ask:none close", "!unblock:marker"} + asked;
        QTest::newRow("the marker's backup a FIFO")
            << QStringList{crash, "!block:backup", "ask:none close", "!unblock:backup"} + asked;
        QTest::newRow("a listed offer's backup a FIFO")
            << QStringList{crash, "ask:escape close", "!block:backup", "ask:none close", "!unblock:backup"} + asked;
        QTest::newRow("a backup cut short")
            << QStringList{crash, "!cut:backup", "ask:confirm! toast:恢复工程失败 close", "ask:cancel close",
                           "ask:none close", "!song:A=orig"};
    }

    void offersOutliveStartsThatCannotReadThem() {
        QFETCH(QStringList, runs);
        Walk(runs);
    }

    void everyEndOffersTheNewestUnsavedEdits() {
        QFETCH(QStringList, runs);
        Walk(runs);
    }

private:
    // Runs the program once per run of `runs`, with the test's steps between.
    void Walk(const QStringList& runs) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QProcessEnvironment env = test::ProgramEnvironment(dir.path(), rest_.BaseUrl());
        QMap<QString, QString> paths{{"A", dir.filePath("a.vynp3")}, {"B", dir.filePath("b.vynp3")},
                                     {"L", dir.filePath("large.vynp3")}, {"C", dir.filePath("saved_as.vynp3")},
                                     {"X", dir.filePath("not_a_folder/x.vynp3")}};
        QVERIFY(ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), paths["A"]));
        QVERIFY(QFile::copy(paths["A"], paths["B"]));
        const std::shared_ptr<Work> large = test::MakeBlankWork((kPaddingTempoMarks + 1) * kTicksPerQuarter);
        for (int i = 1; i <= kPaddingTempoMarks; ++i) {
            large->AddTempo(i * kTicksPerQuarter, large->GetTempo(0)->GetBpm());
        }
        QVERIFY(ProjectFileManager().SaveProjectFile(large, paths["L"]));
        QFile not_a_folder(dir.filePath("not_a_folder"));
        QVERIFY(not_a_folder.open(QIODevice::WriteOnly));
        not_a_folder.close();
        const float orig = BpmInFile(paths["A"]);
        QVERIFY(orig > 0 && orig != 200.0f && orig != 150.0f);
        const auto substitute = [&](QString text) {
            text.replace(QStringLiteral("HALF"), QString::number(QFileInfo(paths["L"]).size() / 2));
            for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
                text.replace(QStringLiteral(":") + it.key(), QStringLiteral(":") + it.value());
                text.replace(QStringLiteral("：") + it.key(), QStringLiteral("：") + it.value());
            }
            return text;
        };

        int number = 0;
        for (const QString& item : std::as_const(runs)) {
            const QString what = substitute(item);
            if (what.startsWith(QLatin1String("!song:"))) {
                const QString path = what.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
                const QString bpm = what.section(QLatin1Char('='), 1);
                QCOMPARE(BpmInFile(path), bpm == QLatin1String("orig") ? orig : bpm.toFloat());
                continue;
            }
            if (what.startsWith(QLatin1String("!block:")) || what.startsWith(QLatin1String("!unblock:")) ||
                what.startsWith(QLatin1String("!cut:"))) {
                QVERIFY2(ChangeBackupFolder(env, what), qPrintable(what));
                continue;
            }
            if (what.startsWith(QLatin1String("!elsewhere:"))) {
                // Saved since by another session: a restore leaves it alone.
                const QString path = what.section(QLatin1Char(':'), 1);
                WorksParseError error{};
                const std::shared_ptr<Work> work = ProjectFileManager().LoadProjectFile(path, &error);
                QVERIFY(work);
                work->SetEditStamp({QRandomGenerator::global()->generate64() | 1, 1});
                QVERIFY(ProjectFileManager().SaveProjectFile(work, path));
                continue;
            }
            ++number;
            const QStringList steps = what.split(QLatin1Char(' '));
            const QString last = steps.constLast();
            test::StepChild run(kChildMs);
            QVERIFY(run.Start(env, QStringList{QStringLiteral("--run")} + steps));
            int signal_number = 0;
            if (last == QLatin1String("kill")) {
                signal_number = SIGKILL;
            } else if (last.startsWith(QLatin1String("signal:")) || last.startsWith(QLatin1String("prompt:"))) {
                signal_number = last.section(QLatin1Char(':'), 1).toInt();
            }
            if (signal_number != 0) {
                QVERIFY2(!run.WaitFor(QStringLiteral("ready")).isNull(),
                         qPrintable(QStringLiteral("run %1 [%2]\n").arg(number).arg(item) + run.Describe()));
                run.Signal(signal_number);
            }
            const test::ChildResult ended = run.Finish();
            const QString where = QStringLiteral("run %1 [%2]\n").arg(number).arg(item);
            QVERIFY2(ended.Lines(QStringLiteral("step failed: ")).isEmpty(),
                     qPrintable(where + ended.Describe()));
            if (signal_number == SIGKILL) {
                QVERIFY2(ended.finished && ended.status == QProcess::CrashExit, qPrintable(where + ended.Describe()));
            } else if (last == QLatin1String("endnow")) {
                // Ended with 0 by the end's own bounded wait for the held
                // save's thread: nothing runs after it.
                QVERIFY2(ended.EndedNormallyWith(0), qPrintable(where + ended.Describe()));
                QVERIFY2(ended.Lines(QStringLiteral("step end now: ")).size() == 1,
                         qPrintable(where + ended.Describe()));
            } else {
                const int code = signal_number == 0 ? 0 : 128 + signal_number;
                QVERIFY2(ended.EndedNormallyWith(code), qPrintable(where + ended.Describe()));
                QVERIFY2(ended.Lines(QStringLiteral("step exit code ")) == QStringList{QString::number(code)},
                         qPrintable(where + ended.Describe()));
            }
        }
    }

    // The test's steps on the backup folder of the child's profile.
    static bool ChangeBackupFolder(const QProcessEnvironment& env, const QString& what) {
        const QDir folder(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Kestrine/Vynoa3/auto_backup"));
        const QString which = what.section(QLatin1Char(':'), 1);
        QString target = folder.filePath(QStringLiteral("unsaved_work.marker"));
        if (which == QLatin1String("backup") && !what.startsWith(QLatin1String("!unblock:"))) {
            // The first backup of the work the marker, or else the list, names.
            UnsavedWorkMarker::Mark mark;
            QList<UnsavedWorkMarker::Mark> listed;
            if (!UnsavedWorkMarker::ReadMark(target, &mark)) {
                if (!UnsavedWorkMarker::ReadList(folder.filePath(QStringLiteral("unsaved_work.offers")), &listed) ||
                    listed.isEmpty()) {
                    return false;
                }
                mark = listed.first();
            }
            target = UnsavedWorkMarker::BackupPath(folder.path(), mark.work_id, 0);
        }
        const QString kept = folder.filePath(QStringLiteral("kept-by-the-test"));
        if (what.startsWith(QLatin1String("!cut:"))) {
            QFile file(target);
            return file.resize(file.size() / 2);
        }
        if (what.startsWith(QLatin1String("!block:"))) {
            return QFile::rename(target, kept) && ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0;
        }
        // The FIFO, where the start set it aside or where it still is.
        const QString pattern = which == QLatin1String("backup") ? QStringLiteral("*.vynp3")
                                                                 : QStringLiteral("unsaved_work.marker*");
        QString fifo;
        for (const QString& name : folder.entryList({pattern}, QDir::System | QDir::AllEntries)) {
            if (!QFileInfo(folder.filePath(name)).isFile()) {
                fifo = folder.filePath(name);
            }
        }
        return QFile::remove(fifo) && QFile::rename(kept, fifo);
    }

    fake::FakeRestServer rest_;
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--run") == 0) {
        argv[1] = argv[0];
        return RunSteps(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestUnsavedWorkEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_unsaved_work_end.moc"
