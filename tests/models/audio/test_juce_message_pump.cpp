// The audio framework's queued messages run under Qt's event loop, on the UI
// thread, and the engine's device callbacks reach Qt code from it.
#include <QtTest>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <juce_events/juce_events.h>

#include <atomic>

#include "audio/AudioApi.h"
#include "models/audio/JuceMessagePump.h"

namespace {

// AsyncUpdater posts a message rather than calling back at once, so handleAsyncUpdate() runs only
// when something dispatches that message. The handler quits the application, which lets exec()
// return as soon as the update has arrived.
class Updater : public juce::AsyncUpdater {
public:
    void handleAsyncUpdate() override
    {
        ++runs;
        onUiThread = QThread::currentThread() == qApp->thread();
        QApplication::quit();
    }
    int runs = 0;
    bool onUiThread = false;
};

class Ticker : public juce::Timer {
public:
    void timerCallback() override
    {
        // The timer is stopped before quitting, so no further tick can raise the count while the
        // loop winds down and the test can ask for exactly 3.
        if (++ticks == 3) {
            stopTimer();
            QApplication::quit();
        }
    }
    int ticks = 0;
};

}  // namespace

class TestJuceMessagePump : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        vynoa::JuceMessagePump::GetInstance()->Start(5);
        QVERIFY(vynoa::JuceMessagePump::GetInstance()->IsRunning());
    }

    void asyncUpdateRunsUnderExec()
    {
        Updater updater;
        updater.triggerAsyncUpdate();
        QTimer::singleShot(3000, qApp, &QApplication::quit);  // guard
        QElapsedTimer clock;
        clock.start();
        QApplication::exec();
        QCOMPARE(updater.runs, 1);
        QVERIFY(updater.onUiThread);
        // The guard timer also ends exec(), so the time tells a delivered update apart from a loop
        // that merely ran out.
        QVERIFY(clock.elapsed() < 3000);
    }

    void timersTick()
    {
        Ticker ticker;
        ticker.startTimer(10);
        QTimer::singleShot(3000, qApp, &QApplication::quit);
        QApplication::exec();
        QCOMPARE(ticker.ticks, 3);
    }

    void engineRunsNextToQt()
    {
        QVERIFY(audio::create());
        QVERIFY(audio::start());
        std::atomic<int> positions{0};
        audio::setPositionCallback([&](double) { ++positions; });
        audio::startBeat();
        QTimer::singleShot(300, qApp, &QApplication::quit);
        QApplication::exec();
        audio::stopBeat();
        // The callback holds a reference to the local counter, so it is taken away before that
        // counter goes out of scope.
        audio::setPositionCallback(nullptr);
        QVERIFY(positions.load() > 0);
        QVERIFY(audio::stop());
        audio::destroy();
        // Nothing may be left queued once the engine is destroyed.
        QCOMPARE(vynoa::JuceMessagePump::GetInstance()->DispatchPending(), 0);
    }
};

QTEST_MAIN(TestJuceMessagePump)
#include "test_juce_message_pump.moc"
