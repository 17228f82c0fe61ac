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
// takes it over.
#include <QtTest>

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <memory>

#include "FakeRestServer.h"
#include "app/VynoaMain.h"
#include "models/module/HomeModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/works/UserWorkCenter.h"
#include "ProgramChild.h"
#include "support/ChildProcess.h"
#include "view/create/CreateMainPresenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/support/FixtureWork.h"
#include "view/support/TempoEdit.h"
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

// Answers the save prompt with "save" whenever it is shown.
class SavePromptAnswerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("vynoa::SaveTipsDialog")) {
            test::SayStep(QStringLiteral("save prompt"));
            QPointer<QWidget> prompt = static_cast<QWidget*>(watched);
            // Within the prompt's own loop.
            QTimer::singleShot(0, qApp, [prompt] {
                if (prompt) {
                    QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("save_bt")), Qt::LeftButton);
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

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
// for, the save prompt answered with "save" whenever it comes, every work
// opened from then on said, and the editor minimised behind another window
// (a window of another program, as far as the running one knows) that is
// active; then "ready".
void PrepareEditor(const QString& song, bool edit) {
    test::WhenReady(
        [song] { return test::FindEditorWindow() != nullptr && CurrentPath() == song; },
        [edit] {
            CreateMainWindow* editor = test::FindEditorWindow();
            if (edit) {
                emit UndoModuleService::GetInstance()->PushCommand(
                    new test::TempoEdit(UserWorkCenter::GetInstance()->GetCurrentWork(), kEditedBpm));
                test::SayStep(
                    QStringLiteral("edited modified=%1").arg(YesNo(editor->GetPresenter()->IsWorkModified())));
            }
            qApp->installEventFilter(new SavePromptAnswerer(qApp));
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

// argv: the program, the first song (the command line's project path), and
// "edit" for an unsaved edit.
int RunProgram(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const QString song = QString::fromUtf8(argv[1]);
    const bool edit = argc > 2 && std::strcmp(argv[2], "edit") == 0;
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService,
                     [song, edit] { QTimer::singleShot(0, qApp, [song, edit] { PrepareEditor(song, edit); }); });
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
        process_.setProcessEnvironment(profile.Env());
        process_.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--program")} + args);
        return process_.waitForStarted(kChildMs);
    }

    // Waits for a step line starting with `prefix`; its rest, or a null
    // string when none came before the time-out or the end.
    QString WaitFor(const QString& prefix, int timeout_ms = kChildMs) {
        QElapsedTimer since;
        since.start();
        for (;;) {
            out_ += process_.readAllStandardOutput();
            for (const QString& step : Steps()) {
                if (step.startsWith(prefix)) {
                    return step.mid(prefix.size());
                }
            }
            if (process_.state() != QProcess::Running || since.elapsed() > timeout_ms) {
                return QString();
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
        return "--- running program's stdout\n" + out_ + "\n--- its stderr\n" + process_.readAllStandardError();
    }

private:
    QProcess process_;
    QByteArray out_;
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
        QVERIFY(program.Start(profile, {first}));
        QVERIFY2(!program.WaitFor(QStringLiteral("ready")).isNull(), program.Describe().constData());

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
        QVERIFY(program.Start(profile, {first}));
        QVERIFY2(!program.WaitFor(QStringLiteral("ready")).isNull(), program.Describe().constData());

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
        QVERIFY(program.Start(profile, {first, QStringLiteral("edit")}));
        QVERIFY2(!program.WaitFor(QStringLiteral("ready")).isNull(), program.Describe().constData());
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
            QVERIFY(killed.Start(profile, {first}));
            QVERIFY2(!killed.WaitFor(QStringLiteral("ready")).isNull(), killed.Describe().constData());
            killed.Kill();
        }
        QVERIFY(QFileInfo::exists(profile.SocketFile()));

        RunningProgram program;
        QVERIFY(program.Start(profile, {first}));
        QVERIFY2(!program.WaitFor(QStringLiteral("ready")).isNull(), program.Describe().constData());
        CheckHandedOver(SecondStart(profile, {handed}));
        QCOMPARE(program.WaitFor(QStringLiteral("work opened ")), QStringLiteral("[%1]").arg(handed));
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
