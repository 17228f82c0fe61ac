// The hand-over from the engine's callbacks to the UI thread: positions of
// an older epoch (and the first of a new one) are never taken, levels keep
// their maximum per id until taken, silent ids give their slot back, export
// progress is reported on change; and two writer threads never tear what
// the reader takes.
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include "models/audio/EngineReports.h"

using vynoa::EngineReports;

namespace {

// One step of a position script: store a value, open an epoch, or take.
struct Step {
    enum Kind { kStore, kEpoch, kTake } kind;
    double value = 0.0;  // store: the value; take: the expected value (NaN: nothing)
};

constexpr double kNothing = std::numeric_limits<double>::quiet_NaN();

Step Store(double v) { return {Step::kStore, v}; }
Step Epoch() { return {Step::kEpoch, 0.0}; }
Step Take(double expected) { return {Step::kTake, expected}; }

}  // namespace

Q_DECLARE_METATYPE(Step)

class TestEngineReports : public QObject {
    Q_OBJECT
private slots:
    void positions_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("latest wins, taken once") << QList<Step>{Store(1.0), Store(1.5), Take(1.5), Take(kNothing)};
        QTest::newRow("stored before a seek") << QList<Step>{Store(4.0), Epoch(), Take(kNothing)};
        QTest::newRow("first report after a seek may predate it")
            << QList<Step>{Epoch(), Store(9.0), Take(kNothing), Store(2.0), Take(2.0)};
        QTest::newRow("first and second of an epoch, read together")
            << QList<Step>{Epoch(), Store(9.0), Store(2.0), Take(2.0)};
        QTest::newRow("two seeks in a row") << QList<Step>{Epoch(), Store(1.0), Store(1.1), Epoch(), Take(kNothing),
                                                           Store(3.0), Store(3.1), Take(3.1)};
        QTest::newRow("negative is 0") << QList<Step>{Store(-2.0), Take(0.0)};
        QTest::newRow("NaN ignored") << QList<Step>{Store(1.25), Store(kNothing), Take(1.25)};
        QTest::newRow("nanosecond precision") << QList<Step>{Store(3723.123456789), Take(3723.123456789)};
    }
    void positions() {
        QFETCH(QList<Step>, steps);
        EngineReports reports;
        for (const Step& step : steps) {
            switch (step.kind) {
                case Step::kStore:
                    reports.StorePosition(step.value);
                    break;
                case Step::kEpoch:
                    reports.BeginEpoch();
                    break;
                case Step::kTake: {
                    const std::optional<double> taken = reports.TakePosition();
                    if (std::isnan(step.value)) {
                        QVERIFY2(!taken, qPrintable(QString::number(taken.value_or(-1))));
                    } else {
                        QVERIFY(taken);
                        QVERIFY2(std::abs(*taken - step.value) < 1e-9, qPrintable(QString::number(*taken, 'g', 17)));
                    }
                    break;
                }
            }
        }
    }

    void levelsKeepTheirMaximumUntilTaken() {
        EngineReports reports;
        reports.StoreLevel(7, 0.2f, 0.9f);
        reports.StoreLevel(7, 0.5f, 0.1f);
        reports.StoreLevel(3, std::nanf(""), -1.0f);  // reported, but nothing to show
        std::map<int, std::pair<float, float>> seen;
        QCOMPARE(reports.TakeLevels([&](int id, float l, float r) { seen[id] = {l, r}; }), 2);
        QCOMPARE(seen[7], std::make_pair(0.5f, 0.9f));
        QCOMPARE(seen[3], std::make_pair(0.0f, 0.0f));
        seen.clear();
        QCOMPARE(reports.TakeLevels([&](int id, float l, float r) { seen[id] = {l, r}; }), 0);
        reports.StoreLevel(7, 0.05f, 0.05f);
        QCOMPARE(reports.TakeLevels([&](int id, float l, float r) { seen[id] = {l, r}; }), 1);
        QCOMPARE(seen[7], std::make_pair(0.05f, 0.05f));  // not the old maximum
    }

    // Ids of removed tracks go silent; their slots are given back, so a long
    // session never fills the table.
    void silentIdsGiveTheirSlotsBack() {
        EngineReports reports;
        for (int id = 1; id <= EngineReports::kLevelSlots; ++id) {
            reports.StoreLevel(id, 0.1f, 0.1f);
        }
        QCOMPARE(reports.LevelSlotsInUse(), EngineReports::kLevelSlots);
        reports.StoreLevel(100000, 0.3f, 0.3f);
        QCOMPARE(reports.DroppedLevels(), int64_t(1));
        for (int i = 0; i <= EngineReports::kIdleTakes; ++i) {
            reports.StoreLevel(42, 0.2f, 0.2f);  // one track keeps playing
            reports.TakeLevels(nullptr);
        }
        QCOMPARE(reports.LevelSlotsInUse(), 1);
        int seen = 0;
        reports.StoreLevel(100000, 0.3f, 0.4f);
        reports.StoreLevel(42, 0.2f, 0.2f);
        reports.TakeLevels([&](int id, float l, float r) {
            if (id == 100000) {
                QCOMPARE(l, 0.3f);
                QCOMPARE(r, 0.4f);
            }
            ++seen;
        });
        QCOMPARE(seen, 2);
        QCOMPARE(reports.LevelSlotsInUse(), 2);
    }

    void exportProgressOnChange() {
        EngineReports reports;
        QVERIFY(!reports.TakeExportProgress());
        reports.StoreExportProgress(0.25);
        QCOMPARE(reports.TakeExportProgress().value_or(-1), 0.25);
        QVERIFY(!reports.TakeExportProgress());
        reports.StoreExportProgress(0.5);
        reports.StoreExportProgress(0.75);
        QCOMPARE(reports.TakeExportProgress().value_or(-1), 0.75);
        reports.ResetExportProgress();
        QVERIFY(!reports.TakeExportProgress());
        reports.StoreExportProgress(0.75);  // a new export reaching the same value
        QCOMPARE(reports.TakeExportProgress().value_or(-1), 0.75);
    }

    // Two writers store whole values; whatever the reader takes is one of
    // them, never a mix, and every level is one a writer stored.
    void concurrentWritersNeverTear() {
        EngineReports reports;
        constexpr int kReports = 100000;
        std::atomic<bool> done{false};
        auto writer = [&](int base) {
            for (int i = 0; i < kReports; ++i) {
                reports.StorePosition(base + i * 1e-3);
                reports.StoreLevel(base, float(i % 1000) / 1000.0f, 0.5f);
            }
        };
        std::thread a(writer, 1000);
        std::thread b(writer, 2000);
        int positions = 0;
        int levels = 0;
        int torn = 0;
        std::thread watcher([&] {
            a.join();
            b.join();
            done = true;
        });
        auto take = [&] {
            if (const std::optional<double> p = reports.TakePosition()) {
                ++positions;
                const double base = *p >= 2000 ? 2000 : 1000;
                const double steps = (*p - base) * 1e3;
                const bool whole = std::abs(steps - std::round(steps)) < 1e-3 && steps >= 0 && steps < kReports;
                torn += whole ? 0 : 1;
            }
            levels += reports.TakeLevels([&](int id, float left, float right) {
                const bool whole = (id == 1000 || id == 2000) && left >= 0.0f && left < 1.0f && right == 0.5f;
                torn += whole ? 0 : 1;
            });
        };
        while (!done.load()) {
            take();
        }
        watcher.join();
        take();  // what the writers stored last
        QCOMPARE(torn, 0);
        QVERIFY(positions > 0);
        QVERIFY(levels > 0);
        QCOMPARE(reports.DroppedLevels(), int64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestEngineReports)
#include "test_engine_reports.moc"
