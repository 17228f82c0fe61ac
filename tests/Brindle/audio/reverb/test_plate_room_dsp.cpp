// The plate and room engines: presets reaching their stages, the plate's
// algorithm switch and damping, the room's bass boost and input band limit,
// and what every engine must do (lazy application, block-length
// independence, repeatable renders, bounded output, balanced preset levels,
// no allocation).
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

#include "Brindle/audio/reverb/ReverbTestSupport.h"
#include "Brindle/audio/support/AllocationCounter.h"
#include "audio/reverb/HallDSP.h"
#include "audio/reverb/PlateDSP.h"
#include "audio/reverb/RoomDSP.h"
#include "audio/reverb/stages/WhiteNoise.h"

using audio::plate::PlateDSP;
using audio::room::RoomDSP;
using vynoa::test::Stereo;

namespace {

// Runs PlateDSP and RoomDSP through one set of checks, with HallDSP as the reference for loudness
// and for muting. Shared tests take an engine kind and a preset row, build the engine with
// makeEngine() and use it through the PresetDSP interface; tests of one engine's own stages
// construct it directly. Stored parameters reach the stages on the next run, so renderOnce()
// stands between setting a value and reading a stage. Signal tests render noise or impulses, then
// compare band levels, decay times or samples, often against a second engine that differs in a
// single setting.
constexpr double kRate = 48000.0;

// Truncates to whole frames. Pass the rate when the engine does not run at 48000 Hz: half a second
// is 24000 frames by default, but 11025 at 22050 Hz.
size_t frames(double seconds, double rate = kRate)
{
    return size_t(seconds * rate);
}

// Allows 1e-6 up to an expected size of 1 and one millionth of b beyond it, so 16000 may be off by
// 0.016. The expected value belongs in b.
bool close(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

// Returns the engine behind its common base, owned by the caller. A kind other than "plate" or
// "room" gives the hall, so a misspelt kind in a table does not fail here but quietly tests the
// hall.
std::unique_ptr<audio::PresetDSP> makeEngine(const QString& kind, double rate = kRate)
{
    if (kind == "plate") {
        return std::make_unique<PlateDSP>(rate);
    }
    if (kind == "room") {
        return std::make_unique<RoomDSP>(rate);
    }
    return std::make_unique<audio::hall::HallDSP>(rate);
}

// Adds the columns as well as the rows, so a _data slot calls it once, before adding rows of its
// own with the same two columns.
void addEngineRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::newRow("Phat Tank") << "plate" << 0;
    QTest::newRow("Clear Plate") << "plate" << 1;
    QTest::newRow("Large Vocal Room") << "room" << 0;
    QTest::newRow("Medium Vocal Room") << "room" << 1;
}

// Hands stored parameters to the stages by running 16 silent frames. The output is dropped; the
// change in the engine's state is the point.
void renderOnce(audio::AbstractDSP& engine)
{
    Stereo block = vynoa::test::Silence(16);
    vynoa::test::RenderEngine(engine, block, 16);
}

// Energy of `x` above `hz` relative to its energy below 1 kHz, dB.
double highBandDb(const std::vector<float>& x, double hz)
{
    const double high = vynoa::test::Rms(vynoa::test::Band(x, kRate, hz, 0.0), 0, x.size());
    const double low = vynoa::test::Rms(vynoa::test::Band(x, kRate, 0.0, 1000.0), 0, x.size());
    return 20.0 * std::log10(high / low);
}

}  // namespace

// Each test creates its engines itself, so rows can run alone or in another order. The _data slots
// supply the rows for the tests they are named after.
class TestPlateRoomDSP : public QObject {
    Q_OBJECT
private slots:
    // The test reads the numbers by fixed position, so a new one must go at the end or the indices
    // there must move. Dry and wet are gains here, 0 and 1, not percentages.
    void platePresetsReachTheStages_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("algorithm");
        // width, pre-delay, rt60, input high-pass, input low-pass, NRev
        // damping, tank damping, tank output damping, dry, wet
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("Phat Tank") << 0 << "Phat Tank" << int(PlateDSP::kStrev)
                                   << QVector<double>{1.25, 10, 1, 50, 10000, 5050, 5050, 16000, 0, 1};
        QTest::newRow("Clear Plate") << 1 << "Clear Plate" << int(PlateDSP::kNRevB)
                                     << QVector<double>{100 / 120.0, 0, 0.6, 100, 13000, 7000, 7000, 16000, 0, 1};
    }
    void platePresetsReachTheStages()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, algorithm);
        QFETCH(QVector<double>, expected);
        PlateDSP plate(kRate);
        QCOMPARE(plate.parameterCount(), PlateDSP::kParameterCount);
        QCOMPARE(QString::fromStdString(plate.presets()[size_t(row)].name), name);
        plate.loadPreset(row);
        renderOnce(plate);
        QCOMPARE(int(plate.algorithm()), algorithm);
        // The array order must match the numbers of the algorithm enum, because the row's
        // algorithm is used as an index: nrev is 0, nrevb 1 and strev 2.
        const audio::reverb::ReverbStage* stages[] = {&plate.nrev(), &plate.nrevb(), &plate.strev()};
        QCOMPARE(&plate.active(), stages[algorithm]);
        // The common settings must reach all three stages, not just the active one, so that a
        // later algorithm switch finds its stage already set up.
        for (const auto* stage : stages) {
            QVERIFY(close(stage->getwidth(), expected[0]));
            QVERIFY(close(stage->getPreDelay(), expected[1]));
            QVERIFY(close(stage->getwetr(), 1.0) && close(stage->getdryr(), 0.0));
            QVERIFY(!stage->getMuteOnChange());
        }
        QVERIFY(close(plate.nrev().getrt60(), expected[2]));
        QVERIFY(close(plate.nrevb().getrt60(), expected[2]));
        QVERIFY(close(plate.strev().getrt60(), expected[2]));
        QVERIFY(close(plate.inputFilters().highPass(), expected[3]));
        QVERIFY(close(plate.inputFilters().lowPass(), expected[4]));
        QVERIFY(close(plate.nrev().getDampingFrequency(), expected[5]));
        QVERIFY(close(plate.nrevb().getDampingFrequency(), expected[5]));
        QVERIFY(close(plate.strev().getdamp(), expected[6]));
        QVERIFY(close(plate.strev().getoutputdamp(), expected[7]));
        QVERIFY(close(plate.dryLevel(), expected[8]));
        QVERIFY(close(plate.wetLevel(), expected[9]));
        // The tank's fixed setup.
        QVERIFY(close(plate.strev().getdccutfreq(), 6.0));
        QVERIFY(close(plate.strev().getspinlimit(), 12.0));
        QVERIFY(close(plate.strev().getspindiff(), 0.15));
    }

    // The order must match `got` in the test. It ends with send before late, the other way round
    // from the hall's table; both are 0.2 here, so a swap would go unnoticed.
    void roomPresetsReachTheStages_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        // size, er width, tail width, pre-delay, rt60, diffusion, spin,
        // spin2, wander, input low-pass, early low-pass, damping, bass
        // frequency, input high-pass, dry, early, send, late
        QTest::addColumn<QVector<double>>("expected");
        // One number drives both spins in a row: 6.9 gives a spin of 10 - 6.9 = 3.1 and a spin2 of
        // 0.5 * sqrt(100 - 47.61), about 3.62. In the medium room 7.3 gives 2.7 and about 3.42.
        QTest::newRow("Large Vocal Room")
            << 0 << "Large Vocal Room"
            << QVector<double>{2.0, 100 / 120.0, 1.0, 4, 1, 98 / 120.0, 3.1, 0.5 * std::sqrt(100 - 6.9 * 6.9), 0.16,
                               16000, 7000, 5000, 400, 101, 0, 0.1, 0.2, 0.2};
        QTest::newRow("Medium Vocal Room")
            << 1 << "Medium Vocal Room"
            << QVector<double>{1.2, 100 / 120.0, 1.0, 2, 0.6, 92 / 120.0, 2.7, 0.5 * std::sqrt(100 - 7.3 * 7.3),
                               0.16, 16000, 8000, 6000, 400, 94, 0, 0.1, 0.2, 0.2};
    }
    void roomPresetsReachTheStages()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QVector<double>, expected);
        RoomDSP room(kRate);
        QCOMPARE(room.parameterCount(), RoomDSP::kParameterCount);
        QCOMPARE(QString::fromStdString(room.presets()[size_t(row)].name), name);
        room.loadPreset(row);
        renderOnce(room);
        const auto& er = room.earlyReflections();
        const auto& tail = room.tail();
        const std::vector<double> got{er.getRSFactor(), er.getwidth(), tail.getwidth(), tail.getPreDelay(),
                                      tail.getrt60(), tail.getidiffusion1(), tail.getspin(), tail.getspin2(),
                                      tail.getwander(), room.inputFilters().lowPass(), er.getoutputlpf(),
                                      tail.getdamp(), tail.getbassfreq(), room.inputFilters().highPass(),
                                      room.dryLevel(), room.earlyLevel(), room.sendLevel(), room.lateLevel()};
        for (size_t i = 0; i < got.size(); ++i) {
            // Ten times wider than close(), which leaves room for float rounding in derived values
            // such as spin2.
            QVERIFY2(std::fabs(got[i] - expected[int(i)]) <= 1e-5 * std::max(1.0, std::fabs(expected[int(i)])),
                     qPrintable(QString("value %1: %2, expected %3").arg(i).arg(got[i]).arg(expected[int(i)])));
        }
        // Unlike the hall, the room gives both stages the same size factor. Diffusion, wander and
        // damping also feed two settings each, and these pairs have to stay equal.
        QVERIFY(close(tail.getRSFactor(), er.getRSFactor()));
        QVERIFY(close(tail.getodiffusion1(), tail.getidiffusion1()));
        QVERIFY(close(tail.getwander2(), tail.getwander()));
        QVERIFY(close(tail.getoutputdamp(), tail.getdamp()));
        QCOMPARE(tail.getbassboost(), 0.0);
        QCOMPARE(er.getPresetReflection(), 1);
        QVERIFY(!er.getMuteOnChange() && !tail.getMuteOnChange());
    }

    void firstRunAppliesEverything_data() { addEngineRows(); }
    void firstRunAppliesEverything()
    {
        QFETCH(QString, kind);
        QFETCH(int, row);
        auto engine = makeEngine(kind);
        engine->loadPreset(row);
        for (int i = 0; i < engine->parameterCount(); ++i) {
            // Loading a preset only stores it. The applied values stay at the -1 mark until the
            // engine runs, which is why a preset can be loaded before any audio flows.
            QCOMPARE(engine->getAppliedValue(i), -1.0f);
        }
        renderOnce(*engine);
        for (int i = 0; i < engine->parameterCount(); ++i) {
            QCOMPARE(engine->getAppliedValue(i), engine->presets()[size_t(row)].values[size_t(i)]);
        }
    }

    // The tank is filled with a burst, left for another algorithm and then chosen again. Nothing
    // of the burst may come back, as an old tail returning later would be heard as a ghost of
    // earlier sound.
    void plateAlgorithmSwitchMutesTheOneLeft()
    {
        PlateDSP plate(kRate);  // "Phat Tank": the tank
        const Stereo burst = vynoa::test::Noise(frames(0.5), 0.5f, 3u, frames(0.3));
        vynoa::test::RenderEngine(plate, burst, 512);
        QCOMPARE(plate.algorithm(), PlateDSP::kStrev);

        // "Clear Plate": the dense comb reverb takes over, the tank's tail is
        // gone: switching straight back to it hears nothing of the burst.
        plate.loadPreset(1);
        // This short render is what makes the switch happen. Without it, loading preset 1 and then
        // preset 0 would leave the algorithm as last applied, and the tank would never be left or
        // muted.
        renderOnce(plate);
        QCOMPARE(plate.algorithm(), PlateDSP::kNRevB);
        // The cast gives both pointers the same base type, which QCOMPARE needs; what is compared
        // is the address of the stage.
        QCOMPARE(&plate.active(), static_cast<const audio::reverb::ReverbStage*>(&plate.nrevb()));
        plate.loadPreset(0);
        const Stereo after = vynoa::test::RenderEngine(plate, vynoa::test::Silence(frames(0.1)), 512);
        // Comparing with 0 leaves QCOMPARE no tolerance, so even a tiny remainder of the tail
        // fails.
        QCOMPARE(vynoa::test::Peak(after.left), 0.0f);
        QCOMPARE(vynoa::test::Peak(after.right), 0.0f);

        // Without a switch the tail goes on.
        PlateDSP kept(kRate);
        vynoa::test::RenderEngine(kept, burst, 512);
        const Stereo tail = vynoa::test::RenderEngine(kept, vynoa::test::Silence(frames(0.1)), 512);
        QVERIFY(vynoa::test::Rms(tail.left, 0, tail.size()) > 1e-3);

        // Values other than 0, 1 and 2 are ignored.
        for (float v : {3.0f, -1.0f, 1e30f, -7.5f}) {
            plate.setParameterValue(PlateDSP::kAlgorithm, v);
            renderOnce(plate);
            QCOMPARE(plate.algorithm(), PlateDSP::kStrev);
        }
        // 0.7 becomes 0, the number of the classic comb reverb; rounding would have picked 1, the
        // dense one.
        plate.setParameterValue(PlateDSP::kAlgorithm, 0.7f);  // truncated: the classic comb reverb
        renderOnce(plate);
        QCOMPARE(plate.algorithm(), PlateDSP::kNRev);
    }

    void plateDampingLowersTheHighBand_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::newRow("classic comb reverb") << int(PlateDSP::kNRev);
        QTest::newRow("dense comb reverb") << int(PlateDSP::kNRevB);
        QTest::newRow("tank") << int(PlateDSP::kStrev);
    }
    // Renders the same burst twice, with the damping at 20000 Hz and at 3000 Hz, and compares how
    // much of the tail lies above 6 kHz relative to its lows. A drop of more than 6 dB means less
    // than half the amplitude.
    void plateDampingLowersTheHighBand()
    {
        QFETCH(int, algorithm);
        // The tail of a noise burst: the comb reverbs damp all they put
        // out, the tank what circulates in it.
        const Stereo in = vynoa::test::Noise(frames(2.0), 0.5f, 7u, frames(1.0));
        double highDb[2];
        for (int i = 0; i < 2; ++i) {
            PlateDSP plate(kRate);
            plate.setParameterValue(PlateDSP::kAlgorithm, float(algorithm));
            plate.setParameterValue(PlateDSP::kDecayTime, 2.0f);
            // Opens the input filter so that the highs get into the reverb at all. With a low
            // cutoff both renders would be dull and the effect of the damping would be masked.
            plate.setParameterValue(PlateDSP::kInputLowPass, 20000.0f);
            plate.setParameterValue(PlateDSP::kDamping, i == 0 ? 20000.0f : 3000.0f);
            const Stereo out = vynoa::test::RenderEngine(plate, in, 512);
            // Half a second of tail, starting 0.2 s after the noise stops at 1 s, so the excerpt
            // holds decaying reverb and no fresh input.
            const std::vector<float> tail(out.left.begin() + long(frames(1.2)), out.left.begin() + long(frames(1.7)));
            highDb[i] = highBandDb(tail, 6000.0);
        }
        const QString got = QString("open %1 dB, damped %2 dB").arg(highDb[0]).arg(highDb[1]);
        QVERIFY2(highDb[1] < highDb[0] - 6.0, qPrintable(got));
    }

    void roomBassBoostZeroChangesNothing_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<float>("decay");
        QTest::newRow("preset") << 20.0f << 1.0f;
        QTest::newRow("largest, long") << 40.0f << 30.0f;
        QTest::newRow("smallest, short") << 1.0f << 0.1f;
        QTest::newRow("decay 0") << 20.0f << 0.0f;
        QTest::newRow("decay below 0") << 12.0f << -2.0f;
    }
    // Two rooms differ only in the bass low-pass frequency, 100 Hz against 3000 Hz, and must give
    // identical samples.
    void roomBassBoostZeroChangesNothing()
    {
        // With no boost the bass low-pass is not heard: its frequency makes
        // no difference, whatever the size and decay (0 included).
        QFETCH(float, size);
        QFETCH(float, decay);
        const Stereo in = vynoa::test::Noise(frames(1.0), 0.5f, 13u, frames(0.5));
        Stereo outs[2];
        for (int i = 0; i < 2; ++i) {
            RoomDSP room(kRate);
            room.setParameterValue(RoomDSP::kSize, size);
            room.setParameterValue(RoomDSP::kDecayTime, decay);
            room.setParameterValue(RoomDSP::kBassBoost, 0.0f);
            room.setParameterValue(RoomDSP::kBassFrequency, i == 0 ? 100.0f : 3000.0f);
            outs[i] = vynoa::test::RenderEngine(room, in, 512);
            // The applied boost depends on the decay time, and a plain division would turn 0 / 0
            // into NaN. A NaN fails this check, and it would also make the sample comparison below
            // fail, since NaN is not equal to itself.
            QCOMPARE(room.tail().getbassboost(), 0.0);
        }
        QVERIFY(outs[0].left == outs[1].left && outs[0].right == outs[1].right);
        QVERIFY(vynoa::test::AllNormal(outs[0].left));
    }

    // The expected values fit boost / 20 * size / 10 / decay^1.5: 0.5 * 2 / 1 = 1 in the first row
    // and 1 * 1.2 / 8 = 0.15 in the second. Longer decays thus get less boost. A decay of 0 must
    // give 0 instead of dividing by it.
    void roomBassBoostFollowsSizeAndDecay_data()
    {
        QTest::addColumn<float>("boost");
        QTest::addColumn<float>("size");
        QTest::addColumn<float>("decay");
        QTest::addColumn<double>("expected");
        QTest::newRow("10, size 20, 1 s") << 10.0f << 20.0f << 1.0f << 1.0;
        QTest::newRow("20, size 12, 4 s") << 20.0f << 12.0f << 4.0f << 1.2 / 8.0;
        QTest::newRow("decay 0") << 10.0f << 20.0f << 0.0f << 0.0;
    }
    void roomBassBoostFollowsSizeAndDecay()
    {
        QFETCH(float, boost);
        QFETCH(float, size);
        QFETCH(float, decay);
        QFETCH(double, expected);
        RoomDSP room(kRate);
        room.setParameterValue(RoomDSP::kBassBoost, boost);
        room.setParameterValue(RoomDSP::kSize, size);
        room.setParameterValue(RoomDSP::kDecayTime, decay);
        renderOnce(room);
        QVERIFY2(close(room.tail().getbassboost(), expected), qPrintable(QString::number(room.tail().getbassboost())));
        // The boost lengthens the bass: compare the decay below 150 Hz with
        // and without it.
        if (expected > 0.0) {
            const Stereo impulse = vynoa::test::Impulse(frames(3.0 * decay + 1.0));
            const Stereo boosted = vynoa::test::RenderEngine(room, impulse, 512);
            // A second room at the first preset's boost, which is 0, serves as the reference. Size
            // and decay have to match the boosted room, as both change the bass decay by
            // themselves.
            RoomDSP plain(kRate);
            plain.setParameterValue(RoomDSP::kSize, size);
            plain.setParameterValue(RoomDSP::kDecayTime, decay);
            const Stereo flat = vynoa::test::RenderEngine(plain, impulse, 512);
            // The band below 150 Hz lies under the preset's bass frequency of 400 Hz, so the boost
            // acts on all of it.
            const double withBoost = vynoa::test::DecayTime(vynoa::test::Band(boosted.left, kRate, 0.0, 150.0), kRate);
            const double without = vynoa::test::DecayTime(vynoa::test::Band(flat.left, kRate, 0.0, 150.0), kRate);
            QVERIFY2(withBoost > 1.3 * without, qPrintable(QString("%1 with, %2 without").arg(withBoost).arg(without)));
        }
    }

    // A dry value of 100 is a gain of exactly 1, so the samples must come out unchanged to the
    // last bit. The preset's input filters, at 101 and 16000 Hz, would alter the noise if the dry
    // signal passed through them.
    void roomDryPathIsUnfiltered()
    {
        RoomDSP room(kRate);
        room.setParameterValue(RoomDSP::kDry, 100.0f);
        room.setParameterValue(RoomDSP::kEarly, 0.0f);
        room.setParameterValue(RoomDSP::kLate, 0.0f);
        const Stereo in = vynoa::test::Noise(frames(0.5), 0.9f, 17u);
        const Stereo out = vynoa::test::RenderEngine(room, in, 512);
        QVERIFY(out.left == in.left && out.right == in.right);
    }

    void decayFollowsThePreset_data() { addEngineRows(); }
    void decayFollowsThePreset()
    {
        QFETCH(QString, kind);
        QFETCH(int, row);
        auto engine = makeEngine(kind);
        engine->loadPreset(row);
        // The casts give both branches one type, as the two engines number their parameters in
        // separate enums.
        const int decayIndex = kind == "plate" ? int(PlateDSP::kDecayTime) : int(RoomDSP::kDecayTime);
        const double rt60 = engine->getParameterValue(decayIndex);
        const Stereo out = vynoa::test::RenderEngine(*engine, vynoa::test::Impulse(frames(3.0 * rt60 + 1.0)), 512);
        for (const auto* channel : {&out.left, &out.right}) {
            // Below the damping the presets decay as set; the damping makes
            // the highs die sooner.
            const double low = vynoa::test::DecayTime(vynoa::test::Band(*channel, kRate, 200.0, 800.0), kRate);
            const double high = vynoa::test::DecayTime(vynoa::test::Band(*channel, kRate, 8000.0, 0.0), kRate);
            const QString got = QString("low %1 high %2").arg(low).arg(high);
            QVERIFY2(std::fabs(low / rt60 - 1.0) < 0.15, qPrintable(got));
            QVERIFY2(high < low, qPrintable(got));
        }
    }

    void presetLevelsMatchTheHalls()
    {
        // Switching presets at one level keeps the reverb about as loud:
        // every preset's output lies within 4 dB of the large hall's.
        const Stereo in = vynoa::test::Noise(frames(5.0), 0.25f, 3u);
        // Builds a new engine per call, so no tail leaks from one measurement into the next. The
        // presets have a dry level of 0, so this is the loudness of the reverb alone.
        const auto level = [&](const QString& kind, int row) {
            auto engine = makeEngine(kind);
            engine->loadPreset(row);
            const Stereo out = vynoa::test::RenderEngine(*engine, in, 512);
            // Skips the first 2 s, in which the reverb builds up. At the large hall's decay of 2.4
            // s, what is still missing after 2 s is about 50 dB down.
            return 20.0 * std::log10(vynoa::test::Rms(out.left, frames(2.0), frames(5.0)));
        };
        const double hall = level("hall", 0);
        for (const QString kind : {"plate", "room"}) {
            for (int row = 0; row < 2; ++row) {
                const double db = level(kind, row) - hall;
                // 4 dB is a factor of about 1.58 in amplitude, either way.
                QVERIFY2(std::fabs(db) < 4.0, qPrintable(QString("%1 %2: %3 dB").arg(kind).arg(row).arg(db)));
            }
        }
    }

    void blockLengthDoesNotMatter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("block");
        // Kept as a plain C string because the row name is built with %s, which cannot take a
        // QString.
        for (const char* kind : {"plate", "room"}) {
            for (int block : {1, 255, 4096, 10000}) {
                QTest::addRow("%s, %d", kind, block) << QString(kind) << block;
            }
        }
    }
    void blockLengthDoesNotMatter()
    {
        QFETCH(QString, kind);
        QFETCH(int, block);
        const Stereo in = vynoa::test::Noise(frames(2.0), 0.5f, 23u, frames(1.0));
        auto whole = makeEngine(kind);
        // The whole input as a single block of 96000 frames is the reference. The cut render must
        // equal it bit for bit, so an engine may not tie smoothing or modulation to the start of a
        // block.
        const Stereo expected = vynoa::test::RenderEngine(*whole, in, int(in.size()));
        auto cut = makeEngine(kind);
        const Stereo got = vynoa::test::RenderEngine(*cut, in, block);
        QVERIFY(got.left == expected.left);
        QVERIFY(got.right == expected.right);
    }

    void muteMakesRendersRepeat_data()
    {
        addEngineRows();
        // Adds the hall to the shared rows, as muting must work the same way in all three engines.
        QTest::newRow("Large Vocal Hall") << "hall" << 0;
    }
    void muteMakesRendersRepeat()
    {
        QFETCH(QString, kind);
        QFETCH(int, row);
        const Stereo in = vynoa::test::Noise(frames(1.5), 0.5f, 47u, frames(0.5));
        auto engine = makeEngine(kind);
        engine->loadPreset(row);
        const Stereo first = vynoa::test::RenderEngine(*engine, in, 512);
        engine->mute();
        // Also changes the block length from 512 to 333, so mute() has to bring back the exact
        // starting state, whichever block boundaries came before.
        const Stereo again = vynoa::test::RenderEngine(*engine, in, 333);
        QVERIFY(first.left == again.left && first.right == again.right);
        // Muted in the middle of loud noise, an engine is silent at once:
        // its input filters forget too.
        vynoa::test::RenderEngine(*engine, vynoa::test::Noise(frames(0.2), 1.0f, 48u), 512);
        engine->mute();
        const Stereo silent = vynoa::test::RenderEngine(*engine, vynoa::test::Silence(frames(0.5)), 512);
        QCOMPARE(vynoa::test::Peak(silent.left), 0.0f);
        QCOMPARE(vynoa::test::Peak(silent.right), 0.0f);
    }

    void everySettingStaysBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("corner");
        for (const char* kind : {"plate", "room"}) {
            QTest::addRow("%s, all lowest", kind) << QString(kind) << 0;
            QTest::addRow("%s, all highest", kind) << QString(kind) << 1;
            QTest::addRow("%s, random 1", kind) << QString(kind) << 2;
            QTest::addRow("%s, random 2", kind) << QString(kind) << 3;
        }
    }
    // Full-scale noise runs for 10 s through extreme and random settings. The seed comes from the
    // corner alone, so plate and room see the same sequence of draws, and a failing row can be run
    // again with the same values.
    void everySettingStaysBounded()
    {
        QFETCH(QString, kind);
        QFETCH(int, corner);
        auto engine = makeEngine(kind);
        audio::reverb::WhiteNoise pick(uint32_t(corner) * 977u + 5u);
        for (int i = 0; i < engine->parameterCount(); ++i) {
            const auto r = engine->range(i);
            // Both ends of a range are cut: nothing goes below -10 or above the sample rate. The
            // highest corner therefore still asks for filter frequencies above half the rate,
            // which the engine has to cope with.
            const float lo = std::max(r.min, -10.0f);
            const float hi = std::min(r.max, float(kRate));  // filter frequencies: up to the rate
            const float unit = 0.5f * (pick.next() + 1.0f);
            engine->setParameterValue(i, corner == 0 ? lo : corner == 1 ? hi : lo + unit * (hi - lo));
        }
        const Stereo out = vynoa::test::RenderEngine(*engine, vynoa::test::Noise(frames(10.0), 1.0f, 41u), 2048);
        QVERIFY(vynoa::test::AllNormal(out.left) && vynoa::test::AllNormal(out.right));
        const float peak = std::max(vynoa::test::Peak(out.left), vynoa::test::Peak(out.right));
        QVERIFY2(peak < 50.0f, qPrintable(QString::number(peak)));
    }

    void longNoiseAtTheLongestDecayStaysBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("algorithm");
        QTest::newRow("plate, classic comb reverb") << "plate" << int(PlateDSP::kNRev);
        QTest::newRow("plate, dense comb reverb") << "plate" << int(PlateDSP::kNRevB);
        QTest::newRow("plate, tank") << "plate" << int(PlateDSP::kStrev);
        // The room has no algorithm; its -1 only fills the column and is not read.
        QTest::newRow("room, largest, most bass") << "room" << -1;
    }
    void longNoiseAtTheLongestDecayStaysBounded()
    {
        QFETCH(QString, kind);
        QFETCH(int, algorithm);
        auto engine = makeEngine(kind);
        if (kind == "plate") {
            engine->setParameterValue(PlateDSP::kAlgorithm, float(algorithm));
            engine->setParameterValue(PlateDSP::kDecayTime, 30.0f);
        } else {
            engine->setParameterValue(RoomDSP::kSize, 40.0f);
            engine->setParameterValue(RoomDSP::kDecayTime, 30.0f);
            engine->setParameterValue(RoomDSP::kBassBoost, 20.0f);
        }
        const Stereo out = vynoa::test::RenderEngine(*engine, vynoa::test::Noise(frames(60.0), 1.0f, 31u), 1024);
        QVERIFY(vynoa::test::AllNormal(out.left) && vynoa::test::AllNormal(out.right));
        const float peak = std::max(vynoa::test::Peak(out.left), vynoa::test::Peak(out.right));
        QVERIFY2(peak < 20.0f, qPrintable(QString::number(peak)));
        // The noise is steady, so a stable reverb holds its level from one 10 s stretch to the
        // next. A rise of 20 percent or more means that the loop gains energy, even if the peak
        // limit has not been reached yet.
        const double earlier = vynoa::test::Rms(out.left, frames(40.0), frames(50.0));
        const double last = vynoa::test::Rms(out.left, frames(50.0), frames(60.0));
        QVERIFY2(last < 1.2 * earlier, qPrintable(QString("%1 then %2").arg(earlier).arg(last)));
    }

    void changesWhileRunningKeepTails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("to");
        QTest::newRow("plate pre-delay") << "plate" << int(PlateDSP::kPreDelay) << 200.0f;
        QTest::newRow("plate decay") << "plate" << int(PlateDSP::kDecayTime) << 3.0f;
        QTest::newRow("plate damping") << "plate" << int(PlateDSP::kDamping) << 2000.0f;
        QTest::newRow("room size up") << "room" << int(RoomDSP::kSize) << 40.0f;
        QTest::newRow("room size down") << "room" << int(RoomDSP::kSize) << 5.0f;
        QTest::newRow("room pre-delay") << "room" << int(RoomDSP::kPreDelay) << 300.0f;
    }
    // Changes one setting while a tail is ringing and checks two things: the tail keeps its level
    // and it runs on without a click.
    void changesWhileRunningKeepTails()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(float, to);
        auto engine = makeEngine(kind);
        const Stereo burst = vynoa::test::Noise(frames(0.6), 0.5f, 43u, frames(0.3));
        const Stereo before = vynoa::test::RenderEngine(*engine, burst, 512);
        engine->setParameterValue(index, to);
        const Stereo after = vynoa::test::RenderEngine(*engine, vynoa::test::Silence(frames(0.1)), 512);
        const double was = vynoa::test::Rms(before.left, frames(0.55), frames(0.6));
        const double now = vynoa::test::Rms(after.left, 0, frames(0.05));
        // Both first presets decay in 1 s, so 50 ms cost about 3 dB, a factor of 0.71. A limit of
        // 0.3 accepts that and a moderate change, but not a cleared tail.
        QVERIFY2(now > 0.3 * was, qPrintable(QString("%1 after, %2 before").arg(now).arg(was)));
        // No step: the join is no rougher than the tail itself.
        std::vector<float> joined(before.left.end() - long(frames(0.05)), before.left.end());
        joined.insert(joined.end(), after.left.begin(), after.left.begin() + long(frames(0.05)));
        const float tailStep = vynoa::test::MaxStep(joined, 1, frames(0.05));
        const float joinStep = vynoa::test::MaxStep(joined, frames(0.05) - 1, joined.size());
        QVERIFY2(joinStep < 2.0f * tailStep, qPrintable(QString("%1 at the join, %2 before").arg(joinStep).arg(tailStep)));
    }

    void runningAllocatesNothing()
    {
        // Presets, the algorithm switch, sizes and pre-delays at their
        // largest, while blocks of every length run.
        PlateDSP plate(kRate);
        RoomDSP room(kRate);
        Stereo audio = vynoa::test::Noise(frames(0.5), 0.5f, 53u);
        // Both engines work in place on this one buffer, so the room processes what the plate has
        // just written.
        float* channels[2] = {audio.left.data(), audio.right.data()};
        vynoa::test::StartCountingAllocations();
        int row = 0;
        for (int block : {1, 255, 4096, 10000}) {
            plate.loadPreset(row % 2);
            // The increment belongs to the second use, so both engines load the same row. The rows
            // alternate, which moves the plate between the tank and the dense comb reverb each
            // round.
            room.loadPreset(row++ % 2);
            // Set after the preset, which would otherwise overwrite it. The pre-delays run through
            // 499, 245, 404 and 500, the room sizes through 39, 25, 24 and 30.
            plate.setParameterValue(PlateDSP::kPreDelay, 500.0f - float(block % 400));
            room.setParameterValue(RoomDSP::kSize, 40.0f - float(block % 30));
            room.setParameterValue(RoomDSP::kPreDelay, 500.0f - float(block % 400));
            plate.run(channels, channels, block);
            room.run(channels, channels, block);
            plate.mute();
            room.mute();
        }
        // Counting stops while this argument is evaluated, so what QCOMPARE allocates for itself
        // is not included.
        QCOMPARE(vynoa::test::StopCountingAllocations(), 0);
    }

    // The parameters are applied at 48000 Hz first and then left alone. A new rate must retune the
    // stages by itself, since unchanged parameters would not be handed over again.
    void sampleRateChangeRetunes()
    {
        PlateDSP plate(48000.0);
        RoomDSP room(48000.0);
        renderOnce(plate);
        renderOnce(room);
        plate.setSampleRate(22050.0);
        room.setSampleRate(22050.0);
        QCOMPARE(plate.getSampleRate(), 22050.0);
        QCOMPARE(plate.nrev().getSampleRate(), 22050.0);
        QCOMPARE(plate.strev().getSampleRate(), 22050.0);
        QCOMPARE(room.tail().getSampleRate(), 22050.0);
        QCOMPARE(room.earlyReflections().getSampleRate(), 22050.0);
        // The filters keep their settings (the input low-pass of "Phat Tank"
        // now lies just below half the rate) and the engines still run.
        QVERIFY(close(plate.inputFilters().lowPass(), 10000.0));
        // The dense comb reverb is not the active stage here, yet its damping must survive the
        // change too, so that it is right when chosen later.
        QVERIFY(close(plate.nrevb().getDampingFrequency(), 5050.0));
        const Stereo p = vynoa::test::RenderEngine(plate, vynoa::test::Impulse(frames(0.5, 22050.0)), 512);
        const Stereo r = vynoa::test::RenderEngine(room, vynoa::test::Impulse(frames(0.5, 22050.0)), 512);
        QVERIFY(vynoa::test::Peak(p.left) > 0.0f && vynoa::test::Peak(r.left) > 0.0f);
        // Half the new rate is 11025 Hz, below the room preset's input low-pass of 16000 Hz. A
        // filter tuned past that limit could blow up, and this would catch it.
        QVERIFY(vynoa::test::AllNormal(p.left) && vynoa::test::AllNormal(r.left));
    }
};

// Makes this a console test program. The generated moc code included below is needed because the
// Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestPlateRoomDSP)
#include "test_plate_room_dsp.moc"
