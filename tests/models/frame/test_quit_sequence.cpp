// The program's one end on its own: its steps in their order, each bounded
// wait called with the length it was given, a wait that does not end named
// in the log with that length while the end goes on, empty steps skipped,
// and the event loop left with 0 at the end.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "models/module/QuitSequence.h"
#include "support/MessageLog.h"

using namespace vynoa;

namespace {

// Runs the loop with `start` as its first step; -1 when nothing ended it.
int RunLoop(const std::function<void()>& start) {
    QTimer::singleShot(0, start);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    safety.start(30000);
    return QCoreApplication::exec();
}

}  // namespace

class TestQuitSequence : public QObject {
    Q_OBJECT
private slots:
    void runsTheStepsInOrder_data() {
        QTest::addColumn<bool>("imports_stop");
        QTest::addColumn<bool>("tokens_end");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("every wait ends") << true << true << QStringList{};
        QTest::newRow("imports go on")
            << false << true << QStringList{"audio imports did not stop within 150 ms; exiting anyway"};
        QTest::newRow("token calls go on")
            << true << false
            << QStringList{"the account tokens' calls did not end within 275 ms; what they write to the settings "
                           "is dropped; exiting anyway"};
    }

    void runsTheStepsInOrder() {
        QFETCH(bool, imports_stop);
        QFETCH(bool, tokens_end);
        QFETCH(QStringList, logged);
        QStringList calls;
        QuitSequence::Steps steps;
        steps.stop_audio_imports = {[&](int wait_ms) {
                                        calls << QStringLiteral("imports %1").arg(wait_ms);
                                        return imports_stop;
                                    },
                                    150};
        steps.finish_token_calls = {[&](int wait_ms) {
                                        calls << QStringLiteral("tokens %1").arg(wait_ms);
                                        return tokens_end;
                                    },
                                    275};
        steps.close_report_queue = [&] { calls << QStringLiteral("report queue"); };
        steps.close_toast = [&] { calls << QStringLiteral("toast"); };
        steps.release_providers = [&] { calls << QStringLiteral("providers"); };
        steps.release_audio_engine = [&] { calls << QStringLiteral("audio engine"); };
        test::MessageLog log;
        QCOMPARE(RunLoop([&] {
                     QuitSequence::Run(steps);
                     calls << QStringLiteral("returned");
                 }),
                 0);
        QCOMPARE(calls, QStringList({"imports 150", "tokens 275", "report queue", "toast", "providers",
                                     "audio engine", "returned"}));
        QStringList warned = log.Lines(QtWarningMsg, QStringLiteral(" within "));
        for (QString& line : warned) {
            line = line.section(QLatin1Char(']'), -1);
        }
        QCOMPARE(warned, logged);
    }

    // A road without some doors still ends.
    void emptyStepsAreSkipped() {
        QStringList calls;
        QuitSequence::Steps steps;
        steps.close_toast = [&] { calls << QStringLiteral("toast"); };
        QCOMPARE(RunLoop([&] { QuitSequence::Run(steps); }), 0);
        QCOMPARE(calls, QStringList{"toast"});
    }
};

QTEST_GUILESS_MAIN(TestQuitSequence)
#include "test_quit_sequence.moc"
