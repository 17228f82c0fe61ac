// The program's end as the user meets it: the whole program in a child
// process of this test (its own profile, the null audio device, the local
// stand-ins of the REST server and the synthesis service), logged in, a work
// open in the editor, a singing pass waiting on a synthesis service that does
// not answer, an update package coming in slowly and a long job on Qt's
// global pool (as a big clip's waveform is). The user closes the editor
// window; the process must be gone within a few seconds, with exit code 0.
// The user logged in before (the tokens are stored) and gives the song on
// the command line.
#include <QtTest>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "FakeRestServer.h"
#include "FakeSynthesisServer.h"
#include "app/VynoaMain.h"
#include "common/Constants.h"
#include "models/crypto/CryptoUtils.h"
#include "models/audio/AudioControl.h"
#include "models/module/HomeModuleService.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/WorkRenderingProvider.h"
#include "models/support/RenderingWorks.h"
#include "models/works/UserWorkCenter.h"
#include "ProgramChild.h"
#include "support/ChildProcess.h"
#include "view/create/CreateMainWindow.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

// From the close to the process's end. The exit waits at most 5 s for the
// rendering provider's release; everything after it is bounded too.
constexpr int kExitBoundMs = 12000;
// Start-up, the login and the open work on a busy machine, or sanitized.
constexpr int kChildMs = 180000;
// The service holds every first call this long: the pass is under way when
// the window closes.
constexpr int kServiceStallMs = 120000;
// The background job runs this long (the application object's end waits for
// Qt's global pool).
constexpr int kBackgroundJobMs = 60000;

const char kDownloadPath[] = "/files/update.bin";

// The system's monotonic clock in milliseconds: the same for the child and
// the parent.
qint64 MonotonicMs() {
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

// ---------------------------------------------------------------------------
// The child.

int ActiveSynthesisCalls() {
    auto* rendering =
        qobject_cast<WorkRenderingProvider*>(ModelProvider::GetInstance()->GetProvider(ModelProvider::PROVIDER_WORK_RENDERING));
    return rendering ? rendering->State().active_calls.Count() : 0;
}

// The user's road once the home page is up (logged in from the stored
// tokens, the song given on the command line): the editor opens the song,
// play is pressed (a singing pass), an update package downloads, a long job
// runs on Qt's global pool; then the window is closed.
void CloseEditorMidWork(const QString& download_url, const QString& download_file) {
    test::WhenReady(
        [] {
            const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
            return test::FindEditorWindow() != nullptr && work && !work->GetTracks().isEmpty();
        },
        [download_url, download_file] {
            test::SayStep(QStringLiteral("editor open"));
            AudioControl::GetInstance()->StartPlayback();
            auto downloading = std::make_shared<bool>(false);
            QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnRepDownloadProgressChangedByNet, qApp,
                             [downloading] { *downloading = true; });
            emit ModelProvider::GetInstance()->SnReqDownloadFileByNet(
                download_url, download_file, NetworkProvider::DOWNLOAD_UPDATE_PACKAGE, QStringLiteral("exit-test"));
            QThreadPool::globalInstance()->start([] { QThread::msleep(kBackgroundJobMs); });
            test::WhenReady([downloading] { return *downloading && ActiveSynthesisCalls() > 0; }, [] {
                test::SayStep(QStringLiteral("closing at=%1").arg(MonotonicMs()));
                test::FindEditorWindow()->close();
            });
        });
}

// argv: the program, the song, the download's address and file.
int RunChild(int argc, char** argv) {
    if (argc < 4) {
        return 2;
    }
    const QString song = QString::fromUtf8(argv[1]);
    const QString download_url = QString::fromUtf8(argv[2]);
    const QString download_file = QString::fromUtf8(argv[3]);
    // The song: two singing tracks of phrases, each phrase one call.
    test::SongSpec spec;
    spec.tracks = 2;
    spec.phrases = 4;
    if (!ProjectFileManager().SaveProjectFile(test::MakeSingingWork(spec), song)) {
        test::SayStep(QStringLiteral("song not saved"));
        return 3;
    }
    QObject::connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, [=] {
        QTimer::singleShot(0, qApp, [=] { CloseEditorMidWork(download_url, download_file); });
    });
    // The song as the command line's project path.
    int program_argc = 2;
    const int code = RunVynoa(program_argc, argv);
    test::SayStep(QStringLiteral("exit code %1").arg(code));
    return code;
}

}  // namespace

// ---------------------------------------------------------------------------
// The parent.

class TestProgramExit : public QObject {
    Q_OBJECT
private slots:
    void closingTheEditorEndsTheProcess() {
        test::FakeSynthesisServer synthesis;
        QVERIFY2(synthesis.Start(), qPrintable(synthesis.Error()));
        QVERIFY(synthesis.Delay(QStringLiteral("FetchBaseMetadataInput"), kServiceStallMs));
        fake::FakeRestServer rest;
        QVERIFY(rest.Start());
        // 2 kB a second: the package is still coming when the window closes.
        QVERIFY(rest.Script({{"path", kDownloadPath}, {"rate", 2000}}));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = test::IsolatedEnvironment(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")));
        env.insert(QStringLiteral("VYNOA_SERVER_BASE_URL"), rest.BaseUrl());
        env.insert(QStringLiteral("VYNOA_MUSIC_API_BASE_URL"), rest.BaseUrl());
        env.insert(QStringLiteral("VYNOA_SYNTHESIS_ENDPOINT"), synthesis.Endpoint());
        // A user who logged in before, the song given on the command line.
        test::StoreLoggedInUser(env);

        const test::ChildResult run = test::RunChild(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), dir.filePath(QStringLiteral("song.vynp3")),
             rest.BaseUrl() + QLatin1String(kDownloadPath) + QStringLiteral("?size=100000000"),
             dir.filePath(QStringLiteral("update.bin"))},
            env, kChildMs);
        const qint64 ended = MonotonicMs();
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
        const QStringList closing = run.Lines(QStringLiteral("step closing at="));
        QVERIFY2(closing.size() == 1, run.Describe().constData());
        const qint64 took = ended - closing.first().toLongLong();
        qInfo() << "closing to process end:" << took << "ms";
        QVERIFY2(took < kExitBoundMs, run.Describe().constData());
    }
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
        argv[1] = argv[0];
        return RunChild(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestProgramExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_program_exit.moc"
