// The editor's exit sequence on its own, with the fake rendering provider in
// the process's hub and a recording application: its steps in order, the
// application's exit (which ends the loop here) only after rendering's
// "released" (or after the wait when rendering stays silent), and each
// outward step once however often it is started.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/support/FixtureWork.h"
#include "view/create/EditorExitSequence.h"
#include "view/support/RecordingLifecycle.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

using test::FakeRenderingProvider;

// Runs the application's loop until the sequence leaves it; -1 when nothing
// ended it within the test's patience.
int RunLoop(const std::function<void()>& start) {
    QTimer::singleShot(0, start);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    safety.start(test::kViewWaitMs);
    return QApplication::exec();
}

}  // namespace

class TestEditorExitSequence : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete window_.data();
        lifecycle_.reset();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        ModelProvider::GetInstance()->Init(
            {test::SettingsIn(settings_dir_.path()), FakeRenderingProvider::Entry(&rendering_)});
        QVERIFY(rendering_);
    }

    void init() {
        rendering_->Drain();
        rendering_->Clear();
        rendering_->SetSilentOnRelease(false);
        calls_.clear();
        // The application's exit would end the loop with 0.
        lifecycle_ = std::make_unique<test::RecordingLifecycle>();
        lifecycle_->SetObserver([this](const QString& call) {
            calls_ << call;
            if (call == QLatin1String("ExitApplication")) {
                QCoreApplication::exit(0);
            }
        });
        window_ = new QWidget;
        sequence_ = new EditorExitSequence(window_);
        sequence_->steps.save_geometry = [this] { calls_ << QStringLiteral("geometry"); };
    }

    void exitsAfterRelease() {
        QSignalSpy finishing(sequence_.data(), &EditorExitSequence::SnFinishing);
        bool again = true;
        QCOMPARE(RunLoop([&] {
                     QVERIFY(sequence_->Start());
                     // The application was told first: its deadline bounds
                     // the rest. Before the reply nothing ends yet.
                     QCOMPARE(calls_, QStringList({"ExitStarted", "geometry"}));
                     again = sequence_->Start();
                 }),
                 0);
        QVERIFY(!again);
        QCOMPARE(finishing.count(), 1);
        QCOMPARE(finishing.first().at(0).toBool(), true);
        // The end is the application's exit: its usage event and its quit.
        QCOMPARE(calls_, QStringList({"ExitStarted", "geometry", "ExitApplication"}));
        rendering_->Drain();
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kRelease), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window_.isNull());
    }

    void silentRenderingTimesOut() {
        rendering_->SetSilentOnRelease(true);
        sequence_->SetReleaseWaitMs(300);
        QSignalSpy finishing(sequence_.data(), &EditorExitSequence::SnFinishing);
        QElapsedTimer since;
        since.start();
        QCOMPARE(RunLoop([&] {
                     sequence_->Start();
                     // A close while the release is awaited adds nothing.
                     QTimer::singleShot(50, sequence_, [this] { QVERIFY(!sequence_->Start()); });
                 }),
                 0);
        QVERIFY(since.elapsed() >= 290);
        QCOMPARE(finishing.count(), 1);
        QCOMPARE(finishing.first().at(0).toBool(), false);
        QCOMPARE(calls_, QStringList({"ExitStarted", "geometry", "ExitApplication"}));
        rendering_->Drain();
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kRelease), 1);
    }

    void lateReleaseAfterTimeOutIsIgnored() {
        rendering_->SetSilentOnRelease(true);
        sequence_->SetReleaseWaitMs(100);
        QPointer<EditorExitSequence> sequence = sequence_.data();
        QCOMPARE(RunLoop([&] { sequence_->Start(); }), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(sequence.isNull());
        // The answer that comes too late finds nobody listening.
        rendering_->Post(WorkRenderingResponseEvent(FakeRenderingProvider::kReleased));
        QTest::qWait(50);
        QCOMPARE(calls_.count(QStringLiteral("ExitApplication")), 1);
    }

private:
    QTemporaryDir settings_dir_;
    FakeRenderingProvider* rendering_ = nullptr;
    QPointer<QWidget> window_;
    QPointer<EditorExitSequence> sequence_;
    std::unique_ptr<test::RecordingLifecycle> lifecycle_;
    QStringList calls_;
};

QTEST_MAIN(TestEditorExitSequence)
#include "test_editor_exit_sequence.moc"
