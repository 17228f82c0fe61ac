// The bridge's edits while the engine renders on a thread of its own, as the
// device does: whatever an edit replaces (a pattern list, a track's nodes, a
// clip, a graph order) is let go of by the rendering thread and freed on the
// UI thread, never on the rendering thread (AllocationCounter counts the
// frees there); the rendered sound keeps coming.
#include <QtTest>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Brindle/audio/support/AllocationCounter.h"
#include "Brindle/audio/support/OfflineRender.h"
#include "audio/AudioApi.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/works/WorkServices.h"
#include "support/AudioFixtures.h"

using namespace vynoa;
using namespace vynoa::test;

class TestPlaybackRenderThread : public QObject {
    Q_OBJECT

    PlaybackHub hub_;
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        QVERIFY(hub_.Start());
        QVERIFY(dir_.isValid());
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
    }

    void cleanupTestCase() {
        AudioBridge::GetInstance()->ReleaseAudioEngine();
        QVERIFY(hub_.Release());
    }

    void editsWhileRenderingFreeNothingThere() {
        ToneSpec spec;
        spec.seconds = 4.0;
        const QString tone = dir_.filePath(QStringLiteral("tone.wav"));
        QString error;
        QVERIFY2(MakeToneFile(tone, spec, {}, &error), qPrintable(error));

        AudioBridge* bridge = AudioBridge::GetInstance();
        auto work = MakePlaybackWork();
        auto singing = AddSingingTrack(*work);
        auto sung = AddSingPattern(*singing, 0, 1920);
        auto clips = AddClipTrack(*work);
        auto clip = AddClip(*clips, tone, 0, 3840);
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        bridge->RequestInitWorks();
        QTRY_VERIFY_WITH_TIMEOUT(clip->GetLoadState(), kPlaybackWaitMs);

        QVERIFY(audio::stop());  // from here the thread below is the device
        const auto restart = qScopeGuard([] { audio::start(); });
        OfflineRender render(audio::AudioContext::getInstance()->getGraph(), audio::getSampleRate(), 512);
        audio::seek(0.0);
        audio::startBeat();
        std::atomic<bool> running{true};
        std::atomic<int> blocks{0};
        std::atomic<float> loudest{0.0f};
        std::atomic<int> frees{-1};
        std::thread device([&] {
            StartCountingFreesHere();
            while (running.load()) {
                const juce::AudioBuffer<float>& out = render.block();
                loudest.store(std::max(loudest.load(), out.getMagnitude(0, 0, out.getNumSamples())));
                ++blocks;
            }
            frees = StopCountingFreesHere();
        });
        // Each edit is followed by a few blocks, so the rendering thread takes
        // the new state over and leaves the old one behind.
        const auto blocksGoBy = [&] {
            const int from = blocks.load();
            return QTest::qWaitFor([&] { return blocks.load() >= from + 3; }, kPlaybackWaitMs);
        };
        bool rendered = true;
        for (int i = 0; i < 20 && rendered; ++i) {
            bridge->RemovePattern(clip);
            bridge->AddPattern(clip);
            rendered = rendered && blocksGoBy();
            clip->SetRealPos(480 * (i % 3));
            clip->SetRisingFallingTone(float(i % 3));
            bridge->ModifyPattern(clip);
            sung->SetRealPos(960 * (i % 2));
            bridge->ModifyPattern(sung);
            rendered = rendered && blocksGoBy();
            bridge->RemoveTrack(singing);
            bridge->AddTrack(singing, true);
            bridge->PlayPitch(60 + i % 12, false);
            rendered = rendered && blocksGoBy();
            if (i % 5 == 4) {
                audio::seek(0.0);
            }
        }
        running = false;
        device.join();
        audio::stopBeat();
        QVERIFY(rendered);
        QCOMPARE(frees.load(), 0);
        QVERIFY2(loudest.load() > 0.1f, qPrintable(QString::number(loudest.load())));
    }
};

QTEST_GUILESS_MAIN(TestPlaybackRenderThread)
#include "test_playback_render_thread.moc"
