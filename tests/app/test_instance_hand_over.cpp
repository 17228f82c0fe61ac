// A project opened from the file manager while the program runs, as the
// user meets it: the program runs in a child process of this test (its own
// profile, the null audio device, the local stand-in of the REST server; a
// user who logged in before) with a work open in the editor, its window
// minimised behind another; then the program itself (build/bin/vynoa) is
// started a second time, as the desktop association does, with a project
// path or none. The second start runs no second program: it ends with 0, and
// the running one brings its editor forward and opens the path by the
// editor's road (the save prompt first when the open work has unsaved
// edits). A running program killed with -9 leaves its socket; the next start
// takes it over. Nothing handed over is dropped: of two launches during the
// start-up the later one's path ends up open, silent connections do not keep
// a launch out, a launch during the program's end waits for it and starts
// the program itself, and a name that is not UTF-8 is said, not reported as
// missing. A launch of another session on the same data folder hands
// nothing over and starts nothing.
#include <QtTest>

#include <QDialog>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "FakeRestServer.h"
#include "app/AppServices.h"
#include "app/InstanceChannel.h"
#include "app/VynoaMain.h"
#include "models/module/AppLifecycle.h"
#include "models/module/ExitDeadline.h"
#include "models/module/HomeModuleService.h"
#include "models/module/ScopedSeam.h"
#include "models/module/UndoModuleService.h"
#include "models/works/UserWorkCenter.h"
#include "ProgramChild.h"
#include "support/ChildProcess.h"
#include "support/DamagedProjects.h"
#include "view/common/VnToast.h"
#include "view/create/CreateMainPresenter.h"
#include "view/create/CreateMainWindow.h"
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
// The tempo the running editor's unsaved edit sets.
constexpr float kEditedBpm = 200.0f;

// ---------------------------------------------------------------------------
// The running program (a child of this test).

QString YesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString CurrentPath() {
    const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
    return work ? work->GetProjectFilePath() : QString();
}

// Answers the save prompt with the button `answer` ("save_bt": save)
// whenever it is shown.
class SavePromptAnswerer : public QObject {
public:
    SavePromptAnswerer(const QString& answer, QObject* parent) : QObject(parent), answer_(answer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("vynoa::SaveTipsDialog")) {
            test::SayStep(QStringLiteral("save prompt"));
            QPointer<QWidget> prompt = static_cast<QWidget*>(watched);
            // Within the prompt's own loop.
            QTimer::singleShot(0, qApp, [prompt, answer = answer_] {
                if (prompt) {
                    QTest::mouseClick(prompt->findChild<QPushButton*>(answer), Qt::LeftButton);
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString answer_;
};

// Where the toast on screen is, as the user meets it: shown, in the editor
// window (its child), wholly on its screen, low in the middle of the editor.
QString ToastPlacement() {
    VnToast* toast = VnToast::GetInstance();
    const CreateMainWindow* editor = test::FindEditorWindow();
    const bool over_editor = editor && toast->WindowAbove() == editor;
    const QRect on_screen_rect(toast->mapToGlobal(QPoint(0, 0)), toast->size());
    const bool on_screen = toast->screen() && toast->screen()->geometry().contains(on_screen_rect);
    const bool centred =
        editor && std::abs(on_screen_rect.center().x() - (editor->geometry().x() + editor->width() / 2)) <= 1;
    return QStringLiteral("visible=%1 over-editor=%2 on-screen=%3 centred=%4")
        .arg(YesNo(toast->isVisible()), YesNo(over_editor), YesNo(on_screen), YesNo(centred));
}

// Says every toast and where it is, again whenever that changes.
void ReportToastPlacement() {
    auto* poll = new QTimer(qApp);
    auto said = std::make_shared<QString>();
    QObject::connect(poll, &QTimer::timeout, poll, [said] {
        const QString toast = test::ShownToast();
        const QString step = toast.isEmpty() ? QString() : QStringLiteral("toast ") + toast + QLatin1Char(' ') +
                                                               ToastPlacement();
        if (step != *said) {
            *said = step;
            if (!step.isEmpty()) {
                test::SayStep(step);
            }
        }
    });
    poll->start(20);
}

// The editor's about dialog, opened (modal, its own loop) and closed once
// the file `close` exists.
void OpenAboutDialog(const QString& close) {
    test::WhenReady([close] { return QFileInfo::exists(close); }, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("vynoa::AboutVnDialog") && widget->isVisible()) {
                static_cast<QDialog*>(widget)->reject();
            }
        }
    });
    QTimer::singleShot(0, qApp, [] {
        test::SayStep(QStringLiteral("about open"));
        test::FindEditorWindow()->findChild<QAction*>(QStringLiteral("action_about"))->trigger();
        test::SayStep(QStringLiteral("about closed"));
    });
}

// Says when the editor window is activated, and in what state.
class ActivationReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            auto* window = static_cast<QWidget*>(watched);
            test::SayStep(QStringLiteral("editor activated minimized=%1 work=[%2]")
                              .arg(YesNo(window->isMinimized()), CurrentPath()));
        }
        return QObject::eventFilter(watched, event);
    }
};

// Once the editor has opened the first song: the unsaved edit when asked
// for, the save prompt answered with `answer` whenever it comes, every work
// opened from then on said, and the editor minimised behind another window
// (a window of another program, as far as the running one knows) that is
// active; then "ready".
void PrepareEditor(const QString& song, bool edit, const QString& answer) {
    test::WhenReady(
        [song] { return test::FindEditorWindow() != nullptr && CurrentPath() == song; },
        [edit, answer] {
            CreateMainWindow* editor = test::FindEditorWindow();
            if (edit) {
                emit UndoModuleService::GetInstance()->PushCommand(
                    new test::TempoEdit(UserWorkCenter::GetInstance()->GetCurrentWork(), kEditedBpm));
                test::SayStep(
                    QStringLiteral("edited modified=%1").arg(YesNo(editor->GetPresenter()->IsWorkModified())));
            }
            qApp->installEventFilter(new SavePromptAnswerer(answer, qApp));
            QObject::connect(UserWorkCenter::GetInstance(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, qApp,
                             [](int, const std::shared_ptr<Work>& work) {
                                 test::SayStep(QStringLiteral("work opened [%1]").arg(work->GetProjectFilePath()));
                             });
            auto* other = new QWidget;
            other->setWindowTitle(QStringLiteral("another window"));
            other->show();
            editor->showMinimized();
            other->activateWindow();
            test::WhenReady([editor, other] { return editor->isMinimized() && QApplication::activeWindow() == other; },
                            [editor] {
                                editor->installEventFilter(new ActivationReporter(editor));
                                test::SayStep(QStringLiteral("ready"));
                            });
        });
}

// Says every path passed on to be opened and every work opened, from the
// start on, and every toast shown.
void ReportOpensAndToasts() {
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnOpenProgramWorkPath, qApp,
                     [](const QString& path) { test::SayStep(QStringLiteral("asked [%1]").arg(path)); });
    QObject::connect(UserWorkCenter::GetInstance(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, qApp,
                     [](int, const std::shared_ptr<Work>& work) {
                         test::SayStep(QStringLiteral("opened [%1]").arg(work->GetProjectFilePath()));
                     });
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [] {
        const QString toast = test::ShownToast();
        if (!toast.isEmpty()) {
            test::SayStep(QStringLiteral("toast ") + toast);
            test::CloseShownToast();
        }
    });
    poll->start(20);
}

// The program's end held at its first step (the end has begun: the program
// no longer listens, it still holds its lock) until the file `go_on`
// exists; the end begins once the file `quit` exists.
void HoldTheEnd(const QString& quit, const QString& go_on) {
    AppServices::Functions functions = AppServices::Installed();
    functions.stop_audio_imports = [go_on](int) {
        test::SayStep(QStringLiteral("ending"));
        QElapsedTimer since;
        since.start();
        while (!QFileInfo::exists(go_on) && since.elapsed() < kChildMs) {
            QThread::msleep(20);
        }
        return true;
    };
    AppServices::Install(functions);
    test::WhenReady([quit] { return QFileInfo::exists(quit); }, [] { AppLifecycle::Get()->ExitApplication(); });
}

// argv: the program, the first song (the command line's project path), then
// "edit" for an unsaved edit (the save prompt answered "save"), or
// "edit-not-save" (answered "不保存"; every toast and its place said), or
// "opens" (every open and toast said), or "hold-end" (the end held, see
// HoldTheEnd; the files beside the song), or "about" (once ready, the about
// dialog open until the file "close-dialog" beside the song exists), or
// "about-hold-end" (both, with a deadline of the end longer than a
// launch's wait).
int RunProgram(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const QString song = QString::fromUtf8(argv[1]);
    const QByteArray option = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const bool edit = option.startsWith("edit");
    const QString answer = option == "edit-not-save" ? QStringLiteral("not_save_bt") : QStringLiteral("save_bt");
    const QDir folder = QFileInfo(song).absoluteDir();
    ExitDeadline::Functions deadline;
    if (option == "about-hold-end") {
        deadline.budget_ms = kChildMs;
    }
    ScopedSeam<ExitDeadline::Functions> end_seam(deadline);
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService,
                     [song, edit, answer, option, folder] {
                         if (option == "opens") {
                             ReportOpensAndToasts();
                             test::SayStep(QStringLiteral("home"));
                             return;
                         }
                         if (option.endsWith("hold-end")) {
                             HoldTheEnd(folder.filePath(QStringLiteral("quit")),
                                        folder.filePath(QStringLiteral("go-on")));
                         }
                         if (option == "edit-not-save") {
                             ReportToastPlacement();
                         }
                         QTimer::singleShot(0, qApp, [song, edit, answer] { PrepareEditor(song, edit, answer); });
                         if (option.startsWith("about")) {
                             test::WhenReady([song] { return test::FindEditorWindow() != nullptr &&
                                                             CurrentPath() == song; },
                                             [folder] {
                                                 OpenAboutDialog(folder.filePath(QStringLiteral("close-dialog")));
                                             });
                         }
                     });
    int program_argc = 2;
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

// ---------------------------------------------------------------------------
// The test.

// The first tempo of the project file; -1 when it does not load.
float BpmInFile(const QString& path) {
    WorksParseError error{};
    const std::shared_ptr<Work> work = ProjectFileManager().LoadProjectFile(path, &error);
    return work && work->GetTempoCount() > 0 ? work->GetTempo(0)->GetBpm() : -1.0f;
}

// One user's profile: settings of a user who logged in before, the server
// stand-in, and the songs.
class Profile {
public:
    explicit Profile(const QString& base_url) : env_(test::IsolatedEnvironment(dir_.path())) {
        QDir(dir_.path()).mkpath(QStringLiteral("bin"));
        // No desktop tools: the cache updaters, started detached, would
        // still write in the profile when it is removed.
        env_.insert(QStringLiteral("PATH"), dir_.filePath(QStringLiteral("bin")));
        env_.insert(QStringLiteral("VYNOA_AUDIO_DEVICE"), QStringLiteral("null"));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env_.insert(QStringLiteral("VYNOA_SERVER_BASE_URL"), base_url);
        env_.insert(QStringLiteral("VYNOA_MUSIC_API_BASE_URL"), base_url);
        test::StoreLoggedInUser(env_);
    }

    const QProcessEnvironment& Env() const { return env_; }
    // The same user in another session: a runtime folder of its own, the
    // same home and data folder.
    QProcessEnvironment OtherSessionEnv() const {
        const QString runtime = Path(QStringLiteral("other-session-runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return env;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString SocketFile() const {
        return env_.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/vynoa.socket");
    }

    // A blank work saved at `name` (folders made); its absolute path.
    QString WriteSong(const QString& name) const {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path) ? path : QString();
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

// The running program: this test's child, its "step" lines read as they come.
class RunningProgram {
public:
    ~RunningProgram() { Stop(); }

    bool Start(const Profile& profile, const QStringList& args) {
        return StartProgram(profile.Env(), QCoreApplication::applicationFilePath(),
                            QStringList{QStringLiteral("--program")} + args);
    }

    // Starts it and waits until it is "ready".
    bool StartReady(const Profile& profile, const QStringList& args) {
        return Start(profile, args) && !WaitFor(QStringLiteral("ready")).isNull();
    }

    // The program itself (build/bin/vynoa), as a later launch (in `env`:
    // another session's).
    bool StartLaunch(const Profile& profile, const QStringList& args) {
        return StartLaunch(profile.Env(), args);
    }
    bool StartLaunch(const QProcessEnvironment& env, const QStringList& args) {
        return StartProgram(env, QStringLiteral(VYNOA_EXECUTABLE), args);
    }

    // Its exit code once it has ended on its own within `timeout_ms`; -1
    // when it did not (or crashed).
    int WaitForExit(int timeout_ms = kChildMs) {
        if (!process_.waitForFinished(timeout_ms) || process_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        out_ += process_.readAllStandardOutput();
        err_ += process_.readAllStandardError();
        return process_.exitCode();
    }

    QByteArray Errors() const { return err_; }

    // Waits for a step line starting with `prefix`; its rest, or a null
    // string when none came before the time-out or the end.
    QString WaitFor(const QString& prefix, int timeout_ms = kChildMs) {
        const QString step =
            WaitForStep([&prefix](const QString& line) { return line.startsWith(prefix); }, timeout_ms);
        return step.isNull() ? step : step.mid(prefix.size());
    }

    // Waits for a step that is one of `steps`; that step, or a null string.
    QString WaitForOneOf(const QStringList& steps, int timeout_ms = kChildMs) {
        return WaitForStep([&steps](const QString& line) { return steps.contains(line); }, timeout_ms);
    }

    // What it has said by now.
    QStringList StepsNow() {
        out_ += process_.readAllStandardOutput();
        return Steps();
    }

    // Waits until standard error has shown `text`.
    bool WaitForError(const QByteArray& text, int timeout_ms = kChildMs) {
        QElapsedTimer since;
        since.start();
        for (;;) {
            err_ += process_.readAllStandardError();
            if (err_.contains(text)) {
                return true;
            }
            if (process_.state() != QProcess::Running || since.elapsed() > timeout_ms) {
                return false;
            }
            process_.waitForReadyRead(50);
        }
    }

    QStringList Steps() const {
        QStringList steps;
        for (const QString& line : QString::fromUtf8(out_).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("step "))) {
                steps << line.mid(5);
            }
        }
        return steps;
    }

    // Ends it as kill -9 does: nothing of its end runs.
    void Kill() {
        process_.kill();
        process_.waitForFinished(kChildMs);
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        process_.terminate();
        if (!process_.waitForFinished(kChildMs)) {
            Kill();
        }
    }

    QByteArray Describe() {
        out_ += process_.readAllStandardOutput();
        err_ += process_.readAllStandardError();
        return "--- running program's stdout\n" + out_ + "\n--- its stderr\n" + err_;
    }

private:
    QString WaitForStep(const std::function<bool(const QString&)>& matches, int timeout_ms) {
        QElapsedTimer since;
        since.start();
        for (;;) {
            for (const QString& step : StepsNow()) {
                if (matches(step)) {
                    return step;
                }
            }
            if (process_.state() != QProcess::Running || since.elapsed() > timeout_ms) {
                return QString();
            }
            process_.waitForReadyRead(50);
        }
    }

    bool StartProgram(const QProcessEnvironment& env, const QString& program, const QStringList& args) {
        process_.setProcessEnvironment(env);
        process_.start(program, args);
        return process_.waitForStarted(kChildMs);
    }

    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// The second start, as the desktop association makes it: the program with
// the path (or none), in `folder`.
test::ChildResult SecondStart(const Profile& profile, const QStringList& args, const QString& folder = QString()) {
    return test::RunChild(QStringLiteral(VYNOA_EXECUTABLE), args, profile.Env(), kChildMs, folder);
}

// The second start ran no program and handed over.
void CheckHandedOver(const test::ChildResult& second) {
    QVERIFY2(second.EndedNormallyWith(0), second.Describe().constData());
    QVERIFY2(second.err.contains("---------studio is running--------------"), second.Describe().constData());
    QVERIFY2(!second.err.contains("hand-over to the running program failed"), second.Describe().constData());
}

}  // namespace

class TestInstanceHandOver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(rest_.Start()); }

    // A path (blanks and Chinese in it), absolute or relative to the second
    // start's own folder: the editor comes forward, then opens it.
    void secondStartWithAPath_data() {
        QTest::addColumn<bool>("relative");
        QTest::newRow("absolute") << false;
        QTest::newRow("relative to the second start's folder") << true;
    }

    void secondStartWithAPath() {
        QFETCH(bool, relative);
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString handed = profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        QVERIFY(!first.isEmpty() && !handed.isEmpty());
        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first}), program.Describe().constData());

        const test::ChildResult second =
            relative ? SecondStart(profile, {QStringLiteral("作品 1.vynp3")}, QFileInfo(handed).absolutePath())
                     : SecondStart(profile, {handed});
        CheckHandedOver(second);
        QCOMPARE(program.WaitFor(QStringLiteral("editor activated ")),
                 QStringLiteral("minimized=no work=[%1]").arg(first));
        QCOMPARE(program.WaitFor(QStringLiteral("work opened ")), QStringLiteral("[%1]").arg(handed));
        QVERIFY2(!program.Steps().contains(QStringLiteral("save prompt")), program.Describe().constData());
    }

    // No path: the editor only comes forward; its work stays.
    void secondStartWithoutAPath() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first}), program.Describe().constData());

        CheckHandedOver(SecondStart(profile, {}));
        QCOMPARE(program.WaitFor(QStringLiteral("editor activated ")),
                 QStringLiteral("minimized=no work=[%1]").arg(first));
        // Whatever a path would have caused has had its time.
        QVERIFY(program.WaitFor(QStringLiteral("work opened "), 1500).isNull());
        QVERIFY2(!program.Steps().contains(QStringLiteral("save prompt")), program.Describe().constData());
    }

    // Unsaved edits in the running editor: it comes forward and the save
    // prompt comes (answered "save": the edit reaches the first file), then
    // the handed path opens.
    void secondStartWithUnsavedEdits() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString handed = profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first, QStringLiteral("edit")}), program.Describe().constData());
        QCOMPARE(program.WaitFor(QStringLiteral("edited ")), QStringLiteral("modified=yes"));

        CheckHandedOver(SecondStart(profile, {handed}));
        QCOMPARE(program.WaitFor(QStringLiteral("work opened ")), QStringLiteral("[%1]").arg(handed));
        const QStringList steps = program.Steps();
        const qsizetype activated = steps.indexOf(QStringLiteral("editor activated minimized=no work=[%1]").arg(first));
        const qsizetype prompt = steps.indexOf(QStringLiteral("save prompt"));
        const qsizetype opened = steps.indexOf(QStringLiteral("work opened [%1]").arg(handed));
        // The activation comes from the window system in its own time; the
        // prompt comes before the new work, whatever the order of the two.
        QVERIFY2(activated >= 0 && prompt >= 0 && prompt < opened, program.Describe().constData());
        QCOMPARE(BpmInFile(first), kEditedBpm);
    }

    // The running program killed with -9 leaves its socket (and its lock,
    // which the system releases): the next start takes the socket over, and
    // a second start hands its path to that one.
    void afterKillMinusNine() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString handed = profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        {
            RunningProgram killed;
            QVERIFY2(killed.StartReady(profile, {first}), killed.Describe().constData());
            killed.Kill();
        }
        QVERIFY(QFileInfo::exists(profile.SocketFile()));

        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first}), program.Describe().constData());
        CheckHandedOver(SecondStart(profile, {handed}));
        QCOMPARE(program.WaitFor(QStringLiteral("work opened ")), QStringLiteral("[%1]").arg(handed));
    }

    // A launch with a path in another session of the same user (a runtime
    // folder of its own: no program of its session runs) while the program
    // runs on the same data folder: the path is not handed over (the
    // program's windows are on another display) and nothing starts; the
    // launch says so (its box then waits for the user, and is ended here).
    // The running program opens nothing and runs on.
    void launchFromAnotherSession() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString handed = profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first}), program.Describe().constData());

        RunningProgram launch;
        QVERIFY(launch.StartLaunch(profile.OtherSessionEnv(), {handed}));
        QVERIFY2(launch.WaitForError("the data folder is in use by a program of another session"),
                 launch.Describe().constData());
        QVERIFY2(!launch.Errors().contains("hand-over"), launch.Describe().constData());
        launch.Kill();
        QVERIFY2(program.WaitFor(QStringLiteral("work opened "), 1000).isNull(), program.Describe().constData());
        CheckHandedOver(SecondStart(profile, {handed}));
        QCOMPARE(program.WaitFor(QStringLiteral("work opened ")), QStringLiteral("[%1]").arg(handed));
    }

    // Two launches with paths while the program starts (its own path on
    // its command line), the second 0.4 s after the first: both are taken
    // (answered), and the path asked for last is the work open in the end
    // (the earlier ones are replaced before or after they open; a path still
    // waiting behind the busy overlay of the first open when the other comes
    // gives way to it, and is never asked for).
    void twoLaunchesDuringTheStart() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString second = profile.WriteSong(QStringLiteral("second.vynp3"));
        const QString third = profile.WriteSong(QStringLiteral("path with spaces/作品 3.vynp3"));
        QVERIFY(!first.isEmpty() && !second.isEmpty() && !third.isEmpty());
        RunningProgram program;
        QVERIFY(program.Start(profile, {first, QStringLiteral("opens")}));
        // The program holds the lock and listens, its start goes on.
        QVERIFY2(!program.WaitFor(QStringLiteral("home")).isNull(), program.Describe().constData());

        test::ChildResult earlier;
        std::thread launch([&] { earlier = SecondStart(profile, {second}); });
        QTest::qWait(400);
        const test::ChildResult later = SecondStart(profile, {third});
        launch.join();
        CheckHandedOver(earlier);
        CheckHandedOver(later);
        // Asked for in the order the program took them (on a busy machine
        // the later launch may overtake the earlier one).
        const QStringList handed = {QStringLiteral("[%1]").arg(second), QStringLiteral("[%1]").arg(third)};
        QVERIFY2(!program.WaitForOneOf({QStringLiteral("asked ") + handed[0], QStringLiteral("asked ") + handed[1]})
                      .isNull(),
                 program.Describe().constData());
        // The other one, unless it gave way, has had its time to be asked for.
        QTest::qWait(1500);
        const auto last_of = [&program](const QString& what) {
            const QStringList steps = program.StepsNow().filter(QRegularExpression(QLatin1Char('^') + what + ' '));
            return steps.isEmpty() ? QString() : steps.last().mid(what.size() + 1);
        };
        const QString last = last_of(QStringLiteral("asked"));
        QVERIFY2(handed.contains(last), program.Describe().constData());
        QVERIFY2(!program.WaitFor(QStringLiteral("opened ") + last).isNull(), program.Describe().constData());
        // Whatever an earlier path would still have caused has had its time.
        QTest::qWait(1500);
        QVERIFY2(last_of(QStringLiteral("asked")) == last && last_of(QStringLiteral("opened")) == last,
                 program.Describe().constData());
    }

    // Silent local connections fill the channel (as many as are read at
    // once): a launch still gets through and its path opens.
    void launchAmongSilentConnections() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString handed = profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first}), program.Describe().constData());
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < InstanceChannel::kMaxClients; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(profile.SocketFile());
            QVERIFY(silent.back()->waitForConnected(kChildMs));
        }

        CheckHandedOver(SecondStart(profile, {handed}));
        QCOMPARE(program.WaitFor(QStringLiteral("work opened ")), QStringLiteral("[%1]").arg(handed));
    }

    // A launch while the program ends (it no longer listens, it still holds
    // the lock): the launch waits for it to go, then starts the program
    // itself with its path.
    void launchDuringTheEnd() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString handed = profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first, QStringLiteral("hold-end")}), program.Describe().constData());
        QVERIFY(QFile(profile.Path(QStringLiteral("quit"))).open(QIODevice::WriteOnly));
        QVERIFY2(!program.WaitFor(QStringLiteral("ending")).isNull(), program.Describe().constData());

        RunningProgram launch;
        QVERIFY(launch.Start(profile, {handed}));
        QVERIFY2(launch.WaitForError("---------studio is running--------------"), launch.Describe().constData());
        QVERIFY(QFile(profile.Path(QStringLiteral("go-on"))).open(QIODevice::WriteOnly));
        QCOMPARE(program.WaitFor(QStringLiteral("exit code ")), QStringLiteral("0"));
        QVERIFY2(!launch.WaitFor(QStringLiteral("ready")).isNull(), launch.Describe().constData());
        QVERIFY2(launch.WaitForError("the running program has ended: starting"), launch.Describe().constData());
    }

    // A project whose name is not UTF-8 (bytes the program cannot name a
    // file with): it is handed over as those bytes, and the program says it
    // did not open it, instead of calling it missing; the open work stays.
    void nameThatIsNotUtf8() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString written = profile.WriteSong(QStringLiteral("written.vynp3"));
        const QString folder = QFileInfo(written).absolutePath();
        const QByteArray raw = QFile::encodeName(folder) + "/\xd7\xf7\xc6\xb7.vynp3";
        QCOMPARE(::rename(QFile::encodeName(written).constData(), raw.constData()), 0);
        RunningProgram program;
        QVERIFY(program.Start(profile, {first, QStringLiteral("opens")}));
        QVERIFY2(!program.WaitFor(QStringLiteral("opened [%1]").arg(first)).isNull(), program.Describe().constData());

        // The raw bytes on the command line, as a file manager passes them.
        QProcessEnvironment env = profile.Env();
        env.insert(QStringLiteral("VYNOA"), QStringLiteral(VYNOA_EXECUTABLE));
        const test::ChildResult second = test::RunChild(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$VYNOA\" \"$(printf '%1/\\327\\367\\306\\267.vynp3')\"")
                                       .arg(folder)},
            env, kChildMs);
        CheckHandedOver(second);
        const QString toast = program.WaitFor(QStringLiteral("toast "));
        QVERIFY2(toast == QStringLiteral("打开工程失败，请重试：") + QFile::decodeName(raw), program.Describe().constData());
        QTest::qWait(500);
        for (const QString& step : program.Steps()) {
            QVERIFY2(!step.startsWith(QLatin1String("toast 工程不存在")), program.Describe().constData());
        }
    }

    // A damaged project handed over while the open work has unsaved edits:
    // the save prompt comes, is answered "不保存", the file does not open,
    // and the message says so where the user looks: on screen, over the
    // editor window (which the window system keeps it above), low in its
    // middle. The open work stays.
    void damagedFileAfterNotSaving() {
        Profile profile(rest_.BaseUrl());
        const QString first = profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString folder = profile.Path(QStringLiteral("path with spaces"));
        QVERIFY(QDir().mkpath(folder));
        QString error;
        const QString damaged = test::MakeDamagedProject(QStringLiteral("random bytes"), folder, &error);
        QVERIFY2(!damaged.isEmpty(), qPrintable(error));
        RunningProgram program;
        QVERIFY2(program.StartReady(profile, {first, QStringLiteral("edit-not-save")}), program.Describe().constData());
        QCOMPARE(program.WaitFor(QStringLiteral("edited ")), QStringLiteral("modified=yes"));

        CheckHandedOver(SecondStart(profile, {damaged}));
        const QString shown = QStringLiteral("toast 打开工程失败，请重试：") + damaged +
                              QStringLiteral(" visible=yes over-editor=yes on-screen=yes centred=yes");
        QVERIFY2(!program.WaitFor(shown).isNull(), program.Describe().constData());
        QVERIFY2(program.Steps().contains(QStringLiteral("save prompt")), program.Describe().constData());
        QVERIFY2(program.WaitFor(QStringLiteral("work opened "), 500).isNull(), program.Describe().constData());
    }

    // Launches that wait behind a dialog of the running program (its about
    // dialog, open longer than a launch waits), two programs side by side:
    // the one's path is queued, the launch is told so, and it ends with 0
    // when its wait is over; the path opens once the dialog is closed. The
    // other program's end begins while the path waits, and lasts longer
    // than the launch waits: the path was dropped, and that launch says so
    // and ends with 1.
    void launchBehindADialog() {
        Profile kept_profile(rest_.BaseUrl());
        Profile ending_profile(rest_.BaseUrl());
        const QString kept_first = kept_profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString kept_handed = kept_profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        const QString ending_first = ending_profile.WriteSong(QStringLiteral("first.vynp3"));
        const QString ending_handed = ending_profile.WriteSong(QStringLiteral("path with spaces/作品 1.vynp3"));
        RunningProgram kept;
        RunningProgram ending;
        QVERIFY(kept.Start(kept_profile, {kept_first, QStringLiteral("about")}));
        QVERIFY(ending.Start(ending_profile, {ending_first, QStringLiteral("about-hold-end")}));
        QVERIFY2(!kept.WaitFor(QStringLiteral("about open")).isNull(), kept.Describe().constData());
        QVERIFY2(!ending.WaitFor(QStringLiteral("about open")).isNull(), ending.Describe().constData());

        QElapsedTimer since;
        since.start();
        RunningProgram kept_launch;
        RunningProgram ending_launch;
        QVERIFY(kept_launch.StartLaunch(kept_profile, {kept_handed}));
        QVERIFY(ending_launch.StartLaunch(ending_profile, {ending_handed}));
        const QByteArray told = "the running program has queued the path (";
        QVERIFY2(kept_launch.WaitForError(told + kept_handed.toUtf8() + ")"), kept_launch.Describe().constData());
        QVERIFY2(ending_launch.WaitForError(told + ending_handed.toUtf8() + ")"),
                 ending_launch.Describe().constData());
        // The end begins while the path waits, and is held.
        QVERIFY(QFile(ending_profile.Path(QStringLiteral("quit"))).open(QIODevice::WriteOnly));
        QVERIFY2(!ending.WaitFor(QStringLiteral("ending")).isNull(), ending.Describe().constData());

        QCOMPARE(kept_launch.WaitForExit(), 0);
        QVERIFY(since.elapsed() >= InstanceChannel::kHandOverWaitMs - 1000);
        QVERIFY2(kept_launch.Errors().contains("hand-over queued (" + kept_handed.toUtf8() + ")"),
                 kept_launch.Describe().constData());
        QVERIFY2(!kept_launch.Errors().contains("hand-over to the running program failed"),
                 kept_launch.Describe().constData());
        QVERIFY2(kept.WaitFor(QStringLiteral("work opened "), 500).isNull(), kept.Describe().constData());
        QVERIFY(QFile(kept_profile.Path(QStringLiteral("close-dialog"))).open(QIODevice::WriteOnly));
        QCOMPARE(kept.WaitFor(QStringLiteral("work opened ")), QStringLiteral("[%1]").arg(kept_handed));

        QCOMPARE(ending_launch.WaitForExit(), 1);
        QVERIFY2(ending_launch.Errors().contains("hand-over to the running program failed (" +
                                                 ending_handed.toUtf8() + ")"),
                 ending_launch.Describe().constData());
        QVERIFY2(!ending_launch.Errors().contains("hand-over queued"), ending_launch.Describe().constData());
        QVERIFY(QFile(ending_profile.Path(QStringLiteral("go-on"))).open(QIODevice::WriteOnly));
        QVERIFY2(!ending.WaitFor(QStringLiteral("exit code ")).isNull(), ending.Describe().constData());
    }

private:
    fake::FakeRestServer rest_;
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--program") == 0) {
        argv[1] = argv[0];
        return RunProgram(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestInstanceHandOver test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_instance_hand_over.moc"
