// Output devices on a fake device type and on the null device: the list the
// user sees, list changes, switching devices, and the engine following a new
// device rate (another device, or the same device re-opened) with the play
// clock, the metronome and every pattern kept at their places in seconds.
// The test thread is the framework's message thread and dispatches its queue
// to receive the device manager's notifications.
#include <QtTest>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "Brindle/audio/support/FakeDeviceType.h"
#include "Brindle/audio/support/OfflineRender.h"
#include "audio/AudioApi.h"
#include "audio/AudioContext.h"
#include "audio/FileWriterNode.h"
#include "audio/NullAudioDevice.h"
#include "audio/PresetReverbNode.h"
#include "audio/reverb/HallDSP.h"
#include "audio/reverb/PlateDSP.h"
#include "audio/reverb/RoomDSP.h"
#include "support/AudioFixtures.h"
#include "support/LogCapture.h"

using vynoa::test::FakeDeviceType;
using vynoa::test::OfflineRender;

namespace {

constexpr int kBlock = 512;

// Dispatches the framework's queue until every message posted so far ran.
bool flushMessages(int timeoutMs = 30000)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([done] { done->store(true); });
    QElapsedTimer timer;
    timer.start();
    while (!done->load()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

std::vector<FakeDeviceType::Device> devicesNamed(const QStringList& names, int rate = 48000)
{
    std::vector<FakeDeviceType::Device> out;
    for (const auto& n : names) {
        out.push_back({n.toStdString(), rate});
    }
    return out;
}

QStringList toQt(const std::vector<std::string>& names)
{
    QStringList out;
    for (const auto& n : names) {
        out << QString::fromStdString(n);
    }
    return out;
}

audio::NullAudioDevice* openDevice()
{
    auto& manager = audio::AudioContext::getInstance()->getDeviceManager();
    return dynamic_cast<audio::NullAudioDevice*>(manager.getCurrentAudioDevice());
}

// First time at or after `from` and before `to` (seconds) where |x| > level;
// -1 when none. Sample i of `x` is at `start` + i / rate.
double onset(const std::vector<float>& x, double start, int rate, double from, double to, float level)
{
    const auto first = size_t(std::max(0.0, std::ceil((from - start) * rate)));
    for (size_t i = first; i < x.size(); ++i) {
        const double t = start + double(i) / rate;
        if (t >= to) {
            break;
        }
        if (std::fabs(x[i]) > level) {
            return t;
        }
    }
    return -1.0;
}

}  // namespace

class TestAudioDevices : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString clipFile_;
    FakeDeviceType* fake_ = nullptr;
    std::atomic<int> listChanges_{0};
    std::atomic<int> rateChanges_{0};
    std::atomic<int> rateInCallback_{0};

    // Engine on the fake type with `devices`, its default open.
    void startOnFake(std::vector<FakeDeviceType::Device> devices, int defaultIndex)
    {
        auto* ctx = audio::AudioContext::createInstance();
        fake_ = FakeDeviceType::install(ctx->getDeviceManager(), std::move(devices), defaultIndex);
        QVERIFY(audio::create());
        QVERIFY(audio::start());
        // The engine listed the devices of the type it started on: one
        // notification brings its count up to date with the fake list.
        fake_->announce();
        QVERIFY(flushMessages());
        listChanges_ = 0;
        rateChanges_ = 0;
    }

    // Engine on the null device at `rate`; false (test skipped) when the
    // machine has a real output device.
    bool startOnNull(int rate)
    {
        auto* ctx = audio::AudioContext::createInstance();
        auto& manager = ctx->getDeviceManager();
        if (manager.getCurrentAudioDevice() == nullptr ||
            manager.getCurrentAudioDevice()->getName() != audio::NullAudioDevice::kName) {
            return false;
        }
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        manager.setAudioDeviceSetup(setup, true);
        return audio::create() && audio::start() && flushMessages();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        vynoa::test::ToneSpec spec;  // 440 Hz, peak 0.5, 44100 Hz mono
        spec.seconds = 2.0;
        clipFile_ = tmp_.filePath("clip.wav");
        QString error;
        QVERIFY2(vynoa::test::MakeToneFile(clipFile_, spec, {}, &error), qPrintable(error));
    }

    void init()
    {
        listChanges_ = 0;
        rateChanges_ = 0;
        rateInCallback_ = 0;
        audio::setDeviceListChangedCallback([this] { ++listChanges_; });
        audio::setSampleRateChangedCallback([this] {
            ++rateChanges_;
            rateInCallback_ = audio::AudioContext::getInstance()->getSampleRate();
        });
    }

    void cleanup()
    {
        if (audio::exists()) {
            audio::cancelExport();
            audio::stop();
            audio::destroy();
        }
        audio::setDeviceListChangedCallback(nullptr);
        audio::setSampleRateChangedCallback(nullptr);
        fake_ = nullptr;
    }

    void deviceList_data()
    {
        QTest::addColumn<QStringList>("devices");  // in the type's order
        QTest::addColumn<int>("defaultIndex");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("default first, WeMeet left out")
            << QStringList{"A", "WeMeet Audio Device", "B"} << 2 << QStringList{"B", "A"};
        QTest::newRow("a WeMeet default is listed")
            << QStringList{"A", "WeMeet Audio Device"} << 1 << QStringList{"WeMeet Audio Device", "A"};
        QTest::newRow("the word is matched by case")
            << QStringList{"A", "wemeet speaker"} << 0 << QStringList{"A", "wemeet speaker"};
        QTest::newRow("no default: an empty first name")
            << QStringList{"A", "B"} << -1 << QStringList{"", "A", "B"};
        QTest::newRow("no output device") << QStringList{} << -1 << QStringList{""};
    }

    void deviceList()
    {
        QFETCH(QStringList, devices);
        QFETCH(int, defaultIndex);
        QFETCH(QStringList, listed);
        startOnFake(devicesNamed({"Speakers"}), 0);
        fake_->setDevices(devicesNamed(devices), defaultIndex);
        QCOMPARE(toQt(audio::getOutputAudioDeviceNames()), listed);
    }

    void listChanges_data()
    {
        QTest::addColumn<QStringList>("steps");  // each step: the new list, comma-separated
        QTest::addColumn<int>("fired");
        QTest::addColumn<QString>("openAfter");
        QTest::newRow("a device plugged in") << QStringList{"A,B,C"} << 1 << "A";
        QTest::newRow("plugged in, then out again") << QStringList{"A,B,C", "A,B"} << 2 << "A";
        QTest::newRow("one device swapped for another") << QStringList{"A,C"} << 0 << "A";
        QTest::newRow("a new WeMeet device") << QStringList{"A,B,WeMeet Audio"} << 0 << "A";
        QTest::newRow("the open device unplugged") << QStringList{"B"} << 1 << "B";
    }

    // DeviceListChangedCallback fires once per change of the device count.
    void listChanges()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, fired);
        QFETCH(QString, openAfter);
        startOnFake(devicesNamed({"A", "B"}), 0);
        for (const auto& step : steps) {
            fake_->setDevices(devicesNamed(step.split(',')), 0);
            fake_->announce();
            QVERIFY(flushMessages());
        }
        QCOMPARE(listChanges_.load(), fired);
        QCOMPARE(QString::fromStdString(audio::getCurrentAudioDeviceName()), openAfter);
        QCOMPARE(rateChanges_.load(), 0);
    }

    void switchDevice_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("openAfter");
        QTest::addColumn<int>("rateAfter");
        QTest::addColumn<int>("opened");  // devices the switch created
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("notLogged");
        QTest::newRow("to a device at another rate")
            << "B" << "B" << 44100 << 1
            << QStringList{"Output audio device name: B", "Reset sample rate 44100"} << QStringList{};
        QTest::newRow("to a device at the same rate")
            << "C" << "C" << 48000 << 1 << QStringList{"Output audio device name: C"}
            << QStringList{"Reset sample rate"};
        QTest::newRow("to the device already chosen")
            << "A" << "A" << 48000 << 0 << QStringList{"Output audio device name: A"}
            << QStringList{"Reset sample rate"};
        QTest::newRow("an empty name") << "" << "A" << 48000 << 0 << QStringList{}
                                       << QStringList{"Output audio device name"};
        // The framework cannot open it: the engine is left without a device.
        QTest::newRow("a device that is not there")
            << "Z" << "" << 48000 << 0 << QStringList{"Output audio device name: Z"}
            << QStringList{"Reset sample rate"};
    }

    void switchDevice()
    {
        QFETCH(QString, target);
        QFETCH(QString, openAfter);
        QFETCH(int, rateAfter);
        QFETCH(int, opened);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, notLogged);
        startOnFake({{"A", 48000}, {"B", 44100}, {"C", 48000}}, 0);
        const int createdBefore = fake_->devicesCreated();
        vynoa::test::LogCapture log;
        audio::setOutputAudioDevice(target.toStdString());
        QVERIFY(flushMessages());
        QCOMPARE(QString::fromStdString(audio::getCurrentAudioDeviceName()), openAfter);
        QCOMPARE(audio::getSampleRate(), rateAfter);
        QCOMPARE(rateChanges_.load(), rateAfter != 48000 ? 1 : 0);
        if (rateAfter != 48000) {
            QCOMPARE(rateInCallback_.load(), rateAfter);  // the engine had moved first
        }
        QCOMPARE(fake_->devicesCreated() - createdBefore, opened);
        QCOMPARE(listChanges_.load(), 0);
        for (const auto& text : logged) {
            QVERIFY2(!log.linesWith(text).isEmpty(), qPrintable(text));
        }
        for (const auto& text : notLogged) {
            QVERIFY2(log.linesWith(text).isEmpty(), qPrintable(text));
        }
    }

    void rateChangeKeepsPlaces_data()
    {
        QTest::addColumn<bool>("nullDevice");  // else a switch between fake devices
        QTest::addColumn<bool>("attached");    // the graph on the device while it re-opens
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("another device, playing") << false << true << 48000 << 44100;
        QTest::newRow("another device, engine stopped") << false << false << 44100 << 48000;
        QTest::newRow("null device re-opened, playing") << true << true << 44100 << 48000;
        QTest::newRow("null device re-opened, engine stopped") << true << false << 48000 << 44100;
    }

    // Playing at t on a device at `from`, the output moves to `to`: the clock
    // stays at t, and the next click, a clip and a pattern added while the
    // device re-opened are heard at their places in seconds. With the graph
    // attached the framework prepares the nodes before the notification;
    // with the engine stopped the notification comes first.
    void rateChangeKeepsPlaces()
    {
        QFETCH(bool, nullDevice);
        QFETCH(bool, attached);
        QFETCH(int, from);
        QFETCH(int, to);
        if (nullDevice) {
            if (!startOnNull(from)) {
                QSKIP("a real output device is in use");
            }
        } else {
            startOnFake({{"A", from}, {"B", to}}, 0);
        }
        auto* ctx = audio::AudioContext::getInstance();
        QCOMPARE(audio::getSampleRate(), from);

        // Clicks every 0.5 s; a clip heard from 2.6 s to 2.9 s.
        audio::SetSongTempos({{0.0, 120.0}});
        audio::SetSongBeats({{4, 4, 0.0}});
        audio::startMetronome();
        const int clipTrack = audio::addTrack(1);
        const int singer = audio::addTrack(0);
        const int64_t clipPattern = audio::addRawAudioPattern(clipTrack, 2.6, 4.6, 2.6, 4.6, clipFile_.toStdString());
        QVERIFY(audio::setRawAudioPatternRange(clipTrack, clipPattern, 2.6, 4.6, 2.6, 2.9, true));

        audio::seek(0.6);
        audio::startBeat();
        QTRY_VERIFY_WITH_TIMEOUT(audio::getPlayPosition() >= 0.7, 30000);
        openDevice()->setHeld(true);  // the clock stops where it is
        if (fake_ != nullptr) {
            fake_->holdNewDevices(true);
        }
        const double t = audio::getPlayPosition();
        QVERIFY(audio::isPlaying());
        if (!attached) {
            QVERIFY(audio::stop());
        }

        if (nullDevice) {
            auto& manager = ctx->getDeviceManager();
            auto setup = manager.getAudioDeviceSetup();
            setup.sampleRate = to;
            QCOMPARE(manager.setAudioDeviceSetup(setup, true), juce::String());
        } else {
            audio::setOutputAudioDevice("B");
        }
        QCOMPARE(int(ctx->getDeviceManager().getCurrentAudioDevice()->getCurrentSampleRate()), to);
        const double block = double(kBlock) / to;
        QVERIFY2(std::fabs(audio::getPlayPosition() - t) <= block,
                 qPrintable(QString("%1 after, %2 before").arg(audio::getPlayPosition()).arg(t)));
        // Added before the engine heard of the new rate.
        const int64_t late = audio::addAISingerPattern(singer, 3.1, 3.4, 3.1, 3.4);
        QVERIFY(audio::AddAISingerFragment(
                    singer, late, audio::Fragment::fromSamples(std::vector<float>(size_t(to), 0.3f), 0, 0, 0, 0, 0)) > 0);

        QVERIFY(flushMessages());
        QCOMPARE(rateChanges_.load(), 1);
        QCOMPARE(rateInCallback_.load(), to);
        QCOMPARE(audio::getSampleRate(), to);
        QCOMPARE(ctx->getWriter().inputFormat().sampleRate, to);
        QVERIFY(std::fabs(audio::getPlayPosition() - t) <= block);
        // The singer's reverb and its three engines run at the new rate.
        auto* reverb = dynamic_cast<audio::PresetReverbNode*>(ctx->getTrackNodes(singer)[1]);
        QVERIFY(reverb != nullptr);
        QCOMPARE(reverb->getSampleRate(), to);
        QCOMPARE(reverb->hallEngine().getSampleRate(), double(to));
        QCOMPARE(reverb->plateEngine().getSampleRate(), double(to));
        QCOMPARE(reverb->roomEngine().getSampleRate(), double(to));
        if (!attached) {
            QVERIFY(audio::start());  // the framework prepares the graph now: nothing moves again
            QVERIFY(std::fabs(audio::getPlayPosition() - t) <= block);
        }

        // Heard offline at the new rate from where the clock stands.
        QVERIFY(audio::stop());
        audio::startBeat();
        OfflineRender r(ctx->getGraph(), to, kBlock);
        const double start = audio::getPlayPosition();
        const auto heard = r.render(int(std::ceil((3.5 - start) * to / kBlock)));

        // The next beat clicks in the first block that starts at or after
        // it. From where the render starts: the clock may have moved on by
        // up to a block from t (on a loaded machine t can be that close
        // before a beat).
        const double beat = std::ceil(start * 2.0) / 2.0;
        const double click = onset(heard, start, to, start, beat + 0.05, 1e-3f);
        QVERIFY2(click >= beat && click <= beat + block + 2.0 / to,
                 qPrintable(QString("click at %1 for the beat at %2").arg(click).arg(beat)));
        const double clip = onset(heard, start, to, 2.55, 2.95, 0.01f);
        QVERIFY2(std::fabs(clip - 2.6) < 0.001, qPrintable(QString("clip at %1").arg(clip)));
        const auto clipFrom = size_t((2.62 - start) * to);
        const double hz = vynoa::test::EstimateFrequency(heard.data() + clipFrom, size_t(0.25 * to), to);
        QVERIFY2(std::fabs(hz - 440.0) < 3.0, qPrintable(QString("clip at %1 Hz").arg(hz)));
        const double added = onset(heard, start, to, 3.05, 3.45, 0.01f);
        // (the fragment's own edge fade delays the onset by a few samples)
        QVERIFY2(added >= 3.1 && added < 3.102, qPrintable(QString("pattern at %1").arg(added)));
        QCOMPARE(heard[size_t((3.25 - start) * to)], 0.3f);
        QCOMPARE(onset(heard, start, to, 3.4 + 2.0 / to, 3.5 - block, 1e-6f), -1.0);  // ends at 3.4
    }

    // A device that changes its rate during an export: the export renders at
    // the rate it began with; the engine follows once playback is back.
    void rateChangeWaitsForTheExport()
    {
        startOnFake({{"A", 48000}, {"B", 44100}}, 0);
        auto* ctx = audio::AudioContext::getInstance();
        audio::seek(1.0);
        QVERIFY(audio::exportAudio({audio::getMasterNodeId()}, {tmp_.filePath("long.wav").toStdString()}, 2,
                                   48000, 16, 0.0, 3000.0));
        audio::setOutputAudioDevice("B");
        QVERIFY(flushMessages());
        QCOMPARE(audio::getSampleRate(), 48000);
        QCOMPARE(ctx->getWriter().inputFormat().sampleRate, 48000);
        QCOMPARE(rateChanges_.load(), 0);
        audio::cancelExport();
        QVERIFY(!ctx->isExporting());
        QCOMPARE(audio::getSampleRate(), 44100);
        QCOMPARE(rateChanges_.load(), 1);
        QCOMPARE(audio::getPlayPosition(), 1.0);
        QVERIFY(flushMessages());
        QCOMPARE(rateChanges_.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAudioDevices)
#include "test_audio_devices.moc"
