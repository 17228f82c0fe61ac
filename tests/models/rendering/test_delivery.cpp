// Cache reads, deliveries, statistics, shutdown and release: what reaches the
// work, the reply cache and the (recording) audio engine.
#include <QTest>
#include <QThread>

#include <cmath>

#include "RenderingTestFixture.h"
#include "audio/ai/Fragment.h"
#include "fastspeech_singing.pb.h"
#include "models/rendering/plugins/wr_cached_plugin.h"
#include "models/rendering/plugins/wr_delivery_task_plugin.h"
#include "models/rendering/plugins/wr_release_plugin.h"
#include "models/rendering/plugins/wr_shutdown_plugin.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"
#include "util/PitchUtil.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

// Pushes rendering replies through the plugins and checks where they end up. Replies are either
// put in the reply cache and read back through WRCachedPlugin, or placed on a fragment and handed
// to WRDeliveryTaskPlugin. Results are then read from the work's parameters, the fragment's done
// flags, the cache size and the engine calls recorded by the fixture's standins. Tests that need
// plugins build their own RenderingFixture, so a refusing engine or a filled cache does not carry
// over. Deliver depends on prior setup: the fragment must be in its pattern group and in the
// running set.
void CacheReplies(ReplyCache& cache, const FragmentFeature& fragment) {
    const quint64 id = fragment.GetScoreHash();
    cache.Put(ReplyCache::Key(id, ReplyCache::kBaseReply), MakeBaseReply(fragment));
    cache.Put(ReplyCache::Key(id, ReplyCache::kAdditionReply), MakeAdditionReply(fragment));
    cache.Put(ReplyCache::Key(id, ReplyCache::kWaveReply), MakeWaveReply(fragment));
}

// Pattern ticks inside the second note of the pattern's first phrase.
constexpr int kTickInFirstPhrase = 720;

// Truncates toward zero where rounding could land one sample higher: 1.005 s is 44320.5 samples
// and gives 44320. The fragment positions are compared exactly, so the conversion here has to
// agree with the delivery's to the sample.
int32_t Samples(double seconds) {
    return static_cast<int32_t>(std::trunc(44100.0 * seconds));
}

}  // namespace

// Qt Test runs the private slots as test functions, in declaration order. A slot ending in _data
// fills a table first, and the slot of the same name then runs once per row, with a new fixture
// each time.
class TestDelivery : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test function; if the check fails here, none
    // of the test functions run.
    void initTestCase() { QVERIFY(PrepareRenderingTests()); }

    // Everything cached: the fragment is filled, its parameters land in the
    // work and its wave in the engine, at its pattern's engine ids.
    void cachedRepliesAreDelivered() {
        RenderingFixture fx;
        const FragmentList fragments = fx.Split(fx.Pattern(0));
        const FragmentPtr fragment = fragments[0];
        CacheReplies(fx.state.reply_cache, *fragment);
        fx.work->ResetParams();  // as a pass does first: sizes the result lines
        int error = 0;
        // The id passed in must be the score hash, because CacheReplies built its keys from it.
        // GetHash() is a different value, used in this class as the key of the running sets.
        fx.Plugin<WRCachedPlugin>().ReadCacheToFragment(fx.state.reply_cache, fragment, fragment->GetScoreHash(),
                                                        error, fx.work.get());
        QCOMPARE(error, 0);
        QVERIFY(HasAllReplies(*fragment));
        QVERIFY(fragment->IsBaseDone() && fragment->IsAdditionDone() && fragment->IsWaveDone());
        // The audio id is -1 until the engine accepts a wave, as refusedWaves checks; 1 is the
        // engine's answer to the first fragment added in a new fixture.
        QCOMPARE(fragment->GetAudioId(), qint64(1));
        const auto added = fx.standins.Added();
        QCOMPARE(added.size(), 1);
        const PatternID key = fx.Pattern(0)->GetPatternId();
        QCOMPARE(added[0].track_id, key.audio_track_id);
        QCOMPARE(added[0].pattern, key.audio_pattern_id);
        QVERIFY(added[0].fragment->sampleCount > 0);
        QCOMPARE(added[0].fragment->start, Samples(fragment->GetStartTime()));
        // The work holds pitch on the scale HzToMidi returns, not in Hz; on the standard MIDI
        // scale 220 Hz is 57. The cast to float gives both sides of the comparison the same type.
        QCOMPARE(fx.work->GetParameterValue(key, kCurvePitch, kTickInFirstPhrase),
                 float(HzToMidi(220.0f)));
        QCOMPARE(fx.work->GetParameterValue(key, kCurvePower, kTickInFirstPhrase), 0.5f);

        // A second read finds everything delivered: nothing goes to the engine again.
        fx.Plugin<WRCachedPlugin>().ReadCacheToFragment(fx.state.reply_cache, fragment, fragment->GetScoreHash(),
                                                        error, fx.work.get());
        QCOMPARE(fx.standins.Added().size(), 1);
    }

    // Replies the fragment already held but never delivered are delivered
    // without anything in the cache; a miss leaves the slots empty.
    void heldRepliesAreDeliveredAndMissesStayEmpty() {
        RenderingFixture fx;
        const FragmentList fragments = fx.Split(fx.Pattern(0));
        // Only the first fragment gets replies and the cache stays empty, so whatever is delivered
        // below comes from the fragment itself, and the second fragment has nowhere to get a reply
        // from.
        FillReplies(*fragments[0]);
        int error = 0;
        auto& cached = fx.Plugin<WRCachedPlugin>();
        cached.ReadCacheToFragment(fx.state.reply_cache, fragments[0], fragments[0]->GetScoreHash(), error,
                                   fx.work.get());
        cached.ReadCacheToFragment(fx.state.reply_cache, fragments[1], fragments[1]->GetScoreHash(), error,
                                   fx.work.get());
        // Both reads share this variable, so the check also shows that a cache miss is not
        // reported as an error.
        QCOMPARE(error, 0);
        QVERIFY(fragments[0]->IsWaveDone());
        QVERIFY(!fragments[1]->base_reply_ && !fragments[1]->addition_reply_ && !fragments[1]->wave_reply_);
        QVERIFY(!fragments[1]->IsBaseDone());
        QCOMPARE(fx.standins.Added().size(), 1);
    }

    // Phone times a fragment cannot hold (the reply is untrusted) are not
    // written: the notes from there on keep their consonant lengths.
    void impossiblePhoneTimesAreDropped_data() {
        QTest::addColumn<double>("at");
        QTest::newRow("not a number") << double(std::nan(""));
        // Still finite as a float, whose limit is about 3.4e38, so this row needs a range check; a
        // test for NaN and infinity alone would let it through.
        QTest::newRow("huge") << 1e30;
        QTest::newRow("infinite") << double(INFINITY);
        // Finite and small enough to convert to an integer, so only its position before the
        // fragment rules it out.
        QTest::newRow("far before") << -50.0;
    }
    void impossiblePhoneTimesAreDropped() {
        QFETCH(double, at);
        RenderingFixture fx;
        fx.work->ResetParams();
        const auto pattern = fx.Pattern(0);
        const FragmentPtr fragment = fx.Split(pattern).first();
        FillReplies(*fragment);
        // The first sung syllable's consonant (phone 1: after the leading silence).
        fragment->base_reply_->mutable_predictedphones(1)->set_starttimeinsec(static_cast<float>(at));
        int error = 0;
        fx.Plugin<WRCachedPlugin>().ReadCacheToFragment(fx.state.reply_cache, fragment, fragment->GetScoreHash(),
                                                        error, fx.work.get());
        QCOMPARE(error, 0);
        const PatternID key = pattern->GetPatternId();
        // The changed phone belongs to the first sung syllable, so every note of the pattern lies
        // at or after it and each one must still read 0.
        for (const auto& note : pattern->GetNotes()) {
            QCOMPARE(fx.work->GetConsonantLen(key.pattern_ptr_id, note), 0);
        }
        // A bad phone time costs only the consonant lengths: the pitch curve from the same reply
        // is still written.
        QCOMPARE(fx.work->GetParameterValue(key, kCurvePitch, kTickInFirstPhrase), float(HzToMidi(220.0f)));
    }

    // The engine refuses: error 11, the wave stays undelivered and the audio
    // id unchanged. A wave with no audio in it never reaches the engine: it
    // is dropped (no error), so the fragment is requested again.
    void refusedWaves_data() {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QByteArray>("wave");
        QTest::addColumn<int>("engine_calls");
        // The wave column is not used in this row, since the test replaces the wave only when the
        // engine accepts. The call count is 1 because the recording engine lists refused fragments
        // too.
        QTest::newRow("engine refuses") << true << QByteArray() << 1;
        QTest::newRow("undecodable bytes") << false << QByteArray("RIFF not really a wave") << 0;
        QTest::newRow("empty bytes") << false << QByteArray("") << 0;
    }
    void refusedWaves() {
        QFETCH(bool, refuse);
        QFETCH(QByteArray, wave);
        QFETCH(int, engine_calls);
        RenderingFixture fx;
        const FragmentPtr fragment = fx.Split(fx.Pattern(0)).first();
        FillReplies(*fragment);
        // With a refusing engine the usable wave from FillReplies stays in place, so the error can
        // only come from the engine and not from decoding.
        if (!refuse) {
            fragment->wave_reply_ = MakeWaveReply(wave);
        }
        fx.standins.SetRefuseFragments(refuse);
        int error = 0;
        fx.Plugin<WRCachedPlugin>().ReadCacheToFragment(fx.state.reply_cache, fragment, fragment->GetScoreHash(),
                                                        error, fx.work.get());
        QCOMPARE(error, refuse ? WRDeliveryTaskPlugin::kEngineRefusedError : 0);
        // A refused wave stays on the fragment, while one without audio is removed. The empty slot
        // is what makes HasAllReplies false in the two rows where the engine accepts.
        QCOMPARE(fragment->wave_reply_ != nullptr, refuse);
        QVERIFY(!HasAllReplies(*fragment) || refuse);
        QVERIFY(!fragment->IsWaveDone());
        QCOMPARE(fragment->GetAudioId(), qint64(-1));
        QVERIFY(fragment->IsBaseDone());  // the parameters were delivered before
        QCOMPARE(fx.standins.Added().size(), engine_calls);
    }

    // The fade windows end at the predicted start of phone 4 (head) and of
    // phone count - 4 (tail), at most 0.05 s after their start; a window the
    // reply has no phone for, or an absent window, stays as the split set it.
    void fadeWindows_data() {
        QTest::addColumn<QList<float>>("phones");
        QTest::addColumn<QList<double>>("windows");  // s1, e1, s2, e2 (seconds after the start)
        QTest::addColumn<QList<double>>("expected");
        const QList<float> five{0.0f, 0.01f, 0.02f, 0.03f, 0.04f};
        // Phone 4 starts at 0.04 s, so the head window ends there and not at 0.05. The tail uses
        // phone 5 - 4 = 1, at 0.01 s. The expected values go through float as the reply's times
        // do: 1 s plus 0.04f truncates to sample 45863, while an exact 1.04 s would be 45864.
        QTest::newRow("five phones") << five << QList<double>{0.0, 0.05, 0.005, 0.05}
                                     << QList<double>{0.0, double(0.04f), 0.005, double(0.01f)};
        QTest::newRow("no windows") << five << QList<double>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0};
        // With three phones there is no phone 4, and the tail index would be 3 - 4 = -1, so both
        // windows must come out exactly as they went in.
        QTest::newRow("three phones") << QList<float>{0.0f, 0.01f, 0.02f} << QList<double>{0.0, 0.05, 0.005, 0.05}
                                      << QList<double>{0.0, 0.05, 0.005, 0.05};
        // Phone 4 at 1.0 s and phone 1 at 0.3 s both lie past the limit, so each end is its own
        // window start plus kMaxFade: 0.05 and 0.15 s.
        QTest::newRow("capped") << QList<float>{0.0f, 0.3f, 0.6f, 0.9f, 1.0f} << QList<double>{0.0, 0.05, 0.1, 0.15}
                                << QList<double>{0.0, FragmentFeature::kMaxFade, 0.1, 0.1 + FragmentFeature::kMaxFade};
    }
    void fadeWindows() {
        QFETCH(QList<float>, phones);
        QFETCH(QList<double>, windows);
        QFETCH(QList<double>, expected);
        RenderingFixture fx;
        FragmentFeature fragment;
        const double start = 1.0;
        // The two pauses bound the audio. Their second arguments, 200 and 400, correspond to 1.0 s
        // and 2.0 s, which is where the start value above and the one second of samples checked at
        // the end come from.
        fragment.syllables = {SyllableFeature::CreatePause(3, 200), SyllableFeature::CreatePause(3, 400)};
        fragment.pattern_id_ = PatternID(1, 2, 3, 4);
        FillReplies(fragment);
        // FillReplies has already added phones of its own. Without clearing them, the row's phones
        // would be appended after them, and both phone 4 and the phone count would be wrong.
        fragment.base_reply_->clear_predictedphones();
        for (const float at : phones) {
            auto* phone = fragment.base_reply_->add_predictedphones();
            phone->set_phonename("3");
            phone->set_starttimeinsec(at);
        }
        // Windows as the split stores them: absolute seconds, 0 for none.
        auto absolute = [&](double offset, bool none) { return none ? 0.0 : start + offset; };
        // The whole list is compared because a single 0.0 is a valid offset: the head window of
        // the other rows starts there. Only four zeros together mean no windows, and these must
        // stay 0 instead of becoming 1.0 s.
        const bool none = windows == QList<double>{0, 0, 0, 0};
        fragment.fade_start1 = absolute(windows[0], none);
        fragment.fade_end1 = absolute(windows[1], none);
        fragment.fade_start2 = absolute(windows[2], none);
        fragment.fade_end2 = absolute(windows[3], none);

        int error = 0;
        // Calls the wave step directly. This fragment is in no pattern group or running set, so
        // Deliver would treat it as stale and send nothing.
        fx.Plugin<WRDeliveryTaskPlugin>().DeliverWave(fragment, error);
        QCOMPARE(error, 0);
        const auto added = fx.standins.Added();
        QCOMPARE(added.size(), 1);
        const audio::Fragment& audio = *added[0].fragment;
        QCOMPARE(audio.start, Samples(start));
        QCOMPARE(audio.fadeInStart, Samples(absolute(expected[0], none)));
        QCOMPARE(audio.fadeInEnd, Samples(absolute(expected[1], none)));
        QCOMPARE(audio.fadeOutStart, Samples(absolute(expected[2], none)));
        QCOMPARE(audio.fadeOutEnd, Samples(absolute(expected[3], none)));
        // The audio ends where the trailing silence starts.
        QVERIFY(std::abs(audio.sampleCount - Samples(1.0)) <= 1);
    }

    // A task's fragment that is no longer current, or no longer running,
    // delivers nothing.
    void staleFragmentsDeliverNothing_data() {
        QTest::addColumn<int>("case_");
        QTest::newRow("pattern gone") << 0;
        QTest::newRow("engine pattern re-created") << 1;
        QTest::newRow("replaced by the merge") << 2;
        QTest::newRow("interrupted") << 3;
    }
    void staleFragmentsDeliverNothing() {
        QFETCH(int, case_);
        RenderingFixture fx;
        const FragmentList fragments = fx.Split(fx.Pattern(0));
        const FragmentPtr fragment = fragments[0];
        FillReplies(*fragment);
        PatternID key = fx.Pattern(0)->GetPatternId();
        RunningSet& running = fx.state.running_sets[kSingingTask];
        running.insert(fragment->GetHash(), fragment);
        // Only the local copy of the key changes. The group is then stored under another engine
        // pattern id than the one the fragment still carries.
        if (case_ == 1) {
            key.audio_pattern_id += 7;
        }
        // Case 0 leaves the groups empty. Case 2 stores the right key, but with a list that holds
        // only the second fragment, so finding the pattern is not enough: the fragment itself must
        // still be in it.
        if (case_ != 0) {
            fx.state.pattern_groups.insert(key, case_ == 2 ? FragmentList{fragments[1]} : fragments);
        }
        // The group is intact in this case; the missing entry in the running set is the only sign
        // that the task was interrupted.
        if (case_ == 3) {
            running.clear();
        }
        int error = 0;
        fx.Plugin<WRDeliveryTaskPlugin>().Deliver(kSingingTask, fx.state.pattern_groups, running,
                                                  fx.state.reply_cache, fragment, error);
        // A stale fragment is an ordinary outcome, so no error is set. It must still leave the
        // running set, or the set would keep an entry for a task that has already ended.
        QCOMPARE(error, 0);
        QVERIFY(running.isEmpty());
        QCOMPARE(fx.state.reply_cache.Size(), 0);
        QVERIFY(fx.standins.Added().isEmpty());
        QVERIFY(!fragment->IsBaseDone() && !fragment->IsWaveDone());
        QCOMPARE(fx.work->GetParameterCount(fx.Pattern(0)->GetPatternId(), kCurvePitch), 0);
    }

    // A parameter task stores two cache entries and leaves the engine alone;
    // a singing task stores three and adds the wave once, however often its
    // fragment is delivered.
    void deliveriesByTaskType() {
        RenderingFixture fx;
        const FragmentList fragments = fx.Split(fx.Pattern(0));
        // Deliver checks the fragment against this group, so without the insert both task types
        // would be treated as stale and nothing would be stored.
        fx.state.pattern_groups.insert(fx.Pattern(0)->GetPatternId(), fragments);
        auto& delivery = fx.Plugin<WRDeliveryTaskPlugin>();
        for (const auto& fragment : fragments) {
            FillReplies(*fragment);
        }
        int error = 0;
        RunningSet& parameters = fx.state.running_sets[kParameterTask];
        parameters.insert(fragments[0]->GetHash(), fragments[0]);
        delivery.Deliver(kParameterTask, fx.state.pattern_groups, parameters, fx.state.reply_cache, fragments[0],
                         error);
        QVERIFY(parameters.isEmpty());
        QCOMPARE(fx.state.reply_cache.Size(), 2);
        // The fragment does hold a wave reply, since FillReplies ran on it. It is the task type
        // that keeps the wave from being marked, cached or sent.
        QVERIFY(fragments[0]->IsBaseDone() && fragments[0]->IsAdditionDone() && !fragments[0]->IsWaveDone());
        QVERIFY(fx.standins.Added().isEmpty());

        RunningSet& singing = fx.state.running_sets[kSingingTask];
        for (int round = 0; round < 2; ++round) {
            // Deliver takes the fragment out of the running set, so each round has to insert it
            // again. Otherwise the second round would be dropped as interrupted and would not show
            // that the done flag prevents a second add.
            singing.insert(fragments[1]->GetHash(), fragments[1]);
            delivery.Deliver(kSingingTask, fx.state.pattern_groups, singing, fx.state.reply_cache, fragments[1],
                             error);
        }
        QCOMPARE(error, 0);
        // Two entries from the parameter task plus three from the singing task. The second round
        // writes to the same keys, so it adds none.
        QCOMPARE(fx.state.reply_cache.Size(), 5);
        QVERIFY(fragments[1]->IsWaveDone());
        QCOMPARE(fx.standins.Added().size(), 1);
        QCOMPARE(fragments[1]->GetAudioId(), fx.standins.Added()[0].answer);
    }

    // A wave the engine refuses: code 11, the parameters are delivered and
    // cached, the wave is neither marked nor cached.
    void refusedWaveIsNotCached() {
        RenderingFixture fx;
        const FragmentList fragments = fx.Split(fx.Pattern(0));
        fx.state.pattern_groups.insert(fx.Pattern(0)->GetPatternId(), fragments);
        FillReplies(*fragments[0]);
        fx.standins.SetRefuseFragments(true);
        RunningSet& singing = fx.state.running_sets[kSingingTask];
        singing.insert(fragments[0]->GetHash(), fragments[0]);
        int error = 0;
        fx.Plugin<WRDeliveryTaskPlugin>().Deliver(kSingingTask, fx.state.pattern_groups, singing,
                                                  fx.state.reply_cache, fragments[0], error);
        QCOMPARE(error, WRDeliveryTaskPlugin::kEngineRefusedError);
        QVERIFY(!fragments[0]->IsWaveDone());
        // The two entries are the base and addition replies. Leaving the wave out means a later
        // cache read cannot find it under this score hash.
        QCOMPARE(fx.state.reply_cache.Size(), 2);
        QVERIFY(!FindCachedWave(fx.state.reply_cache, fragments[0]->GetScoreHash()));
    }

    void statisticsReportTimedRuns() {
        RenderingFixture fx({2, 1, 1, 2});
        // Both singers get the same display name, so the event has to show it once and not as a
        // joined pair.
        fx.standins.SetSingerName(QStringLiteral("singer0"), QStringLiteral("晴"));
        fx.standins.SetSingerName(QStringLiteral("singer1"), QStringLiteral("晴"));
        auto& statistics = fx.Plugin<WRStatisticsPlugin>();
        // Start has not been called, so there is no time to report and no event may be sent.
        statistics.Report(false, QStringLiteral("nothing timed"));
        QVERIFY(fx.standins.FinishEvents().isEmpty());

        statistics.Start();
        // Gives the run a measurable length. If the second Start below restarted the clock, the
        // reported time would fall under the 0.02 s checked later.
        QThread::msleep(20);
        statistics.Start();  // keeps the first start
        statistics.Report(true, QString());
        QVERIFY(!statistics.IsTiming());
        const auto events = fx.standins.FinishEvents();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].value(QStringLiteral("is_successful")).toBool(), true);
        QCOMPARE(events[0].value(QStringLiteral("which_failed_reason")).toString(), QString());
        QCOMPARE(events[0].value(QStringLiteral("which_font")).toString(), QStringLiteral("晴"));
        // The key ends in a space and map lookups are exact; without the space, value() would
        // return an invalid variant that converts to 0.
        QVERIFY(events[0].value(QStringLiteral("how_long_rendering ")).toDouble() >= 0.02);
        QCOMPARE(statistics.AccumulatedMilliseconds(), qint64(0));

        statistics.Report(true, QString());  // nothing accumulated since
        QCOMPARE(fx.standins.FinishEvents().size(), 1);
    }

    void finishEventExtras() {
        // Builds the event fields without a fixture. 1234 ms becomes the text 1.23, in seconds
        // with two decimals, and the names b, a, b are sorted, stripped of duplicates and joined
        // as a-b.
        const QVariantMap extras = WRStatisticsPlugin::FinishEventExtras(
            false, QStringLiteral("工程被关闭"), {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}, 1234);
        QCOMPARE(extras.value(QStringLiteral("how_long_rendering ")).toString(), QStringLiteral("1.23"));
        QCOMPARE(extras.value(QStringLiteral("which_font")).toString(), QStringLiteral("a-b"));
        QCOMPARE(extras.value(QStringLiteral("which_failed_reason")).toString(), QStringLiteral("工程被关闭"));
        QCOMPARE(extras.value(QStringLiteral("is_successful")).toBool(), false);
        QCOMPARE(WRStatisticsPlugin::FinishEventExtras(true, {}, {}, 5).value(QStringLiteral("which_font")).toString(),
                 QString());
    }

    void shutdownAndRelease() {
        RenderingFixture fx;
        const FragmentList fragments = fx.Split(fx.Pattern(0));
        CacheReplies(fx.state.reply_cache, *fragments[0]);
        fx.state.pattern_groups.insert(fx.Pattern(0)->GetPatternId(), fragments);
        fx.state.waiting_lists[kSingingTask] = fragments;
        fx.state.running_sets[kParameterTask].insert(fragments[0]->GetHash(), fragments[0]);

        // Shutdown gets only the waiting lists, the running sets and the flag, so it ends pending
        // work while the pattern groups and cached replies stay for Release to clear.
        fx.Plugin<WRShutdownPlugin>().Shutdown(fx.state.waiting_lists, fx.state.running_sets, fx.state.interrupted);
        QVERIFY(fx.state.interrupted.load());
        QVERIFY(fx.state.waiting_lists.value(kSingingTask).isEmpty());
        QVERIFY(fx.state.running_sets.value(kParameterTask).isEmpty());
        QCOMPARE(fx.state.pattern_groups.size(), 1);

        fx.Plugin<WRReleasePlugin>().Release(fx.state.pattern_groups, fx.state.waiting_lists, fx.state.running_sets,
                                             fx.state.reply_cache);
        QVERIFY(fx.state.pattern_groups.isEmpty());
        QCOMPARE(fx.state.reply_cache.Size(), 0);
        QVERIFY(!FindCachedReply(fx.state.reply_cache, fragments[0]->GetScoreHash(), ReplyCache::kBaseReply));
        // Release makes a single removal call with -1 for both values, not one call for each
        // pattern.
        QCOMPARE(fx.standins.RemovedAll(), (QList<QPair<int, qint64>>{{-1, -1}}));
        QCOMPARE(fx.standins.StampResets(), 1);
    }
};

// Defines main() with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDelivery)
#include "test_delivery.moc"
