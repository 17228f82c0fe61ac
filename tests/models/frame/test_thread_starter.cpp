// Thread starter: posted jobs run off the poster's thread, one at a time, in
// the order posted, whoever posts them; a post returns at once.
#include <QMutex>
#include <QSet>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "models/module/ThreadStarter.h"

using namespace vynoa;

class TestThreadStarter : public QObject {
    Q_OBJECT
private slots:
    void jobsRunInPostedOrderOffTheCaller() {
        QMutex mutex;
        QList<int> ran;
        QSet<QThread*> threads;
        for (int i = 0; i < 200; ++i) {
            ThreadStarter::Post([&, i] {
                QMutexLocker lock(&mutex);
                ran << i;
                threads << QThread::currentThread();
            });
        }
        ThreadStarter::WaitForPosted();
        QMutexLocker lock(&mutex);
        QCOMPARE(ran.size(), 200);
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(ran[i], i);
        }
        QVERIFY(!threads.contains(QThread::currentThread()));
    }

    // A job that takes its time holds back the later ones, not the poster.
    void postReturnsWhileAJobRuns() {
        auto gate = std::make_shared<QSemaphore>(0);
        std::atomic<int> step{0};
        ThreadStarter::Post([gate, &step] {
            gate->acquire();
            int expected = 0;
            step.compare_exchange_strong(expected, 1);
        });
        ThreadStarter::Post([&step] {
            int expected = 1;
            step.compare_exchange_strong(expected, 2);
        });
        QTest::qWait(50);
        QCOMPARE(step.load(), 0);
        gate->release();
        ThreadStarter::WaitForPosted();
        QCOMPARE(step.load(), 2);
    }

    // Posts from several threads at once: each poster's jobs keep their order
    // and none is lost.
    void postsFromSeveralThreads() {
        constexpr int kPosters = 4;
        constexpr int kJobs = 100;
        QMutex mutex;
        std::vector<QList<int>> ran(kPosters);
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&, p] {
                for (int i = 0; i < kJobs; ++i) {
                    ThreadStarter::Post([&, p, i] {
                        QMutexLocker lock(&mutex);
                        ran[p] << i;
                    });
                }
            });
        }
        for (std::thread& poster : posters) {
            poster.join();
        }
        ThreadStarter::WaitForPosted();
        QMutexLocker lock(&mutex);
        for (int p = 0; p < kPosters; ++p) {
            QCOMPARE(ran[p].size(), kJobs);
            for (int i = 0; i < kJobs; ++i) {
                QCOMPARE(ran[p][i], i);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestThreadStarter)
#include "test_thread_starter.moc"
