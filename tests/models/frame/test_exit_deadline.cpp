// The exit's deadline: armed once, it ends the process (here: a recording
// stand-in of the end) when the budget has passed, with the exit code it was
// armed with and one critical line naming the step the end was waiting for;
// a wait that gives up ends it at once the same way. Arming is once per
// process, so the cases run in order in one test function.
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>

#include <mutex>

#include "models/module/ExitDeadline.h"
#include "models/module/ScopedSeam.h"
#include "support/MessageLog.h"

using namespace vynoa;

namespace {

struct Ends {
    std::mutex mutex;
    QList<QPair<int, QString>> calls;
    QSemaphore called;
};

}  // namespace

class TestExitDeadline : public QObject {
    Q_OBJECT
private slots:
    void endsWhenOverdueNamingTheStep() {
        test::MessageLog log;
        auto ends = std::make_shared<Ends>();
        ExitDeadline::Functions stand_in;
        stand_in.budget_ms = 300;
        stand_in.end = [ends](int code, const QString& line) {
            {
                std::lock_guard<std::mutex> lock(ends->mutex);
                ends->calls.append({code, line});
            }
            ends->called.release();
        };
        ScopedSeam<ExitDeadline::Functions> seam(stand_in);

        // Steps are only noted before the deadline is armed.
        QVERIFY(!ExitDeadline::IsArmed());
        ExitDeadline::Step(QStringLiteral("the first step"));
        QCOMPARE(ExitDeadline::CurrentStep(), QStringLiteral("the first step"));

        // A wait that gives up ends the process at once, with its own line.
        ExitDeadline::EndNow(3, QStringLiteral("background jobs did not end"));
        QVERIFY(ends->called.tryAcquire(1, 0));
        QCOMPARE(ends->calls.value(0).first, 3);
        QCOMPARE(log.Count(QtCriticalMsg, QStringLiteral("background jobs did not end")), 1);

        QElapsedTimer since;
        since.start();
        ExitDeadline::Arm(7);
        ExitDeadline::Arm(9);  // changes nothing
        QVERIFY(ExitDeadline::IsArmed());
        ExitDeadline::Step(QStringLiteral("the providers' release"));
        // Generous: only bounds a failure.
        QVERIFY(ends->called.tryAcquire(1, 30000));
        QVERIFY(since.elapsed() >= 290);
        std::lock_guard<std::mutex> lock(ends->mutex);
        QCOMPARE(ends->calls.size(), 2);
        QCOMPARE(ends->calls.at(1).first, 7);
        const QString line = ends->calls.at(1).second;
        QVERIFY2(line.startsWith(QStringLiteral("[LOG_CAT_APP][vynoa::ExitDeadline::Arm:")), qPrintable(line));
        QVERIFY2(line.endsWith(ExitDeadline::OverdueLine(300, QStringLiteral("the providers' release"))),
                 qPrintable(line));
        QCOMPARE(log.Count(QtCriticalMsg, QStringLiteral("still waiting for: the providers' release")), 1);
        // The second arming started no deadline of its own.
        QVERIFY(!ends->called.tryAcquire(1, 600));
    }
};

QTEST_GUILESS_MAIN(TestExitDeadline)
#include "test_exit_deadline.moc"
