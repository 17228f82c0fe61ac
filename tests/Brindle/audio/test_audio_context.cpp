// The engine context behind its flat interface, on the null device: life
// cycle, thread rules, track wiring, the graph rendered offline, real-time
// pacing and destroy racing other threads.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "Brindle/audio/support/OfflineRender.h"
#include "audio/AudioApi.h"
#include "audio/AudioContext.h"
#include "audio/GainNode.h"
#include "audio/NullAudioDevice.h"
#include "audio/PanoramaNode.h"

using vynoa::test::OfflineRender;

namespace {

// The tests drive the process-wide engine through the audio:: functions, with a fresh engine made
// and started before each test and taken down after it. Tests about exact samples stop the device
// first and then pull blocks from the same graph by hand, so one thread renders it and the numbers
// repeat. The pacing test leaves the device running, and the destroy test adds worker threads.
// Steady sample values are used as input, because then every gain in the path can be read straight
// off the output.
std::vector<float> constant(size_t n, float v)
{
    return std::vector<float>(n, v);
}

}  // namespace

class TestAudioContext : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(audio::create());
        QVERIFY(audio::start());
    }
    // Runs after a failed test too. The callbacks go first, since those the tests set capture
    // locals by reference. The result of stop() is ignored because a test may have stopped the
    // engine already, and a second stop returns false.
    void cleanup()
    {
        audio::setPositionCallback(nullptr);
        audio::setLevelCallback(nullptr);
        audio::stop();
        audio::destroy();
        QVERIFY(!audio::exists());
    }

    void lifeCycle()
    {
        QVERIFY(audio::exists());
        QVERIFY(audio::getSampleRate() > 0);
        QVERIFY(!audio::getCurrentAudioDeviceName().empty());
        QVERIFY(audio::getMasterNodeId() > 0);
        // stop() reports whether it changed anything: true while running, false the second time.
        // It keeps the engine alive, so start() works again without another create().
        QVERIFY(audio::stop());
        QVERIFY(!audio::stop());
        QVERIFY(audio::start());
    }

    // The null device asked for: the device manager holds its type alone, so
    // none of the system's device types was created or scanned.
    void nullDeviceAskedForScansNoSystemDevices()
    {
        if (!audio::nullDeviceRequested()) {
            QSKIP("the null device is not asked for");
        }
        auto& manager = audio::AudioContext::getInstance()->getDeviceManager();
        const auto& types = manager.getAvailableDeviceTypes();
        QCOMPARE(types.size(), 1);
        QCOMPARE(types[0]->getTypeName(), juce::String(audio::NullAudioDevice::kName));
        QCOMPARE(audio::getCurrentAudioDeviceName(), std::string(audio::NullAudioDevice::kName));
        QCOMPARE(audio::getOutputAudioDeviceNames(), std::vector<std::string>{audio::NullAudioDevice::kName});
    }

    // Without an open output device the engine does not start, and taking
    // it down leaves nothing behind: the next one starts.
    void createFailsWithoutADevice()
    {
        audio::stop();
        audio::destroy();
        // createInstance() gives access to the device manager before create() runs, so the device
        // can be closed in between. create() then works on this same instance and fails for want
        // of a device.
        audio::AudioContext::createInstance()->getDeviceManager().closeAudioDevice();
        QVERIFY(!audio::create());
        audio::destroy();
        QVERIFY(!audio::exists());
        QVERIFY(audio::create());
        QVERIFY(audio::start());
        QVERIFY(audio::getSampleRate() > 0);
    }

    // The test thread made the engine, so it may edit tracks and read curves. Another thread gets
    // the failure values -1 and an empty curve, while the sample rate stays readable from there.
    void otherThreadsAreRefused()
    {
        const int singer = audio::addTrack(0);
        const int64_t pattern = audio::addAISingerPattern(singer, 0.0, 1.0, 0.0, 1.0);
        QCOMPARE(audio::GetVolumeCurve(singer, pattern).size(), size_t(100));
        // The starting values differ from the expected results (-1, the real rate and 0), so a
        // call that never wrote its result would fail the checks.
        int track = 0;
        int rate = 0;
        size_t curve = 1;
        std::thread other([&] {
            track = audio::addTrack(0);
            rate = audio::getSampleRate();
            curve = audio::GetVolumeCurve(singer, pattern).size();
        });
        // The checks wait for the join: it makes the plain variables readable here, and a failing
        // QCOMPARE inside the lambda would merely return from the lambda.
        other.join();
        QCOMPARE(track, -1);
        QCOMPARE(curve, size_t(0));
        QCOMPARE(rate, audio::getSampleRate());
    }

    void tracksAndMixerInputs()
    {
        auto* ctx = audio::AudioContext::getInstance();
        QCOMPARE(audio::addTrack(2), -1);
        std::vector<int> ids;
        // Five tracks of each kind fill the first sub-mixer: its ten inputs are shared by both
        // kinds.
        for (int i = 0; i < 10; ++i) {
            ids.push_back(audio::addTrack(i % 2));
        }
        QCOMPARE(ctx->subMixerCount(), size_t(1));
        ids.push_back(audio::addTrack(0));  // the eleventh opens sub-mixer 1
        QCOMPARE(ctx->subMixerCount(), size_t(2));
        QCOMPARE(int(std::set<int>(ids.begin(), ids.end()).size()), 11);

        QVERIFY(audio::removeTrack(ids[1]));
        QVERIFY(!audio::removeTrack(ids[1]));
        QVERIFY(!audio::removeTrack(audio::getMasterNodeId()));
        const int again = audio::addTrack(0);
        QVERIFY(again > ids.back());  // ids are never reused
        QCOMPARE(audio::addAISingerPattern(ids[1], 0, 1, 0, 1), int64_t(-1));
        QCOMPARE(audio::addRawAudioPattern(ids[0], 0, 1, 0, 1, "x.wav"), int64_t(-1));  // wrong kind
        audio::removeAllTracks();
        // Sub-mixers stay once opened, even when no track is left to feed them.
        QCOMPARE(ctx->subMixerCount(), size_t(2));
        QCOMPARE(audio::addAISingerPattern(ids[0], 0, 1, 0, 1), int64_t(-1));
    }

    void graphRendersTracksOffline()
    {
        auto* ctx = audio::AudioContext::getInstance();
        const int rate = audio::getSampleRate();
        const int a = audio::addTrack(0);
        const int b = audio::addTrack(0);
        const int64_t pa = audio::addAISingerPattern(a, 0.0, 2.0, 0.0, 2.0);
        const int64_t pb = audio::addAISingerPattern(b, 0.0, 2.0, 0.0, 2.0);
        QVERIFY(pa > 0 && pb > 0 && pa != pb);
        // One second of samples from the pattern's start. Playback begins at 0.5 s, so the few
        // blocks rendered below all fall inside the fragment and away from its edges.
        const int64_t fa = audio::AddAISingerFragment(
            a, pa, audio::Fragment::fromSamples(constant(size_t(rate), 0.25f), 0, 0, 0, 0, 0));
        QVERIFY(fa > 0);
        QCOMPARE(audio::AddAISingerFragment(b, pa, audio::Fragment::fromSamples(constant(10, 1), 0, 0, 0, 0, 0)),
                 int64_t(-1));  // pattern of another track
        QCOMPARE(audio::AddAISingerFragment(a, pa, nullptr), int64_t(-1));
        audio::AddAISingerFragment(
            b, pb, audio::Fragment::fromSamples(constant(size_t(rate), 0.5f), 0, 0, 0, 0, 0));
        audio::setAISingerUserVolume(a, 3.0f);  // clamped to 2
        audio::setMasterVolume(0.5f);
        audio::setTrackMute(b, true);

        // Stopped before the reports are counted: a block the device was
        // still rendering must not add its own report.
        QVERIFY(audio::stop());  // the device no longer renders the graph
        std::atomic<int> masterReports{0};
        const int master = audio::getMasterNodeId();
        // The callback gets levels for other nodes as well, so reports are filtered by the
        // master's id.
        audio::setLevelCallback([&](int id, float, float) {
            if (id == master) ++masterReports;
        });
        std::vector<double> positions;
        audio::setPositionCallback([&](double s) { positions.push_back(s); });

        OfflineRender r(ctx->getGraph(), rate, 512);
        audio::seek(0.5);
        audio::startBeat();
        QVERIFY(audio::isPlaying());
        const auto& out = r.block();
        // 0.25 x 2 (track) x 0.5 (master); the muted track adds nothing.
        QCOMPARE(out.getSample(0, 100), 0.25f);
        QCOMPARE(out.getSample(1, 300), 0.25f);
        QCOMPARE(masterReports.load(), 1);
        QCOMPARE(positions.size(), size_t(1));
        // The callback reports where the block starts, in whole samples turned back into seconds.
        // The play position read afterwards is already one block on: at 48000 Hz, 0.5 + 512 /
        // 48000 = 0.51067.
        QCOMPARE(positions[0], double(int(rate * 0.5)) / rate);
        QVERIFY(std::fabs(audio::getPlayPosition() - (0.5 + 512.0 / rate)) < 1e-6);

        audio::setTrackMute(b, false);
        // With both tracks sounding the sum would be 0.25 + 0.25 = 0.5, so reading 0.25 again
        // shows that the pattern mute works.
        audio::MuteAISingerPattern(a, pa, true);
        QCOMPARE(r.block().getSample(0, 10), 0.25f);  // only b: 0.5 x 1 x 0.5
        audio::MuteAISingerPattern(a, pa, false);
        QVERIFY(audio::RemoveAISingerFragment(a, pa, fa));
        // The pair -1, -1 reaches every track and pattern. Track b's fragment still had time to
        // run here, so the silence comes from the removal.
        audio::RemoveAllFragments(-1, -1);
        QCOMPARE(r.block().getMagnitude(0, 512), 0.0f);

        audio::stopBeat();
        QVERIFY(!audio::isPlaying());
        const double held = audio::getPlayPosition();
        r.block();
        QCOMPARE(audio::getPlayPosition(), held);
    }

    void trackControlsReachTheirNodes()
    {
        auto* ctx = audio::AudioContext::getInstance();
        const int raw = audio::addTrack(1);
        audio::setRawAudioUserVolume(raw, -1.0f);
        audio::setRawAudioPanorama(raw, 5.0f);
        audio::setAISingerPanorama(raw, -5.0f);  // wrong kind: ignored
        auto nodes = ctx->getTrackNodes(raw);
        QCOMPARE(int(nodes.size()), 2);
        auto* pan = dynamic_cast<audio::PanoramaNode*>(nodes.back());
        QVERIFY(pan != nullptr);
        // The volume of -1 was clamped to 0. Pan runs from -10 to 10 and lowers the opposite side:
        // at 5 the left gain is 1 - 5 / 10 = 0.5 and the right stays 1. Had the singer call been
        // applied, the two would be swapped.
        QCOMPARE(pan->getGain(), 0.0f);
        QCOMPARE(pan->getLeftGain(), 0.5f);
        QCOMPARE(pan->getRightGain(), 1.0f);
        audio::setTrackMute(raw, true);
        QVERIFY(pan->isMuted());
        audio::setMasterVolume(3.0f);
        QCOMPARE(dynamic_cast<audio::GainNode*>(ctx->getMasterGain())->getGain(), 2.0f);
        QVERIFY(!audio::LoadPitch({1, 2, 3}, 0));
    }

    void nullDeviceIsPacedAtRealTime()
    {
        if (audio::getCurrentAudioDeviceName() != "Null") {
            QSKIP("a real output device is in use");
        }
        // Atomic because the callback runs on the device's thread while this one sleeps.
        std::atomic<double> last{-1.0};
        std::atomic<int> calls{0};
        audio::setPositionCallback([&](double s) {
            last = s;
            ++calls;
        });
        audio::seek(0.0);
        const auto began = std::chrono::steady_clock::now();
        audio::startBeat();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        // The real elapsed time is measured, as a sleep may overrun. A device rendering as fast as
        // it could would put the clock far ahead of it.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        audio::stopBeat();
        QVERIFY(calls.load() > 10);
        QVERIFY2(std::fabs(last.load() - elapsed) < 0.15,
                 qPrintable(QString("%1 vs %2").arg(last.load()).arg(elapsed)));
    }

    void destroyWhileOtherThreadsCallIn()
    {
        const int track = audio::addTrack(0);
        const int64_t pattern = audio::addAISingerPattern(track, 0.0, 1.0, 0.0, 1.0);
        std::atomic<bool> go{true};
        std::atomic<int64_t> added{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w) {
            // Unlike track edits, adding and removing fragments is accepted from other threads, so
            // these calls really enter the engine.
            workers.emplace_back([&] {
                while (go.load()) {
                    auto f = audio::Fragment::fromSamples(constant(64, 0.1f), 0, 0, 0, 0, 0);
                    const int64_t id = audio::AddAISingerFragment(track, pattern, f);
                    if (id > 0) {
                        ++added;
                        audio::RemoveAISingerFragment(track, pattern, id);
                    }
                    audio::getSampleRate();
                    audio::getMasterNodeId();
                }
            });
        }
        // Fifty successful adds prove that the workers are busy inside the engine before it is
        // destroyed.
        while (added.load() < 50) {
            std::this_thread::yield();
        }
        audio::stop();
        audio::destroy();
        // The workers keep calling until the go flag drops, so these checks run with calls still
        // arriving. Without an engine each call returns its failure value: 0, -1 or false.
        QVERIFY(audio::released.load());
        QCOMPARE(audio::getSampleRate(), 0);
        QCOMPARE(audio::getMasterNodeId(), 0);
        QCOMPARE(audio::AddAISingerFragment(track, pattern, nullptr), int64_t(-1));
        QVERIFY(!audio::RemoveAISingerFragment(track, pattern, 1));
        audio::RemoveAllFragments(-1, -1);
        QVERIFY(!audio::exists());
        QCOMPARE(audio::addTrack(0), -1);  // no lazy creation
        QVERIFY(!audio::exists());
        go = false;
        // Joined before the next create(), or the workers would carry their old ids into the new
        // engine.
        for (auto& t : workers) {
            t.join();
        }
        // A new engine clears the flag and works again.
        QVERIFY(audio::create());
        QVERIFY(audio::start());
        QVERIFY(!audio::released.load());
        QVERIFY(audio::getSampleRate() > 0);
    }
};

// No Qt application object is made: nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestAudioContext)
#include "test_audio_context.moc"
