// The editor window's file roads, offscreen, over the real works centre and
// works database in the test's folder, the real audio bridge and the
// stand-in rendering provider: open, save, save as and new through the
// window's actions, every way of leaving the work through the save prompt,
// failed saves that keep the work, and closing the editor, which ends the
// event loop once rendering has released. File dialogs and prompts are
// answered as a user would; an edit is an undo command on the first tempo.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoCommand>

#include <functional>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/database/DatabaseProvider.h"
#include "models/module/CreateModuleService.h"
#include "models/module/HomeModuleService.h"
#include "models/module/PianoModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "support/FileSizeLimit.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "models/works/UnsavedWorkMarker.h"
#include "models/works/UserWorkCenter.h"
#include "support/DamagedProjects.h"
#include "support/LogCapture.h"
#include "view/common/EditorKeys.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/create/CreateMainPresenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/EditorExitSequence.h"
#include "view/create/EditorFileFlow.h"
#include "view/home/HomeWidget.h"
#include "view/home/HomeWorksWidget.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/UserWorkWidget.h"
#include "view/support/AppQuit.h"
#include "view/support/BeforeFirstReply.h"
#include "view/support/DisplayServer.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RecordingLifecycle.h"
#include "view/support/TempoEdit.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;
using test::FakeRenderingProvider;
using test::kViewWaitMs;
using test::BeforeFirstReply;
using test::ModalAnswerer;

namespace {

constexpr float kStartBpm = 120.0f;
// How often each close around a save is tried in one run.
constexpr int kCloseRounds = 4;
// How long the close table may take under another display server.
constexpr int kCloseChildMs = 240000;

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

UserWorkCenter* Centre() {
    return UserWorkCenter::GetInstance();
}

// The edit of these tests: the work's first tempo.
// The first tempo of the project file; -1 when it does not load.
float BpmInFile(const QString& path) {
    WorksParseError error{};
    const std::shared_ptr<Work> work = ProjectFileManager().LoadProjectFile(path, &error);
    return work && work->GetTempoCount() > 0 ? work->GetTempo(0)->GetBpm() : -1.0f;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString CurrentPath() {
    const std::shared_ptr<Work> work = Centre()->GetCurrentWork();
    return work ? work->GetProjectFilePath() : QString();
}

// Clicks a button of the save prompt (or presses Escape on it).
ModalAnswerer::Answer Prompt(const QString& way) {
    return [way](QWidget* modal) {
        if (way == QLatin1String("escape")) {
            QTest::keyClick(modal, Qt::Key_Escape);
        } else {
            QTest::mouseClick(modal->findChild<QPushButton*>(way), Qt::LeftButton);
        }
    };
}

// The busy overlay's time limit timer.
QTimer* LimitTimer(const VNLoading* overlay) {
    return overlay->findChild<QTimer*>(QStringLiteral("limitTimer"));
}

// What the busy overlay says once an operation holding the work has
// outlasted its time limit (for screen readers too).
const QString kStillWorking = QStringLiteral("仍在处理，请稍候…");

}  // namespace

class TestEditorFileRoads : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir data_dir_;
    std::unique_ptr<QTemporaryDir> dir_;
    FakeRenderingProvider* rendering_ = nullptr;
    QPointer<CreateMainWindow> window_;
    // The application's exit, recorded: it ends the loop with 0 and runs
    // `on_exit_` (the providers stay for the next test unless a test says).
    std::unique_ptr<test::RecordingLifecycle> lifecycle_;
    int app_exits_ = 0;
    std::function<void()> on_exit_;
    int saved_ = 0;

    QString FilePath(const QString& name) const { return dir_->filePath(name); }

    // A blank project file (120 BPM) at `name` in the test's folder.
    QString WriteWork(const QString& name) {
        const QString path = FilePath(name);
        return ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path) ? path : QString();
    }

    EditorFileFlow* Flow() const { return window_->GetFileFlow(); }
    QAction* Action(const char* name) const { return window_->findChild<QAction*>(QLatin1String(name)); }
    bool Modified() const { return window_->GetPresenter()->IsWorkModified(); }

    // Runs `open` and waits until the works centre has opened a work and the
    // audio bridge has loaded it; false when the centre refused or nothing
    // came. `on_opened` runs as the work is shown, before the engine has it.
    bool WaitOpen(const std::function<void()>& open, const std::function<void()>& on_opened = {}) {
        QSignalSpy opened(Centre(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy failed(Centre(), &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        QObject receiver;
        if (on_opened) {
            // After the window's own handling, which asked the bridge.
            connect(Centre(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, &receiver, [&] { on_opened(); });
        }
        // Connected before the bridge asks for the release, so each reply
        // reaches this receiver just before the bridge.
        bool released = false;
        connect(Hub(), &ModelProvider::SnRepRenderingByWorkRendering, &receiver,
                [&](const WorkRenderingResponseEvent& reply) {
                    released = released || reply.GetType() == FakeRenderingProvider::kReleased;
                });
        open();
        if (!QTest::qWaitFor([&] { return !failed.isEmpty() || released; }, kViewWaitMs)) {
            return false;
        }
        // The bridge's copy of the reply is queued next: the engine has the
        // work once it is handled.
        QCoreApplication::sendPostedEvents(AudioBridge::GetInstance(), QEvent::MetaCall);
        return failed.isEmpty() && opened.count() == 1;
    }

    // A project file handed over by a second launch, passed on as the launch
    // road passes it on (VynoaApplication::PassOnWaitingPath): at once when
    // no window is busy, else once the busy window is idle again.
    void HandOver(const QString& path) {
        if (VNLoading* busy = VNLoading::AnyBusy()) {
            connect(
                busy, &VNLoading::SnIdle, this, [this, path] { HandOver(path); },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(path);
    }

    // Runs `save` and waits for the works centre's answer: true on success.
    bool WaitSave(const std::function<void()>& save, QString* tips = nullptr) {
        QSignalSpy ok(Centre(), &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
        QSignalSpy failed(Centre(), &UserWorkCenter::SnSaveWork2FileFailByWorkCenter);
        save();
        if (!QTest::qWaitFor([&] { return !ok.isEmpty() || !failed.isEmpty(); }, kViewWaitMs)) {
            return false;
        }
        if (tips && !failed.isEmpty()) {
            *tips = failed.first().at(1).toString();
        }
        return failed.isEmpty();
    }

    void Edit(float bpm) {
        emit UndoModuleService::GetInstance()->PushCommand(new test::TempoEdit(Centre()->GetCurrentWork(), bpm));
    }

    // Forgets the rendering requests so far (each open asks for a release
    // too, to rebuild the engine): counts start from here.
    void ForgetRendering() {
        rendering_->Drain();
        rendering_->Clear();
    }

    // A new editor window on the project file at `path`, as the home page
    // opens it: shown, unmodified, rendering's requests so far forgotten.
    bool OpenEditor(const QString& path) {
        window_ = test::BuildEditorWindow();
        const bool opened = WaitOpen([&] {
            emit CreateModuleService::GetInstance()->SnOpenProjectByCreateService(UserWorkCenter::FILE_WORK, -1, path);
        });
        ForgetRendering();
        return opened && window_->isVisible() && CurrentPath() == path && !Modified();
    }

    // Settles what the works centre and the providers still do.
    void Settle() {
        QVERIFY(Centre()->WaitForJobs(kViewWaitMs));
        if (rendering_) {
            rendering_->Drain();
        }
        QCoreApplication::processEvents();
    }

    // Runs the application's loop with `action` as its first step until the
    // exit sequence (or `fallback_after_ms`, then -2) ends it.
    int RunLoop(const std::function<void()>& action, int fallback_after_ms = kViewWaitMs) {
        QTimer::singleShot(0, this, action);
        QTimer fallback;
        fallback.setSingleShot(true);
        connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
        fallback.start(fallback_after_ms);
        return QApplication::exec();
    }

    // A child that crashed on Qt's own Wayland event thread while a window
    // of its was being destroyed (the stack's frame under the signal is Qt's
    // frame callback, or libwayland's assertion on a released buffer).
    static bool InQtWaylandTeardownRace(const test::ChildResult& run) {
        if (run.status != QProcess::CrashExit) {
            return false;
        }
        const QByteArray output = run.out + run.err;
        const int signal = output.indexOf("<signal handler called>");
        return output.contains("wl_proxy_unref: Assertion `proxy->refcount > 0' failed") ||
               (signal >= 0 && output.indexOf("QWaylandWindow::handleFrameCallback", signal) >= 0 &&
                output.indexOf("QWaylandWindow::handleFrameCallback", signal) < output.indexOf("\n\n", signal));
    }

    // This test's close tables run by a copy of this program under `server`
    // (skipped when it is not installed, and inside such a copy).
    void RunUnder(test::DisplayServer::Kind kind) {
        if (test::DisplayServer::InChild()) {
            QSKIP("inside a run under a display server");
        }
        test::DisplayServer server(kind);
        if (!server.Installed()) {
            QSKIP(qPrintable(server.Program() + QStringLiteral(" is not installed")));
        }
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        const QStringList cases{QStringLiteral("closeAroundASave"), QStringLiteral("closeDuringBusyWork")};
        test::ChildResult run = server.RunThisProgram(cases, kCloseChildMs);
        if (InQtWaylandTeardownRace(run)) {
            // Qt 6.4's Wayland client: its event thread dispatches a
            // buffer's release or a frame callback of a window the UI thread
            // is destroying (wl_proxy_unref's assertion, or a call on the
            // freed window). Not ours to mend; the table runs once more.
            qWarning("the child crashed in Qt's Wayland event thread as a window was destroyed; run again");
            run = server.RunThisProgram(cases, kCloseChildMs);
        }
        // The run's verdict, the child's own failures, fatal messages and
        // sanitizer reports, the case it ran last and the top of a crash's
        // stack, then the end of its output (Qt Test shortens long messages).
        const QString described = QString::fromUtf8(run.Describe());
        QStringList summary{described.section(QLatin1Char('\n'), 0, 0)};
        QString last_case;
        static const QRegularExpression top_frame(QStringLiteral("^#1?[0-9] "));
        for (const QString& line : described.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("PASS")) || line.startsWith(QLatin1String("SKIP"))) {
                last_case = line;
            }
            if (line.startsWith(QLatin1String("FAIL!")) || line.startsWith(QLatin1String("   Loc:")) ||
                line.startsWith(QLatin1String("QFATAL")) || line.startsWith(QLatin1String("terminate called")) ||
                line.contains(QLatin1String("Sanitizer")) || line.contains(top_frame)) {
                summary << line.left(300);
            }
        }
        summary << QStringLiteral("last passed: ") + last_case;
        if (!run.EndedNormallyWith(0)) {
            // The whole output, kept where the report says.
            QFile kept(QDir::temp().filePath(QStringLiteral("test_editor_file_roads-child-%1.log")
                                                  .arg(QCoreApplication::applicationPid())));
            if (kept.open(QIODevice::WriteOnly)) {
                kept.write(run.Describe());
                summary << QStringLiteral("whole output: ") + kept.fileName();
            }
        }
        summary << QStringLiteral("...") + described.right(600);
        QVERIFY2(run.EndedNormallyWith(0), qPrintable(summary.join(QLatin1Char('\n'))));
    }

protected:
    void tidyUp() override {
        if (window_) {
            Settle();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete window_.data();
        lifecycle_.reset();
        dir_.reset();
    }

    void tidyUpAtEnd() override {
        AudioBridge::GetInstance()->ReleaseAudioEngine();
        QVERIFY(Centre()->WaitForJobs(kViewWaitMs));
        QVERIFY(test::ReleaseProviders(*Hub()));
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        qRegisterMetaType<UserWorkCenter::WorkOpenType>();
        QVERIFY(data_dir_.isValid());
        const QString config = data_dir_.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        Hub()->Init({test::SettingsIn(config), FakeRenderingProvider::Entry(&rendering_),
                     {ModelProvider::PROVIDER_DATABASE, true,
                      [this, config] { return new DatabaseProvider(data_dir_.filePath(QStringLiteral("db")), config); }}});
        QVERIFY(rendering_);
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>(data_dir_.filePath(QStringLiteral("works-XXXXXX")));
        QVERIFY(dir_->isValid());
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
        rendering_->SetSilentOnRelease(false);
        app_exits_ = 0;
        on_exit_ = nullptr;
        lifecycle_ = std::make_unique<test::RecordingLifecycle>();
        lifecycle_->SetObserver([this](const QString& call) {
            if (call == QLatin1String("ExitApplication")) {
                ++app_exits_;
                if (on_exit_) {
                    on_exit_();
                }
                QCoreApplication::exit(0);
            }
        });
        const QString start = WriteWork(QStringLiteral("start.vynp3"));
        QVERIFY(!start.isEmpty());
        QVERIFY(OpenEditor(start));
    }

    // ---- The actions ----

    void fileActions() {
        const struct {
            const char* name;
            const char* text;
            EditorCommand command;
        } rows[] = {{"action_new_works", "新建", EditorCommand::kNew},
                    {"action_open_works", "打开工程", EditorCommand::kOpen},
                    {"action_save_works", "保存", EditorCommand::kSave},
                    {"action_save_as_works", "另存为", EditorCommand::kSaveAs}};
        for (const auto& row : rows) {
            QAction* action = Action(row.name);
            QVERIFY2(action, row.name);
            QCOMPARE(action->text(), QString::fromUtf8(row.text));
            QCOMPARE(action->shortcuts(), EditorKeys::Bindings(row.command));
            QVERIFY(window_->actions().contains(action));
        }
        // The key works without a menu bar.
        Edit(130.0f);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.data()));
        QVERIFY(WaitSave([&] { QTest::keySequence(window_.data(), QKeySequence(QStringLiteral("Ctrl+S"))); }));
        QCOMPARE(BpmInFile(CurrentPath()), 130.0f);
    }

    // ---- Open ----

    void openThroughTheDialog() {
        const QString other = WriteWork(QStringLiteral("other.vynp3"));
        {
            ModalAnswerer answer(ModalAnswerer::ChooseFile(other), kViewWaitMs, "QFileDialog");
            QVERIFY(WaitOpen([&] { Action("action_open_works")->trigger(); }));
            QVERIFY(answer.Answered());
            QCOMPARE(answer.Title(), QStringLiteral("打开工程"));
        }
        QCOMPARE(CurrentPath(), other);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vynoa 3 - other.vynp3"));

        // The same file again: told, nothing else changes.
        {
            ModalAnswerer answer(ModalAnswerer::ChooseFile(other), kViewWaitMs, "QFileDialog");
            QSignalSpy opened(Centre(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
            Action("action_open_works")->trigger();
            QVERIFY(opened.wait(kViewWaitMs));
            QCOMPARE(test::ShownToast(), QStringLiteral("当前工程已打开"));
        }
        QCOMPARE(CurrentPath(), other);

        // A damaged file: the centre's text; the open work and title stay.
        const QString damaged = FilePath(QStringLiteral("damaged.vynp3"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a project at all");
        file.close();
        test::ClearToasts();
        {
            ModalAnswerer answer(ModalAnswerer::ChooseFile(damaged), kViewWaitMs, "QFileDialog");
            QSignalSpy failed(Centre(), &UserWorkCenter::SnOpenWorkFailByWorkCenter);
            Action("action_open_works")->trigger();
            QVERIFY(failed.wait(kViewWaitMs));
            QVERIFY(!failed.first().at(1).toString().isEmpty());
            QCOMPARE(test::ShownToast(), failed.first().at(1).toString());
        }
        QCOMPARE(CurrentPath(), other);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vynoa 3 - other.vynp3"));
    }

    // A path that is not a project file, handed to the editor (a double
    // click, a path given to the running program): the open failure's text,
    // and the user stays where they were: the same work, unmodified, under
    // its title, the piano roll not cleared; the works list gains no row.
    void damagedFileKeepsTheOpenWork_data() {
        test::AddDamagedProjectRows();
    }
    void damagedFileKeepsTheOpenWork() {
        QFETCH(QString, kind);
        QString error;
        const QString damaged = test::MakeDamagedProject(kind, dir_->path(), &error);
        QVERIFY2(!damaged.isEmpty(), qPrintable(error));
        const std::shared_ptr<Work> work = Centre()->GetCurrentWork();
        const QString start = CurrentPath();
        const QString title = window_->windowTitle();
        const auto listed_paths = [] {
            QStringList paths;
            for (const auto& info : Centre()->GetUserWorkInfos()) {
                paths << info->GetPath();
            }
            return paths;
        };
        const QStringList listed = listed_paths();
        test::ClearToasts();
        QSignalSpy failed(Centre(), &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        QSignalSpy switched(PianoModuleService::GetInstance(), &PianoModuleService::SwitchPattern);
        emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(damaged);
        QVERIFY(failed.wait(kViewWaitMs));
        QCOMPARE(test::ShownToast(), QStringLiteral("打开工程失败，请重试：") + damaged);
        // It names the file: it stays until the user closes it.
        QVERIFY(VnToast::GetInstance()->IsLasting());
        Settle();
        QCOMPARE(listed_paths(), listed);
        QCOMPARE(Centre()->GetCurrentWork(), work);
        QCOMPARE(CurrentPath(), start);
        QVERIFY(!Modified());
        QCOMPARE(window_->windowTitle(), title);
        QVERIFY(window_->isVisible());
        QCOMPARE(switched.count(), 0);
    }

    // ---- Save ----

    void saveMarksTheWorkSaved() {
        const QString path = CurrentPath();
        Edit(140.0f);
        QVERIFY(Modified());
        QVERIFY(WaitSave([&] { Action("action_save_works")->trigger(); }));
        QCOMPARE(test::ShownToast(), QStringLiteral("工程保存成功"));
        QCOMPARE(BpmInFile(path), 140.0f);
        QVERIFY(!Modified());
        // Away from the saved state and back.
        emit UndoModuleService::GetInstance()->Undo();
        QVERIFY(Modified());
        emit UndoModuleService::GetInstance()->Redo();
        QVERIFY(!Modified());
    }

    void newWorkSavedUnderATypedName() {
        QVERIFY(WaitOpen([&] { Action("action_new_works")->trigger(); }));
        QVERIFY(Centre()->IsNewWork(Centre()->GetCurrentWorkId()));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vynoa 3 - 未命名工程"));
        Edit(150.0f);
        const QString typed = FilePath(QStringLiteral("新歌"));
        ModalAnswerer answer(ModalAnswerer::ChooseFile(typed), kViewWaitMs, "QFileDialog");
        QVERIFY(WaitSave([&] { Action("action_save_works")->trigger(); }));
        QCOMPARE(answer.Title(), QStringLiteral("工程保存"));
        QCOMPARE(BpmInFile(typed + ".vynp3"), 150.0f);
        QVERIFY(!Modified());
        QCOMPARE(test::ShownToast(), QStringLiteral("工程保存成功"));
        // The title follows the path the work now has.
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vynoa 3 - 新歌.vynp3"));
    }

    // "另存为" of a work without a file of its own makes the new file its
    // file, as "保存" does: the work is clean, the title names the file, the
    // file is listed.
    void saveAsOfANewWorkMakesItsFile() {
        QVERIFY(WaitOpen([&] { Action("action_new_works")->trigger(); }));
        Edit(140.0f);
        const QString typed = FilePath(QStringLiteral("另存"));
        ModalAnswerer answer(ModalAnswerer::ChooseFile(typed), kViewWaitMs, "QFileDialog");
        QVERIFY(WaitSave([&] { Action("action_save_as_works")->trigger(); }));
        QCOMPARE(answer.Title(), QStringLiteral("工程另存为"));
        QCOMPARE(BpmInFile(typed + ".vynp3"), 140.0f);
        QCOMPARE(test::ShownToast(), QStringLiteral("工程另存成功"));
        QVERIFY(!Modified());
        QCOMPARE(CurrentPath(), typed + ".vynp3");
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vynoa 3 - 另存.vynp3"));
        QTRY_VERIFY_WITH_TIMEOUT(!Centre()->IsNewWork(Centre()->GetCurrentWorkId()), kViewWaitMs);
    }

    // Keys typed after the save dialog has closed reach the window's
    // shortcuts without a click: the focus came back.
    void keysWorkAfterTheSaveDialog() {
        QVERIFY(WaitOpen([&] { Action("action_new_works")->trigger(); }));
        QVERIFY(QTest::qWaitForWindowActive(window_.data()));
        Edit(150.0f);
        const auto focused = [this]() -> QWidget* {
            return window_->focusWidget() ? window_->focusWidget() : window_.data();
        };
        ModalAnswerer answer(ModalAnswerer::ChooseFile(FilePath(QStringLiteral("keys"))), kViewWaitMs, "QFileDialog");
        QVERIFY(WaitSave([&] { QTest::keyClick(focused(), Qt::Key_S, Qt::ControlModifier); }));
        QVERIFY(answer.Answered());
        QCOMPARE(test::ShownToast(), QStringLiteral("工程保存成功"));
        QVERIFY(!Modified());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window_.data(), kViewWaitMs);
        // The window system sends the keys to the window's focus widget.
        QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Modified());
        QCOMPARE(Centre()->GetCurrentWork()->GetTempo(0)->GetBpm(), kStartBpm);
    }

    void saveAsKeepsTheWorkAsItWas() {
        const QString path = CurrentPath();
        const QString title = window_->windowTitle();
        Edit(160.0f);
        const QString typed = FilePath(QStringLiteral("copy.VYNP3"));
        ModalAnswerer answer(ModalAnswerer::ChooseFile(typed), kViewWaitMs, "QFileDialog");
        QVERIFY(WaitSave([&] { Action("action_save_as_works")->trigger(); }));
        QCOMPARE(answer.Title(), QStringLiteral("工程另存为"));
        // The suffix test is case-sensitive.
        QCOMPARE(BpmInFile(typed + ".vynp3"), 160.0f);
        QCOMPARE(test::ShownToast(), QStringLiteral("工程另存成功"));
        QVERIFY(Modified());
        QCOMPARE(CurrentPath(), path);
        QCOMPARE(window_->windowTitle(), title);
        QCOMPARE(BpmInFile(path), kStartBpm);
    }

    void typedNameOfAnExistingFileIsRefused() {
        const QString taken = WriteWork(QStringLiteral("taken.vynp3"));
        QFile file(taken);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        Edit(170.0f);
        ModalAnswerer answer(ModalAnswerer::ChooseFile(FilePath(QStringLiteral("taken"))), kViewWaitMs, "QFileDialog");
        QSignalSpy asked(Centre(), &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
        Action("action_save_as_works")->trigger();
        QVERIFY(answer.Answered());
        QCOMPARE(test::ShownToast(), QStringLiteral("该路径不为空或已存在工程文件，请重新选取~"));
        Settle();
        QVERIFY(asked.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(Modified());
    }

    // ---- Every way of leaving the work ----

    void leavingTheWork_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("answer");  // the prompt's button, "escape", or "" (no prompt)
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("saved");
        for (const char* entry : {"new", "open", "recent", "drop", "command line"}) {
            QTest::addRow("%s, unmodified", entry) << entry << false << "" << true << false;
            QTest::addRow("%s, 确认", entry) << entry << true << "save_bt" << true << true;
            QTest::addRow("%s, 不保存", entry) << entry << true << "not_save_bt" << true << false;
            QTest::addRow("%s, 取消", entry) << entry << true << "cancel_bt" << false << false;
            QTest::addRow("%s, close button", entry) << entry << true << "close_bt" << false << false;
            QTest::addRow("%s, Escape", entry) << entry << true << "escape" << false << false;
        }
    }
    void leavingTheWork() {
        QFETCH(QString, entry);
        QFETCH(bool, modified);
        QFETCH(QString, answer);
        QFETCH(bool, leaves);
        QFETCH(bool, saved);
        const QString target = WriteWork(QStringLiteral("target.vynp3"));
        int target_id = -1;
        if (entry == QLatin1String("recent")) {
            // A record of the works list: opened once, then left.
            QSignalSpy added(Centre(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
            const QString start = CurrentPath();
            QVERIFY(WaitOpen([&] { window_->RequestOpenWork(false, -1, target); }));
            QCOMPARE(added.count(), 1);
            target_id = added.first().at(0).toInt();
            QVERIFY(WaitOpen([&] { window_->RequestOpenWork(false, -1, start); }));
        }
        const QString start = CurrentPath();
        if (modified) {
            Edit(180.0f);
            QVERIFY(Modified());
        }
        const bool is_new = entry == QLatin1String("new");
        const auto trigger = [&] {
            if (is_new) {
                Action("action_new_works")->trigger();
            } else if (entry == QLatin1String("open")) {
                Action("action_open_works")->trigger();
            } else if (entry == QLatin1String("recent")) {
                window_->RequestOpenWork(true, target_id, target);
            } else if (entry == QLatin1String("drop")) {
                emit CreateModuleService::GetInstance()->SnOpenDropWorks(target);
            } else {
                emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(target);
            }
        };
        // Unmodified, no prompt may show (one would be cancelled here).
        ModalAnswerer prompt(Prompt(answer.isEmpty() ? QStringLiteral("cancel_bt") : answer), kViewWaitMs,
                             "vynoa::SaveTipsDialog");
        std::unique_ptr<ModalAnswerer> dialog;
        if (entry == QLatin1String("open")) {
            dialog = std::make_unique<ModalAnswerer>(ModalAnswerer::ChooseFile(target), kViewWaitMs, "QFileDialog");
        }
        if (leaves) {
            QVERIFY(WaitOpen(trigger));
            if (is_new) {
                QVERIFY(Centre()->IsNewWork(Centre()->GetCurrentWorkId()));
            } else {
                QCOMPARE(CurrentPath(), target);
            }
            QVERIFY(!Modified());
        } else {
            trigger();
            Settle();
            QCOMPARE(CurrentPath(), start);
            QVERIFY(Modified());
            QVERIFY(!dialog || !dialog->Answered());
        }
        QCOMPARE(prompt.Answered(), modified);
        QCOMPARE(BpmInFile(start), saved ? 180.0f : kStartBpm);
    }

    // An edit made as soon as a work is shown, while the audio engine is
    // still being given it, belongs to that work: it stays undoable, the work
    // stays modified, and leaving the work asks first.
    void anEditBeforeTheEngineHasTheWorkIsKept() {
        const QString early = WriteWork(QStringLiteral("early.vynp3"));
        QVERIFY(WaitOpen([&] { window_->RequestOpenWork(false, -1, early); }, [&] { Edit(190.0f); }));
        QCOMPARE(CurrentPath(), early);
        QVERIFY(Modified());
        QCOMPARE(window_->GetPresenter()->GetUndoIndex(), 1);

        const QString next = WriteWork(QStringLiteral("next.vynp3"));
        ModalAnswerer prompt(Prompt(QStringLiteral("save_bt")), kViewWaitMs, "vynoa::SaveTipsDialog");
        QVERIFY(WaitOpen([&] { window_->RequestOpenWork(false, -1, next); }));
        QVERIFY(prompt.Answered());
        QCOMPARE(CurrentPath(), next);
        QCOMPARE(BpmInFile(early), 190.0f);
    }

    // ---- A failed save keeps the work ----

    void failedSaveKeepsTheWork_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("exit") << "exit";
        QTest::newRow("new") << "new";
        QTest::newRow("open") << "open";
    }
    void failedSaveKeepsTheWork() {
        QFETCH(QString, entry);
        // A never-saved work, so the prompt's save asks for a path.
        QVERIFY(WaitOpen([&] { Action("action_new_works")->trigger(); }));
        const int id = Centre()->GetCurrentWorkId();
        ForgetRendering();
        Edit(190.0f);
        // Unwritable even for root: the parent "folder" is a regular file.
        const QString blocker = WriteWork(QStringLiteral("blocker"));
        QString chosen = blocker + QStringLiteral("/song");
        Flow()->dialogs.choose_save_path = [&](QWidget*, const QString&) { return chosen; };
        ModalAnswerer prompt(Prompt(QStringLiteral("save_bt")), kViewWaitMs, "vynoa::SaveTipsDialog");
        QString tips;
        QVERIFY(!WaitSave(
            [&] {
                if (entry == QLatin1String("exit")) {
                    window_->close();
                } else if (entry == QLatin1String("new")) {
                    Action("action_new_works")->trigger();
                } else {
                    Action("action_open_works")->trigger();
                }
            },
            &tips));
        QVERIFY(prompt.Answered());
        Settle();
        QVERIFY(!tips.isEmpty());
        QCOMPARE(test::ShownToast(), tips);
        QVERIFY(window_);
        QVERIFY(window_->isVisible());
        QCOMPARE(Centre()->GetCurrentWorkId(), id);
        QVERIFY(Modified());
        QCOMPARE(Flow()->GetPending(), int(CheckSaveType::None));
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kRelease), 0);
        QVERIFY(!Flow()->GetExitSequence()->IsStarted());

        // A later save to a writable folder writes the edit.
        chosen = FilePath(QStringLiteral("kept"));
        QVERIFY(WaitSave([&] { Action("action_save_works")->trigger(); }));
        QCOMPARE(BpmInFile(chosen + ".vynp3"), 190.0f);
        QVERIFY(!Modified());
    }

    // A save on a full disk: told so with the system's reason, the work
    // stays modified and its file keeps its bytes, with no temporary file
    // beside it. Nothing fits, or a part that stays in a write buffer until
    // the file is closed (where a save once failed unseen).
    void fullDiskSaveIsAFailure_data() {
        QTest::addColumn<int>("limit");
        QTest::newRow("nothing fits") << 0;
        QTest::newRow("part fits") << 64;
    }

    void fullDiskSaveIsAFailure() {
        QFETCH(int, limit);
        const QString path = CurrentPath();
        const QByteArray before = ReadBytes(path);
        QVERIFY(!before.isEmpty());
        const QStringList files = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
        Edit(150.0f);
        QVERIFY(Modified());
        test::ClearToasts();
        QString tips;
        bool saved = true;
        {
            test::FileSizeLimit full(static_cast<rlim_t>(limit));
            QVERIFY(full.ok());
            saved = WaitSave([&] { Action("action_save_works")->trigger(); }, &tips);
        }
        QVERIFY(!saved);
        Settle();
        QCOMPARE(tips, QStringLiteral("保存失败，请重试~（文件超过系统允许的大小）"));
        QCOMPARE(test::ShownToast(), tips);
        QVERIFY(Modified());
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), files);

        // With room again the save goes through.
        QVERIFY(WaitSave([&] { Action("action_save_works")->trigger(); }));
        QCOMPARE(BpmInFile(path), 150.0f);
        QVERIFY(!Modified());
    }

    // ---- Closing the editor ----

    void closeUnmodifiedExitsAfterRelease() {
        QSignalSpy finishing(Flow()->GetExitSequence(), &EditorExitSequence::SnFinishing);
        QCOMPARE(RunLoop([&] { window_->close(); }), 0);
        QCOMPARE(finishing.count(), 1);
        QCOMPARE(finishing.first().at(0).toBool(), true);
        // The program ends through the application's exit (its usage event
        // and its quit), once.
        QCOMPARE(lifecycle_->Calls(), QStringList({"ExitStarted", "ExitApplication"}));
        QVERIFY(Hub()->GetByteArrayValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, "empty") !=
                QByteArray("empty"));
        rendering_->Drain();
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kRelease), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window_.isNull());
    }

    void closeModified_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("exits");
        QTest::addColumn<bool>("saved");
        QTest::newRow("确认") << "save_bt" << true << true;
        QTest::newRow("不保存") << "not_save_bt" << true << false;
        QTest::newRow("取消") << "cancel_bt" << false << false;
        QTest::newRow("close button") << "close_bt" << false << false;
        QTest::newRow("Escape") << "escape" << false << false;
    }
    void closeModified() {
        QFETCH(QString, answer);
        QFETCH(bool, exits);
        QFETCH(bool, saved);
        const QString path = CurrentPath();
        Edit(200.0f);
        ModalAnswerer prompt(Prompt(answer), kViewWaitMs, "vynoa::SaveTipsDialog");
        const int result = RunLoop(
            [&] {
                window_->close();
                if (!exits) {
                    // The prompt has been answered by now; nothing may follow.
                    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
                }
            },
            kViewWaitMs);
        QVERIFY(prompt.Answered());
        QCOMPARE(result, exits ? 0 : 7);
        QCOMPARE(app_exits_, exits ? 1 : 0);
        QCOMPARE(BpmInFile(path), saved ? 200.0f : kStartBpm);
        if (!exits) {
            QVERIFY(window_);
            QVERIFY(window_->isVisible());
            QVERIFY(Modified());
            rendering_->Drain();
            QCOMPARE(rendering_->Count(FakeRenderingProvider::kRelease), 0);
        }
    }

    // A close of the editor around a save, from each sender, round after
    // round: the title bar's X (the window system's close of the editor),
    // Alt+F4 (the window system's close of the window that is active, the
    // editor itself now that the busy overlay is no window of its own) and a
    // close the program makes (QWidget::close: a taskbar, a logout). The
    // timings: while the save runs (the busy overlay up), right after
    // "工程保存成功", while a save runs that an edit made meanwhile leaves
    // modified (the prompt, 不保存), while the save answered at the prompt of
    // 最近打开 runs (the close, not the open behind the save, is carried out).
    //
    // Then operations that outlast the overlay's time limit (their replies
    // held at their delivery): the window stays covered, says it is still
    // working and what it waits for, offers a way out, and the user's undo
    // key does not reach the work. A close during a save waits for it, says
    // so and asks (立即退出 or 继续等待, not answered here). A save longer
    // than the limit; one that the undo stack moved away from meanwhile, by
    // an undo alone or an undo and a new edit (the work stays modified: the
    // prompt comes once the save has landed, and 不保存 then gives up the
    // later state, never the running save); one during which a project file
    // is handed over (no prompt over the work being saved; the close, made
    // after the hand-over, is carried out, the handed work not opened); an
    // open of a handed-over file longer than the limit over a saved work (no
    // edit is made that the open would drop; a close gives the open up and
    // ends at once). Every close reaches the program's end, once, and every
    // save lands in the file.
    void closeAroundASave_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("timing");
        for (const char* sender : {"title bar", "Alt+F4", "QWidget::close"}) {
            for (const char* timing :
                 {"while the save runs", "after 工程保存成功", "while a save runs, edited meanwhile",
                  "while the overlay turns from the save to a recent work",
                  "during a save longer than the overlay's limit",
                  "during a long save, undone meanwhile, then 不保存",
                  "during a long save, undone and edited meanwhile, then 不保存",
                  "during a long save, a path handed over",
                  "during an open longer than the overlay's limit"}) {
                QTest::addRow("%s, %s", sender, timing)
                    << QString::fromUtf8(sender) << QString::fromUtf8(timing);
            }
        }
    }
    void closeAroundASave() {
        QFETCH(QString, sender);
        QFETCH(QString, timing);
        const auto is = [&timing](const char* start) { return timing.startsWith(QString::fromUtf8(start)); };
        const bool long_open = is("during an open longer");
        const bool held = is("during a save longer") || is("during a long save") || long_open;
        const bool handed = is("during a long save, a path handed over") || long_open;
        // The prompt comes (and is answered 不保存) once the save has landed.
        const bool prompt_after_save = is("while a save runs, edited") || is("during a long save, undone");
        const QString path = CurrentPath();
        for (int round = 0; round < kCloseRounds; ++round) {
            if (!window_) {
                QVERIFY(OpenEditor(path));
            }
            if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
                QVERIFY(test::ShowActive(window_.data()));
            } else {
                // Without a window manager (a bare X server, a headless
                // compositor without a keyboard) a window may stay inactive:
                // Alt+F4 then goes to the editor all the same.
                window_->activateWindow();
            }
            const float bpm = 130.0f + static_cast<float>(round);
            Edit(bpm);
            QVERIFY(Modified());
            test::ClearToasts();
            app_exits_ = 0;
            QSignalSpy saved(Centre(), &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
            QSignalSpy opened(Centre(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
            const QPointer<VNLoading> overlay = VNLoading::Of(window_.data());
            std::unique_ptr<ModalAnswerer> prompt;
            std::unique_ptr<BeforeFirstReply> held_reply;
            // The saves answered when the prompt came.
            int saved_at_prompt = -1;
            QString recent;
            const QString other = handed ? WriteWork(QStringLiteral("handed-%1.vynp3").arg(round)) : QString();
            if (prompt_after_save) {
                prompt = std::make_unique<ModalAnswerer>(
                    [&](QWidget* modal) {
                        saved_at_prompt = static_cast<int>(saved.count());
                        Prompt(QStringLiteral("not_save_bt"))(modal);
                    },
                    kViewWaitMs, "vynoa::SaveTipsDialog");
            } else if (is("while the overlay turns")) {
                recent = WriteWork(QStringLiteral("recent-%1.vynp3").arg(round));
                prompt = std::make_unique<ModalAnswerer>(Prompt(QStringLiteral("save_bt")), kViewWaitMs,
                                                         "vynoa::SaveTipsDialog");
            } else if (held) {
                // None may come: one would be cancelled here.
                prompt = std::make_unique<ModalAnswerer>(Prompt(QStringLiteral("cancel_bt")), kViewWaitMs,
                                                         "vynoa::SaveTipsDialog");
            }
            if (is("after") || long_open) {
                QVERIFY(WaitSave([&] { Action("action_save_works")->trigger(); }));
                QCOMPARE(test::ShownToast(), QStringLiteral("工程保存成功"));
            }
            const auto close = [&] {
                if (sender == QLatin1String("title bar")) {
                    test::SendWindowSystemClose(window_.data());
                } else if (sender == QLatin1String("Alt+F4")) {
                    QWidget* active = QApplication::activeWindow();
                    test::SendWindowSystemClose(active ? active : window_.data());
                } else {
                    window_->close();
                }
            };
            const int result = RunLoop([&] {
                if (is("while the save runs") || is("while a save runs, edited")) {
                    Action("action_save_works")->trigger();
                    QVERIFY(overlay->isVisible());
                    if (is("while a save runs, edited")) {
                        Edit(bpm + 0.5f);
                    }
                } else if (is("while the overlay turns")) {
                    // 最近打开 with unsaved edits: the prompt, 保存; the save
                    // runs when the prompt's loop has returned.
                    window_->RequestOpenWork(false, -1, recent);
                    QVERIFY(prompt->Answered());
                    QVERIFY(overlay->isVisible());
                } else if (held) {
                    // The reply is held at its delivery while the limit
                    // passes; then what the row does, and the close.
                    overlay->SetLimitMs(1);
                    held_reply = std::make_unique<BeforeFirstReply>(Centre(), [&] {
                        QVERIFY(long_open || Flow()->IsSaving());
                        QVERIFY(QTest::qWaitFor([&] { return !LimitTimer(overlay)->isActive(); }, kViewWaitMs));
                        QCoreApplication::processEvents();
                        QVERIFY(overlay->isVisible());
                        // It says so and names what it waits for (for
                        // screen readers too), and offers a way out.
                        const QString doing = long_open ? QStringLiteral("正在打开：") + QFileInfo(other).fileName()
                                                        : QStringLiteral("正在保存：") + QFileInfo(path).fileName();
                        QCOMPARE(overlay->accessibleDescription(), kStillWorking + QLatin1Char('\n') + doing);
                        QVERIFY(QTest::qWaitFor([&] { return overlay->WayOutButton()->isVisible(); },
                                                kViewWaitMs));
                        QCOMPARE(overlay->WayOutButton()->text(), long_open ? QStringLiteral("放弃打开")
                                                                            : QStringLiteral("立即退出"));
                        if (is("during a long save, undone")) {
                            // The stack moved by another road while the file
                            // is written.
                            emit UndoModuleService::GetInstance()->Undo();
                            if (is("during a long save, undone and edited")) {
                                Edit(bpm + 0.5f);
                            }
                        } else if (is("during a long save, a path handed over")) {
                            HandOver(other);
                            QCoreApplication::processEvents();
                            QCOMPARE(opened.count(), 0);
                        } else {
                            // The user's undo key does not reach the work.
                            const int index = window_->GetPresenter()->GetUndoIndex();
                            QWidget* focus = QApplication::focusWidget();
                            QTest::keyClick(focus ? focus : window_.data(), Qt::Key_Z, Qt::ControlModifier);
                            QCOMPARE(window_->GetPresenter()->GetUndoIndex(), index);
                        }
                        if (long_open) {
                            // A close stays a close: the open is given up,
                            // the close goes on to the end.
                            close();
                            QVERIFY(QTest::qWaitFor([&] { return app_exits_ == 1; }, kViewWaitMs));
                            QVERIFY(overlay.isNull() || !overlay->HoldsClose());
                            return;
                        }
                        close();
                        QVERIFY(QTest::qWaitFor([&] { return overlay->HoldsClose() || Flow()->HoldsClose(); },
                                                kViewWaitMs));
                        // The close waits for the save, says so and asks:
                        // 继续等待 has the focus, the end is offered beside it.
                        QVERIFY(overlay->AsksAboutClose());
                        QCOMPARE(overlay->NoticeLines().mid(1),
                                 QStringList({doing, QStringLiteral("保存完成后将关闭窗口"),
                                              VNLoading::kEndNowLeavesText}));
                        // Shown once the box has grown to hold them.
                        QVERIFY(QTest::qWaitFor([&] { return overlay->KeepWaitingButton()->isVisible(); },
                                                kViewWaitMs));
                        QCOMPARE(window_->focusWidget(), overlay->KeepWaitingButton());
                        QVERIFY(!prompt->Answered());
                        QCOMPARE(saved.count(), 0);
                        QVERIFY(window_->isVisible());
                    });
                    if (long_open) {
                        // Handed over while the work is saved: no prompt.
                        HandOver(other);
                    } else {
                        Action("action_save_works")->trigger();
                    }
                    return;
                }
                close();
            });
            if (held_reply) {
                QVERIFY(held_reply->Ran());
            }
            if (prompt_after_save) {
                // Not given up: the prompt came once the save had landed.
                QCOMPARE(saved_at_prompt, 1);
            }
            QVERIFY2(result == 0, qPrintable(QStringLiteral("round %1: the close was lost").arg(round)));
            QCOMPARE(app_exits_, 1);
            QCOMPARE(saved.count(), 1);
            QCOMPARE(BpmInFile(path), bpm);
            if (prompt) {
                QCOMPARE(prompt->Answered(), !held || prompt_after_save);
            }
            if (is("while the overlay turns") || handed) {
                // A close stays a close: the open asked for behind the save
                // (the recent work, the handed-over file) is not carried
                // out, or given up; the work that was saved stays open.
                QCOMPARE(opened.count(), 0);
                QCOMPARE(CurrentPath(), path);
            }
            rendering_->Drain();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(window_.isNull());
            QVERIFY(overlay.isNull());
        }
    }

    // The close roads under the platforms the program meets on a desktop:
    // the tables of the closes around a save and during busy work (below)
    // run again by this program under a virtual X server (the window
    // manager's close through the X server) and under a headless Wayland
    // compositor, each when it is installed.
    void closeTablesUnderX11() { RunUnder(test::DisplayServer::kX11); }
    void closeTablesUnderWayland() { RunUnder(test::DisplayServer::kWayland); }

    // A close stays a close, in every window, during each kind of busy
    // work, from the window system (the title bar's X; Alt+F4, the close of
    // the active window). The work is held at its reply past the overlay's
    // limit (the box names it and offers its way out), then closed:
    // - an open (the home window's from its list, of a file handed over, a
    //   restore from the recovery question; the editor's from 最近打开, of a
    //   file handed over, through the 打开 dialog) is given up and the
    //   close goes on: the program ends once, no editor comes up, the open
    //   work and the list stay as they were, a restore writes nothing and
    //   stays offered; the late answer is dropped;
    // - a save or save as asks: 继续等待 keeps the close for the save's
    //   answer (the file written, then the end); 立即退出 ends at once by the
    //   quit signal's road (the edits to the next start's recovery).
    // During the 打开 dialog's loop (before any open) Alt+F4 closes the
    // dialog (the active window): nothing opens and the editor stays; the
    // title bar's close of the editor is Qt's to drop behind the dialog,
    // which then answers first (cancelled: nothing opens); a close the
    // program makes (QWidget::close: a taskbar, a logout) closes the dialog
    // and is carried out instead of the open: the program ends.
    void closeDuringBusyWork_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("answer");  // for a save: 继续等待 or 立即退出
        for (const char* sender : {"title bar", "Alt+F4"}) {
            for (const char* work : {"open from the list", "open handed over", "restore"}) {
                QTest::addRow("home, %s, %s", work, sender) << "home" << work << sender << "";
            }
            for (const char* work : {"open from 最近打开", "open handed over", "open through 打开", "the 打开 dialog"}) {
                QTest::addRow("editor, %s, %s", work, sender) << "editor" << QString::fromUtf8(work) << sender << "";
            }
            for (const char* work : {"save", "save as"}) {
                for (const char* answer : {"继续等待", "立即退出"}) {
                    QTest::addRow("editor, %s, %s, %s", work, sender, answer)
                        << "editor" << work << sender << QString::fromUtf8(answer);
                }
            }
        }
        QTest::addRow("editor, the 打开 dialog, QWidget::close") << "editor" << QStringLiteral("the 打开 dialog")
                                                               << "QWidget::close" << "";
    }
    void closeDuringBusyWork() {
        QFETCH(QString, window);
        QFETCH(QString, work);
        QFETCH(QString, sender);
        QFETCH(QString, answer);
        const bool home = window == QLatin1String("home");
        const bool save = work.startsWith(QLatin1String("save"));
        const bool dialog_loop = work == QStringLiteral("the 打开 dialog");
        const QString start = CurrentPath();
        // A listed work that is not open: written, opened once, then left.
        const QString listed = WriteWork(QStringLiteral("listed.vynp3"));
        int listed_id = -1;
        {
            QSignalSpy added(Centre(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
            QVERIFY(WaitOpen([&] { window_->RequestOpenWork(false, -1, listed); }));
            QCOMPARE(added.count(), 1);
            listed_id = added.first().at(0).toInt();
            QVERIFY(WaitOpen([&] { window_->RequestOpenWork(false, -1, start); }));
        }
        const QString handed = WriteWork(QStringLiteral("handed.vynp3"));
        const QByteArray listed_bytes = ReadBytes(listed);
        const int open_id = Centre()->GetCurrentWorkId();
        const int listed_rows = static_cast<int>(Centre()->GetUserWorkInfos().size());
        UnsavedWorkKeeper* keeper = UnsavedWorkKeeper::GetInstance();
        const auto account = qScopeGuard([] {
            UserAccount::GetInstance()->SetAccessToken(QString());
            UserAccount::GetInstance()->SetRefreshToken(QString());
            UserAccount::GetInstance()->SetPhoneNum(QString());
        });
        const auto offers = qScopeGuard([keeper, listed_id] { keeper->Decline(keeper->BackupPath(listed_id)); });

        QPointer<QWidget> closed;  // the window closed: the home window or the editor
        QPointer<QWidget> home_page;
        // Whatever the row leaves: the home window and the editors it made.
        const auto windows = qScopeGuard([&home_page] {
            delete home_page.data();
            test::DeleteEditorWindows();
        });
        QString subject;           // what the box names
        std::function<void()> begin;
        const float bpm = 150.0f;
        if (home) {
            // The home window as start-up leaves it for a logged-in user, on
            // its own: no editor yet.
            delete window_.data();
            UserAccount::GetInstance()->SetAccessToken(QStringLiteral("access"));
            UserAccount::GetInstance()->SetRefreshToken(QStringLiteral("refresh"));
            UserAccount::GetInstance()->SetPhoneNum(QStringLiteral("13800138000"));
            Hub()->SetValue("account", "account_is_have_show_create_agreement1", true);
            auto* page = new HomeWidget;
            page->InitView();
            closed = page;
            home_page = page;
            QVERIFY(test::ShowActive(page));
            if (work == QLatin1String("open from the list")) {
                UserWorkWidget* recent = page->findChild<HomeWorksWidget*>()->RecentList();
                QListWidget* list = recent->ListWidget();
                int row = -1;
                QTRY_VERIFY_WITH_TIMEOUT(
                    (row = [&] {
                        for (int i = 0; i < list->count(); ++i) {
                            if (recent->RowAt(i) && recent->RowAt(i)->GetWorkId() == listed_id) {
                                return i;
                            }
                        }
                        return -1;
                    }()) >= 0,
                    kViewWaitMs);
                subject = QStringLiteral("正在打开：listed.vynp3");
                begin = [list, row] {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(row)).center());
                };
            } else if (work == QLatin1String("open handed over")) {
                subject = QStringLiteral("正在打开：handed.vynp3");
                begin = [handed] { emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(handed); };
            } else {
                // A backup with edits of the listed work, offered by the
                // question of a start after an unclean end; 确定.
                QVERIFY(ProjectFileManager().SaveProjectFile(test::MakeBlankWork(),
                                                             UserWorkCenter::GetAutoBackupPath(listed_id)));
                UnsavedWorkMarker::Mark offer;
                offer.work_id = listed_id;
                // Nothing else: no marker of the editor's edits before.
                QVERIFY(UnsavedWorkKeeper::WaitForWrites(kViewWaitMs));
                QFile::remove(keeper->MarkerPath());
                QVERIFY(UnsavedWorkMarker::WriteList(keeper->OffersPath(), {offer}));
                QCOMPARE(keeper->TakePending(), QList<int>{listed_id});
                subject = QStringLiteral("正在恢复：listed.vynp3");
                begin = [page] {
                    page->ShowRestProject();
                    auto* question = page->findChild<QDialog*>();
                    QVERIFY(question && QTest::qWaitForWindowExposed(question));
                    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("confirm_bt")), Qt::LeftButton);
                };
            }
        } else {
            closed = window_.data();
            QVERIFY(test::ShowActive(window_.data()));
            if (work == QStringLiteral("open from 最近打开")) {
                QAction* entry = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT(
                    (entry = [&]() -> QAction* {
                        for (QAction* action : window_->findChild<QMenu*>(QStringLiteral("recent_menu"))->actions()) {
                            if (action->data().toString() == listed) {
                                return action;
                            }
                        }
                        return nullptr;
                    }()) != nullptr,
                    kViewWaitMs);
                subject = QStringLiteral("正在打开：listed.vynp3");
                begin = [entry] { entry->trigger(); };
            } else if (work == QLatin1String("open handed over")) {
                subject = QStringLiteral("正在打开：handed.vynp3");
                begin = [handed] { emit HomeModuleService::GetInstance()->SnOpenProgramWorkPath(handed); };
            } else if (work == QStringLiteral("open through 打开")) {
                subject = QStringLiteral("正在打开：handed.vynp3");
                Flow()->dialogs.choose_open_path = [handed](QWidget*) { return handed; };
                begin = [this] { Action("action_open_works")->trigger(); };
            } else if (save) {
                Edit(bpm);
                const bool save_as = work == QLatin1String("save as");
                const QString copy = FilePath(QStringLiteral("copy.vynp3"));
                Flow()->dialogs.choose_save_path = [copy](QWidget*, const QString&) { return copy; };
                subject = QStringLiteral("正在保存：") + QFileInfo(save_as ? copy : start).fileName();
                begin = [this, save_as] { Action(save_as ? "action_save_as_works" : "action_save_works")->trigger(); };
            }
        }
        const auto send_close = [&] {
            if (sender == QLatin1String("QWidget::close")) {
                closed->close();
                return;
            }
            QWidget* active = QApplication::activeWindow();
            test::SendWindowSystemClose(sender == QLatin1String("Alt+F4") && active ? active : closed.data());
        };
        test::ClearToasts();
        app_exits_ = 0;
        lifecycle_->Clear();
        test::LogCapture log;
        QSignalSpy opened(Centre(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy failed(Centre(), &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        QSignalSpy saved(Centre(), &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);

        if (dialog_loop) {
            // The close comes while the dialog's loop runs; the dialog is
            // cancelled then if it is still up. A modal dialog of the
            // window's in the file dialog's place, as a platform's own file
            // dialog is (Qt's own one, on a compositor without a keyboard,
            // trips over the missing input device as its field paints).
            Flow()->dialogs.choose_open_path = [&](QWidget* parent) {
                QDialog dialog(parent);
                dialog.setWindowTitle(QStringLiteral("打开工程"));
                dialog.setModal(true);
                QTimer::singleShot(0, &dialog, [&] {
                    send_close();
                    QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
                });
                return dialog.exec() == QDialog::Accepted ? handed : QString();
            };
            // A close the program makes (a taskbar, a logout) reaches the
            // editor behind the dialog: the dialog goes, the close is carried
            // out instead of the open.
            const bool ends = sender == QLatin1String("QWidget::close");
            const int result = RunLoop([&] {
                Action("action_open_works")->trigger();
                if (!ends) {
                    QCoreApplication::exit(7);
                }
            });
            Settle();
            QCOMPARE(result, ends ? 0 : 7);
            QCOMPARE(opened.count() + failed.count(), 0);
            QCOMPARE(app_exits_, ends ? 1 : 0);
            QVERIFY(ends || (window_ && window_->isVisible()));
            QCOMPARE(CurrentPath(), start);
            return;
        }

        const QPointer<VNLoading> overlay = VNLoading::Of(closed.data());
        overlay->SetLimitMs(1);
        test::BeforeFirstReply held(Centre(), [&] {
            QVERIFY(QTest::qWaitFor([&] { return overlay->OffersWayOut(); }, kViewWaitMs));
            QCOMPARE(overlay->NoticeLines(), QStringList({kStillWorking, subject}));
            QCOMPARE(overlay->WayOutButton()->text(),
                     save ? QStringLiteral("立即退出") : subject.contains(QStringLiteral("恢复")) ? QStringLiteral("放弃恢复")
                                                                                         : QStringLiteral("放弃打开"));
            send_close();
            if (!save) {
                // The open given up (once the window system's close has
                // come), the close goes on to the end; its answer, held
                // here, comes late.
                QVERIFY(QTest::qWaitFor([&] { return overlay.isNull() || !overlay->IsHeld(); }, kViewWaitMs));
                return;
            }
            QVERIFY(QTest::qWaitFor([&] { return overlay->KeepWaitingButton()->isVisible(); }, kViewWaitMs));
            QVERIFY(overlay->AsksAboutClose());
            QCOMPARE(app_exits_, 0);
            QTest::mouseClick(answer == QStringLiteral("继续等待") ? overlay->KeepWaitingButton() : overlay->WayOutButton(),
                              Qt::LeftButton);
            QCOMPARE(saved.count(), 0);
        });
        // A copy elsewhere leaves the work modified: the close that waited
        // asks through the save prompt then (不保存).
        const bool save_as = work == QLatin1String("save as");
        ModalAnswerer prompt(Prompt(save_as ? QStringLiteral("not_save_bt") : QStringLiteral("cancel_bt")), kViewWaitMs,
                             "vynoa::SaveTipsDialog");
        // The program's ends leave the loop: its exit with 0, the end chosen
        // from a busy window with 3.
        lifecycle_->SetObserver([this](const QString& call) {
            if (call == QLatin1String("ExitApplication")) {
                ++app_exits_;
                QCoreApplication::exit(0);
            } else if (call == QLatin1String("QuitKeepingEdits")) {
                QCoreApplication::exit(3);
            }
        });
        const int result = RunLoop(begin);
        QVERIFY(held.Ran());
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (answer == QStringLiteral("立即退出")) {
            // The quit signal's road, chosen by the user; the close that
            // waited is not carried out besides.
            QCOMPARE(result, 3);
            QCOMPARE(lifecycle_->Calls(), QStringList{"QuitKeepingEdits"});
            QCOMPARE(app_exits_, 0);
            QVERIFY(!prompt.Answered());
            return;
        }
        QCOMPARE(result, 0);
        QCOMPARE(app_exits_, 1);
        QVERIFY(!lifecycle_->Calls().contains(QStringLiteral("QuitKeepingEdits")));
        QVERIFY(closed.isNull() || !closed->isVisible());
        QCOMPARE(prompt.Answered(), save_as);
        if (save) {
            QCOMPARE(saved.count(), 1);
            QCOMPARE(BpmInFile(work == QLatin1String("save as") ? FilePath(QStringLiteral("copy.vynp3")) : start), bpm);
            return;
        }
        // The open given up: its late answer dropped, no editor shown, the
        // open work, the list and the listed file as they were.
        QCOMPARE(opened.count(), 0);
        QCOMPARE(failed.count(), 0);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            QVERIFY(!qobject_cast<CreateMainWindow*>(widget) || !widget->isVisible());
        }
        QCOMPARE(Centre()->GetCurrentWorkId(), open_id);
        QCOMPARE(CurrentPath(), start);
        QCOMPARE(static_cast<int>(Centre()->GetUserWorkInfos().size()), listed_rows);
        QCOMPARE(ReadBytes(listed), listed_bytes);
        if (work == QLatin1String("restore")) {
            QVERIFY(keeper->IsOffered(listed_id));
        }
        QVERIFY(!log.linesWith(QStringLiteral("given up for the close")).isEmpty());
        QVERIFY(log.linesWith(QStringLiteral(": carried out")).isEmpty());
    }

    // A window system's close that Qt lets through is the one close: the
    // watch makes none again, and the editor ends once.
    void windowSystemCloseOfAFreeWindowEndsOnce() {
        QSignalSpy finishing(Flow()->GetExitSequence(), &EditorExitSequence::SnFinishing);
        QCOMPARE(RunLoop([&] { test::SendWindowSystemClose(window_.data()); }), 0);
        QCOMPARE(finishing.count(), 1);
        QCOMPARE(app_exits_, 1);
        QCOMPARE(lifecycle_->Calls(), QStringList({"ExitStarted", "ExitApplication"}));
    }

    // A close lost behind a dialog stays lost: the dialog is in front and
    // answers first. The save prompt, opened by the window system's close,
    // gets a second one; cancelled, nothing closes the editor afterwards.
    void windowSystemCloseBehindADialogStaysLost() {
        Edit(210.0f);
        QSignalSpy finishing(Flow()->GetExitSequence(), &EditorExitSequence::SnFinishing);
        ModalAnswerer prompt(
            [this](QWidget* modal) {
                test::SendWindowSystemClose(window_.data());
                QTimer::singleShot(0, modal, [modal] {
                    QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cancel_bt")), Qt::LeftButton);
                });
            },
            kViewWaitMs, "vynoa::SaveTipsDialog");
        const int result = RunLoop(
            [&] {
                test::SendWindowSystemClose(window_.data());
                QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
            },
            kViewWaitMs);
        QVERIFY(prompt.Answered());
        QCOMPARE(result, 7);
        QCOMPARE(finishing.count(), 0);
        QVERIFY(window_);
        QVERIFY(window_->isVisible());
        QVERIFY(Modified());
        QVERIFY(!Flow()->HoldsClose());
        QVERIFY(!VNLoading::Of(window_.data())->HoldsClose());
    }

    void closeWithSilentRenderingTimesOut() {
        rendering_->SetSilentOnRelease(true);
        Flow()->GetExitSequence()->SetReleaseWaitMs(300);
        QSignalSpy finishing(Flow()->GetExitSequence(), &EditorExitSequence::SnFinishing);
        QCOMPARE(RunLoop([&] {
                     window_->close();
                     // A second close while the release is awaited.
                     QTimer::singleShot(50, window_.data(), [this] { window_->close(); });
                 }),
                 0);
        QCOMPARE(finishing.count(), 1);
        QCOMPARE(finishing.first().at(0).toBool(), false);
        QCOMPARE(app_exits_, 1);
        rendering_->Drain();
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kRelease), 1);
    }

    // Last: the providers really end here, once.
    void closeShutsTheProvidersDownOnce() {
        QPointer<FakeRenderingProvider> rendering = rendering_;
        on_exit_ = [] { emit Hub()->SnRelease(); };
        QSignalSpy released(Hub(), &ModelProvider::SnRelease);
        QCOMPARE(RunLoop([&] { window_->close(); }), 0);
        QCOMPARE(released.count(), 1);
        // The fake goes with its thread.
        QVERIFY(QTest::qWaitFor([&] { return rendering.isNull(); }, kViewWaitMs));
        rendering_ = nullptr;
    }
};

QTEST_MAIN(TestEditorFileRoads)
#include "test_editor_file_roads.moc"
