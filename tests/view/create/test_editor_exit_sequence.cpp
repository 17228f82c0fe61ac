// The editor's exit sequence on its own, with the fake rendering provider in
// the process's hub: its steps in order (the program's one end after
// rendering's release), the event loop left with 0 only after rendering's
// "released" (or after the wait when rendering stays silent), each outward
// step once however often it is started, and the usage event only in a real
// run (an application lifecycle installed).
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "models/ModelsTestSupport.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "support/MessageLog.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/EditorExitSequence.h"
#include "view/support/FixtureWork.h"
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
        imports_stop_ = true;
        tokens_end_ = true;
        window_ = new QWidget;
        sequence_ = new EditorExitSequence(window_);
        sequence_->steps.save_geometry = [this] { calls_ << QStringLiteral("geometry"); };
        sequence_->steps.post_event = [this](const SentryEvent& event) {
            calls_ << QStringLiteral("event %1 %2").arg(event.GetKind()).arg(QString::fromStdString(event.GetName()));
            if (event.GetExtras().contains(QStringLiteral("using_time"))) {
                using_time_ = event.GetExtras().value(QStringLiteral("using_time"));
            }
        };
        sequence_->steps.stop_audio_imports = [this](int wait_ms) {
            calls_ << QStringLiteral("imports %1").arg(wait_ms);
            return imports_stop_;
        };
        sequence_->steps.finish_token_calls = [this](int wait_ms) {
            calls_ << QStringLiteral("tokens %1").arg(wait_ms);
            return tokens_end_;
        };
        sequence_->steps.release_providers = [this] { calls_ << QStringLiteral("providers"); };
        sequence_->steps.release_audio_engine = [this] { calls_ << QStringLiteral("audio engine"); };
    }

    void exitsAfterRelease() {
        test::RecordingLifecycle lifecycle;
        QSignalSpy finishing(sequence_.data(), &EditorExitSequence::SnFinishing);
        bool again = true;
        QCOMPARE(RunLoop([&] {
                     QVERIFY(sequence_->Start());
                     // Before the reply nothing is released yet.
                     QCOMPARE(calls_, QStringList({"geometry", "event 5 exit_vynoa3"}));
                     again = sequence_->Start();
                 }),
                 0);
        QVERIFY(!again);
        QCOMPARE(finishing.count(), 1);
        QCOMPARE(finishing.first().at(0).toBool(), true);
        QCOMPARE(calls_, QStringList({"geometry", "event 5 exit_vynoa3", "imports 2000", "tokens 2000", "event 1 ",
                                      "providers", "audio engine"}));
        // The application was told first: its deadline bounds the rest.
        QCOMPARE(lifecycle.Calls(), QStringList{"ExitStarted"});
        QVERIFY(using_time_.isValid());
        QVERIFY(using_time_.toLongLong() >= 0);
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
        // Without an installed lifecycle (a window tested alone) no usage
        // event is reported, only the queue's close.
        QCOMPARE(calls_,
                 QStringList({"geometry", "imports 2000", "tokens 2000", "event 1 ", "providers", "audio engine"}));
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
        QCOMPARE(calls_.count(QStringLiteral("providers")), 1);
    }

    // Imports that do not stop, or token calls that do not end, within their
    // wait are named in the log; the program ends all the same.
    void boundedWaitsThatDoNotEnd_data() {
        QTest::addColumn<bool>("imports_stop");
        QTest::addColumn<bool>("tokens_end");
        QTest::addColumn<QString>("logged");
        QTest::newRow("imports") << false << true << "audio imports did not stop within 2000 ms";
        QTest::newRow("token calls") << true << false << "the account tokens' calls did not end within 2000 ms";
    }

    void boundedWaitsThatDoNotEnd() {
        QFETCH(bool, imports_stop);
        QFETCH(bool, tokens_end);
        QFETCH(QString, logged);
        imports_stop_ = imports_stop;
        tokens_end_ = tokens_end;
        test::MessageLog log;
        QCOMPARE(RunLoop([&] { sequence_->Start(); }), 0);
        QCOMPARE(calls_,
                 QStringList({"geometry", "imports 2000", "tokens 2000", "event 1 ", "providers", "audio engine"}));
        QCOMPARE(log.Count(QtWarningMsg, logged), 1);
    }

    void usageEventCountsSeconds() {
        const QDateTime start(QDate(2026, 1, 1), QTime(10, 0, 0));
        const SentryEvent event = EditorExitSequence::ExitUsageEvent(start, start.addSecs(3725).addMSecs(900));
        QCOMPARE(event.GetKind(), static_cast<int>(SentryEvent::KIND_USAGE_EVENT));
        QCOMPARE(event.GetName(), std::string("exit_vynoa3"));
        QCOMPARE(event.GetExtras().value(QStringLiteral("using_time")).toLongLong(), 3725);
    }

private:
    QTemporaryDir settings_dir_;
    FakeRenderingProvider* rendering_ = nullptr;
    QPointer<QWidget> window_;
    QPointer<EditorExitSequence> sequence_;
    QStringList calls_;
    bool imports_stop_ = true;
    bool tokens_end_ = true;
    QVariant using_time_;
};

QTEST_MAIN(TestEditorExitSequence)
#include "test_editor_exit_sequence.moc"
