// The track reverb node, rendered offline: presets choosing the engine and
// row at the next block, the level, the bypass, long blocks, mute, rate
// changes while blocks run, a rendering thread that never allocates, and the
// reverb of a singing track in the engine's graph.
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Brindle/audio/reverb/ReverbTestSupport.h"
#include "Brindle/audio/support/AllocationCounter.h"
#include "Brindle/audio/support/OfflineRender.h"
#include "audio/AudioApi.h"
#include "audio/AudioContext.h"
#include "audio/PresetReverbNode.h"
#include "audio/ai/Fragment.h"
#include "audio/reverb/HallDSP.h"
#include "audio/reverb/PlateDSP.h"
#include "audio/reverb/RoomDSP.h"

using audio::PresetReverbNode;
using vynoa::test::Stereo;

namespace {

// The rate most cases build their nodes with. It also serves as a length: a signal of kRate frames
// lasts one second.
constexpr int kRate = 48000;

// Runs `input` through the node in blocks of `block` frames.
Stereo render(PresetReverbNode& node, const Stereo& input, int block)
{
    // Input and output have the same length, and the last block is shortened to fit: 48000 frames
    // in blocks of 512 make 93 full blocks and one of 384. The node works in place, so each block
    // is copied in, processed and copied out before the next.
    Stereo out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (size_t offset = 0; offset < input.size(); offset += size_t(block)) {
        const int n = int(std::min(size_t(block), input.size() - offset));
        // The last argument lets the buffer keep its memory when it shrinks for the final block.
        // The old contents need not survive, as both channels are overwritten right after.
        buffer.setSize(2, n, false, false, true);
        buffer.copyFrom(0, 0, input.left.data() + offset, n);
        buffer.copyFrom(1, 0, input.right.data() + offset, n);
        node.processBlock(buffer, midi);
        std::copy_n(buffer.getReadPointer(0), n, out.left.data() + offset);
        std::copy_n(buffer.getReadPointer(1), n, out.right.data() + offset);
    }
    return out;
}

// Runs a single block of the given length. The cases use it to let a pending preset take effect,
// which happens at the start of a block and not in setPreset.
void renderSilence(PresetReverbNode& node, int frames)
{
    render(node, vynoa::test::Silence(size_t(frames)), frames);
}

// Maps a preset to its engine by pairs: 0 and 1 are the hall, 2 and 3 the plate, 4 and 5 the room.
// It says which engine is expected and does not ask the node, so it must be given a known preset.
const audio::AbstractDSP* engineOf(PresetReverbNode& node, int presetType)
{
    switch (presetType / 2) {
    case 0:
        return &node.hallEngine();
    case 1:
        return &node.plateEngine();
    default:
        return &node.roomEngine();
    }
}

// The engine's targets equal preset row `row` of its table.
bool holdsRow(const audio::PresetDSP& engine, int row)
{
    // Exact comparison is intended: the targets should be the table's own numbers, copied and not
    // computed.
    const auto& values = engine.presets()[size_t(row)].values;
    for (int i = 0; i < engine.parameterCount(); ++i) {
        if (engine.getParameterValue(i) != values[size_t(i)]) {
            return false;
        }
    }
    return true;
}

}  // namespace

class TestPresetReverbNode : public QObject {
    Q_OBJECT
private slots:
    // The ratio column is the level as a linear gain, 10^(dB / 20): -20 dB gives 0.1, -6 dB about
    // 0.501 and 6 dB about 1.995.
    void presetChoosesEngineAndRow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("db");
        QTest::addColumn<int>("engineOfType");  // the preset whose engine is current afterwards
        QTest::addColumn<float>("ratio");
        QTest::newRow("3, -18: Clear Plate") << 3 << -18.0f << 3 << 0.12589254f;
        QTest::newRow("0, -6: Large Vocal Hall") << 0 << -6.0f << 0 << 0.50118723f;
        QTest::newRow("1, 0: Small Vocal Hall") << 1 << 0.0f << 1 << 1.0f;
        QTest::newRow("2, -12: Phat Tank") << 2 << -12.0f << 2 << 0.25118864f;
        QTest::newRow("4, -20: Large Vocal Room") << 4 << -20.0f << 4 << 0.1f;
        QTest::newRow("5, 6: Medium Vocal Room") << 5 << 6.0f << 5 << 1.9952623f;
        // Unknown types keep the engine and preset of before (the room's
        // medium row, set first) and change the level only.
        QTest::newRow("7, 0: level only") << 7 << 0.0f << 5 << 1.0f;
        QTest::newRow("-1, -3: level only") << -1 << -3.0f << 5 << 0.70794576f;
    }
    void presetChoosesEngineAndRow()
    {
        QFETCH(int, type);
        QFETCH(float, db);
        QFETCH(int, engineOfType);
        QFETCH(float, ratio);
        PresetReverbNode node(kRate);
        node.setEnabled(true);
        // Starts every row from the room's second row at another level, so that a change, or for
        // unknown types the lack of one, can be seen.
        node.setPreset(5, -10.0f);
        renderSilence(node, 64);
        QCOMPARE(node.currentEngine(), engineOf(node, 5));

        node.setPreset(type, db);
        // The getter answers at once with the number as it was set, even 7 or -1, while the engine
        // in use follows at the next block.
        QCOMPARE(node.getPreset(), type);
        QCOMPARE(node.currentEngine(), engineOf(node, 5));  // not before the next block
        renderSilence(node, 64);
        QCOMPARE(node.currentEngine(), engineOf(node, engineOfType));
        const auto* engine = dynamic_cast<const audio::PresetDSP*>(node.currentEngine());
        // Within a pair the remainder picks the row: preset 3 is row 1 of the plate, preset 4 is
        // row 0 of the room.
        QVERIFY(holdsRow(*engine, engineOfType % 2));
        QVERIFY2(std::fabs(node.appliedRatio() - ratio) < 1e-6f, qPrintable(QString::number(node.appliedRatio())));
        QCOMPARE(node.getRatio(), node.appliedRatio());
    }

    // Both calls come before any block, so the second replaces the first in engine, row and level,
    // and the node has no queue of presets to work through.
    void lastOfTwoPresetsWins()
    {
        PresetReverbNode node(kRate);
        node.setEnabled(true);
        node.setPreset(2, 0.0f);
        node.setPreset(5, -6.0f);
        renderSilence(node, 64);
        QCOMPARE(node.currentEngine(), engineOf(node, 5));
        QVERIFY(holdsRow(node.roomEngine(), 1));
        QVERIFY(std::fabs(node.appliedRatio() - 0.50118723f) < 1e-6f);
        // The plate was never run: nothing of the first call reached it.
        QCOMPARE(node.plateEngine().getAppliedValue(0), -1.0f);
    }

    // A block rendered while the node is off must not use up the pending preset. It stays waiting,
    // and the first block after switching on applies both engine and level.
    void presetSetWhileOffWaitsForTheSwitch()
    {
        PresetReverbNode node(kRate);
        node.setPreset(4, -18.0f);
        renderSilence(node, 512);
        QCOMPARE(node.currentEngine(), engineOf(node, 0));  // still the hall, untouched
        QCOMPARE(node.appliedRatio(), 0.0f);
        node.setEnabled(true);
        renderSilence(node, 512);
        QCOMPARE(node.currentEngine(), engineOf(node, 4));
        QVERIFY(std::fabs(node.appliedRatio() - 0.12589254f) < 1e-6f);
    }

    void switchedOffPassesTheInputAndFreezesTheEngine_data()
    {
        QTest::addColumn<int>("block");
        QTest::newRow("512") << 512;
        QTest::newRow("8192") << 8192;
        QTest::newRow("10000") << 10000;
    }
    void switchedOffPassesTheInputAndFreezesTheEngine()
    {
        QFETCH(int, block);
        const Stereo in = vynoa::test::Noise(size_t(kRate), 0.7f, 5u);
        PresetReverbNode node(kRate);
        node.setPreset(0, 0.0f);
        node.setEnabled(true);
        const Stereo first = render(node, in, block);
        node.setEnabled(false);
        const Stereo bypassed = render(node, in, block);
        // Compares every sample for equality: a bypass that multiplied or added anything, even by
        // rounding, would fail.
        QVERIFY(bypassed.left == in.left && bypassed.right == in.right);

        // Switched on again, the engine goes on from where it stopped: as if
        // the bypassed second had never been.
        node.setEnabled(true);
        const Stereo resumed = render(node, in, block);
        // The comparison node renders the same input twice with no pause. Its second pass starts
        // with the tail of the first, which is the state the resumed node must also have kept.
        PresetReverbNode straight(kRate);
        straight.setPreset(0, 0.0f);
        straight.setEnabled(true);
        render(straight, in, block);
        const Stereo expected = render(straight, in, block);
        QVERIFY(resumed.left == expected.left && resumed.right == expected.right);
        // Guards against an empty success: if the reverb did nothing, the equalities above would
        // hold as well.
        QVERIFY(first.left != in.left);
    }

    void outputIsDryPlusScaledEngine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("block");
        for (int type = 0; type < PresetReverbNode::kPresetCount; ++type) {
            QTest::addRow("preset %d, 512", type) << type << 512;
        }
        QTest::newRow("preset 3, blocks of 8192") << 3 << 8192;
        QTest::newRow("preset 4, blocks of 9000") << 4 << 9000;
    }
    void outputIsDryPlusScaledEngine()
    {
        // The engine's own output for the same input, scaled and added to
        // the dry signal; long blocks go through the engine in chunks, which
        // the engines do not hear.
        QFETCH(int, type);
        QFETCH(int, block);
        const Stereo in = vynoa::test::Noise(size_t(kRate), 0.5f, 9u, size_t(kRate / 2));
        PresetReverbNode node(kRate);
        node.setEnabled(true);
        node.setPreset(type, -12.0f);
        const Stereo out = render(node, in, block);

        // A second node serves just as the owner of a fresh engine, which is run directly and not
        // through processBlock. The cast is needed because engineOf returns a pointer to const,
        // while loading a preset and rendering change the engine.
        PresetReverbNode reference(kRate);
        auto* engine = const_cast<audio::AbstractDSP*>(engineOf(reference, type));
        engine->loadPreset(type % 2);
        // The reference takes the whole second as one block, while the node got it in pieces. The
        // match below therefore also shows that block boundaries leave no trace.
        const Stereo wet = vynoa::test::RenderEngine(*engine, in, int(in.size()));
        // The gain for -12 dB, the level set above: 10^(-12 / 20).
        const float ratio = 0.25118864f;
        float worst = 0.0f;
        // Keeps the largest deviation over both channels, so a failure reports how far off the
        // output was and not merely that it differed.
        for (size_t i = 0; i < in.size(); ++i) {
            worst = std::max(worst, std::fabs(out.left[i] - (wet.left[i] * ratio + in.left[i])));
            worst = std::max(worst, std::fabs(out.right[i] - (wet.right[i] * ratio + in.right[i])));
        }
        QVERIFY2(worst < 1e-6f, qPrintable(QString::number(worst)));
        QVERIFY(vynoa::test::Rms(out.left, size_t(kRate * 0.6), in.size()) > 0.0);  // a tail after the input
    }

    void muteStartsFromSilence()
    {
        const Stereo in = vynoa::test::Noise(size_t(kRate), 0.5f, 11u, size_t(kRate / 4));
        PresetReverbNode node(kRate);
        node.setEnabled(true);
        node.setPreset(2, 0.0f);
        const Stereo first = render(node, in, 512);
        // Every engine, not only the current one, and its modulation too.
        node.setPreset(0, 0.0f);
        // Gives the hall something to hold before the mute. The current engine is then set back to
        // the plate, so muting has to clear the hall while it is not in use.
        render(node, in, 512);
        node.setPreset(2, 0.0f);
        node.mute();
        const Stereo again = render(node, in, 512);
        // Sample for sample the same as the first pass on a new node: a leftover tail or a
        // modulator at another phase would show here.
        QVERIFY(first.left == again.left && first.right == again.right);
        node.mute();
        const Stereo silent = render(node, vynoa::test::Silence(4096), 512);
        QCOMPARE(vynoa::test::Peak(silent.left), 0.0f);
        // Switching to the hall after the mute would bring out any tail it had kept; with silence
        // going in, its output must be exactly zero.
        node.setPreset(0, 0.0f);
        const Stereo hallSilent = render(node, vynoa::test::Silence(4096), 512);
        QCOMPARE(vynoa::test::Peak(hallSilent.left), 0.0f);
    }

    void sampleRateReachesEveryEngine()
    {
        PresetReverbNode node(kRate);
        node.setSampleRate(44100);
        QCOMPARE(node.getSampleRate(), 44100);
        QCOMPARE(node.hallEngine().getSampleRate(), 44100.0);
        QCOMPARE(node.plateEngine().getSampleRate(), 44100.0);
        QCOMPARE(node.roomEngine().getSampleRate(), 44100.0);
        node.setSampleRate(0);  // ignored
        QCOMPARE(node.getSampleRate(), 44100);
        QCOMPARE(node.roomEngine().getSampleRate(), 44100.0);
    }

    void rateChangesWhileBlocksRun()
    {
        // The device thread keeps rendering while the control side changes
        // the rate and mutes: blocks either run on settled engines or pass
        // dry, and every sample stays finite.
        PresetReverbNode node(kRate);
        node.setEnabled(true);
        node.setPreset(4, 0.0f);
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        // Set to false by the device thread and read after the join. The checks are made on the
        // main thread, with the worker merely noting what it saw.
        std::atomic<bool> clean{true};
        std::thread device([&] {
            const Stereo in = vynoa::test::Noise(512, 0.5f, 3u);
            while (!stop.load()) {
                const Stereo out = render(node, in, 512);
                if (!vynoa::test::AllNormal(out.left) || !vynoa::test::AllNormal(out.right)) {
                    clean = false;
                }
                ++blocks;
            }
        });
        QElapsedTimer timer;
        timer.start();
        // Runs until 50 blocks have been rendered, or gives up after a minute, so a stuck device
        // thread shows up as too few blocks in the check below. Cycling through the presets makes
        // the engine change along with the rate.
        for (int i = 0; blocks.load() < 50 && timer.elapsed() < 60000; ++i) {
            node.setSampleRate(i % 2 == 0 ? 44100 : 48000);
            node.mute();
            node.setPreset(i % PresetReverbNode::kPresetCount, -6.0f);
        }
        stop = true;
        // Joined before the checks, because a failed QVERIFY returns from the function and
        // destroying a thread that is still joinable ends the process.
        device.join();
        QVERIFY(blocks.load() >= 50);
        QVERIFY(clean.load());
    }

    void singingTrackReverbsInTheGraph_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("reverb on") << true;
        QTest::newRow("reverb off") << false;
    }
    void singingTrackReverbsInTheGraph()
    {
        // Half a second of a tone on a singing track: with the reverb on, the
        // mix goes on after the fragment and dies away; off, it ends with it.
        QFETCH(bool, on);
        QVERIFY(audio::create());
        // Declared right after the engine is created, so the engine is destroyed on every way out,
        // including the early return of a failed check.
        const auto destroy = qScopeGuard([] { audio::destroy(); });
        QVERIFY(audio::start());
        auto* ctx = audio::AudioContext::getInstance();
        const int rate = audio::getSampleRate();
        const int track = audio::addTrack(0);
        const int64_t pattern = audio::addAISingerPattern(track, 0.0, 4.0, 0.0, 4.0);
        const Stereo tone = vynoa::test::Sine(size_t(rate / 2), 440.0, rate, 0.5f);
        QVERIFY(audio::AddAISingerFragment(track, pattern, audio::Fragment::fromSamples(tone.left, 0, 0, 0, 0, 0)) > 0);
        audio::SetPresetReverbSwitch(track, on);
        audio::SetPresetReverb(track, 4, 0.0f);
        // The reverb is expected as the second node of a singer track. The cast gives null if
        // another kind of node stands there, which the next line turns into a failure.
        auto* node = dynamic_cast<PresetReverbNode*>(ctx->getTrackNodes(track)[1]);
        QVERIFY(node != nullptr);
        QCOMPARE(node->isEnabled(), on);
        QCOMPARE(node->getPreset(), 4);

        // The device is stopped first, so that the offline render alone drives the graph and the
        // position moves by its blocks.
        QVERIFY(audio::stop());
        std::vector<float> mix;
        {
            vynoa::test::OfflineRender r(ctx->getGraph(), rate, 512);
            audio::seek(0.0);
            audio::startBeat();
            // A whole number of blocks, rounded down: at 48000 Hz 187 blocks, or 95744 frames, a
            // little under two seconds and well past the last window measured.
            mix = r.render(int(2.0 * rate / 512));
            audio::stopBeat();
        }
        // The tone ends at 0.5 s. The windows are 0.25 to 0.5 s while it sounds, 0.55 to 0.7 s for
        // the tail, and 1.0 to 1.25 s for its decay.
        const size_t end = size_t(rate / 2);
        const double during = vynoa::test::Rms(mix, end / 2, end);
        const double soonAfter = vynoa::test::Rms(mix, end + size_t(rate / 20), end + size_t(rate / 5));
        const double later = vynoa::test::Rms(mix, end + size_t(rate / 2), end + size_t(rate * 3 / 4));
        const QString got = QString("%1 during, %2 after, %3 later").arg(during).arg(soonAfter).arg(later);
        if (on) {
            // The limits are loose on purpose: the tail must exceed a hundredth of the tone's
            // level and later fall below half of its own early level. With the reverb off, the
            // same early window must be exactly zero.
            QVERIFY2(soonAfter > 0.01 * during, qPrintable(got));
            QVERIFY2(later < 0.5 * soonAfter, qPrintable(got));
            QCOMPARE(node->currentEngine(), static_cast<const audio::AbstractDSP*>(&node->roomEngine()));
        } else {
            QVERIFY2(soonAfter == 0.0, qPrintable(got));
        }
    }

    void renderingAllocatesNothing()
    {
        PresetReverbNode node(kRate);
        node.setEnabled(true);
        // Allocated before counting begins and reused for all presets. The 10000 frames make each
        // call a long block, so the path that splits a block into chunks is covered too.
        juce::AudioBuffer<float> buffer(2, 10000);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        juce::MidiBuffer midi;
        int allocations = 0;
        for (int type = 0; type < PresetReverbNode::kPresetCount; ++type) {
            node.setPreset(type, -6.0f);  // control side: it logs
            // Counting starts after setPreset, whose logging may allocate, and covers the block
            // that takes the preset over. Loading the row and changing the engine are thus
            // included in what must not allocate.
            vynoa::test::StartCountingAllocations();
            node.processBlock(buffer, midi);
            allocations += vynoa::test::StopCountingAllocations();
        }
        QCOMPARE(allocations, 0);
    }
};

QTEST_GUILESS_MAIN(TestPresetReverbNode)
#include "test_preset_reverb_node.moc"
