// The singing and parameter passes on small works in code: what they split,
// keep, fill from the cache and queue, how the dirty flags travel, and the
// replies the views wait for.
#include <QTest>
#include <QUuid>

#include <functional>
#include <vector>

#include "RenderingTestFixture.h"
#include "models/account/UserAccount.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/export/AppConfigCenter.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/WRParameterHandler.h"
#include "models/rendering/WRSingingHandler.h"
#include "models/rendering/plugins/wr_sort_fragment_plugin.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

// Counts the patterns it quantifies and runs a hook afterwards, so a test can
// edit the work in the middle of a pass.
class HookedQuantify : public WRQuantifiedPlugin {
public:
    std::shared_ptr<QuantifiedScore> Quantify(const std::shared_ptr<Work>& work,
                                              const std::shared_ptr<SingPattern>& pattern) override {
        ++count;
        auto score = WRQuantifiedPlugin::Quantify(work, pattern);
        if (hook) {
            hook(*pattern);
        }
        return score;
    }

    int count = 0;
    std::function<void(SingPattern&)> hook;
};

struct PassFixture : RenderingFixture {
    explicit PassFixture(const SongSpec& spec = {2, 2, 2, 3})
        : RenderingFixture(spec), singing(&hub, standins.Services()), parameter(&hub, standins.Services()) {
        // The handlers run on this thread: the hub's signals arrive at once.
        QObject::connect(&hub, &ModelProvider::SnRepRenderingByWorkRendering,
                         [this](const WorkRenderingResponseEvent& event) { replies.push_back(event); });
        QObject::connect(&hub, &ModelProvider::SnReqRenderingByWorkRendering,
                         [this](const WorkRenderingRequestEvent& event) { requests.push_back(event); });
        auto hooked = std::make_unique<HookedQuantify>();
        quantify = hooked.get();
        plugins[WRQuantifiedPlugin::kKey] = std::move(hooked);
    }

    void Sing(const QVariantMap& params = {}) { singing.handle(plugins, params, state); }
    void Parameters(const QVariantMap& params = {}) { parameter.handle(plugins, params, state); }

    QList<int> TakeReplies() {
        QList<int> types;
        for (const auto& event : replies) {
            types.append(event.GetType());
        }
        replies.clear();
        return types;
    }

    FragmentList Waiting(int type = kSingingTask) const { return state.waiting_lists.value(type); }
    FragmentList Group(int pattern) const { return state.pattern_groups.value(Pattern(pattern)->GetPatternId()); }

    // As if every task had fetched its replies and left: all replies held,
    // nothing waiting.
    void FinishAllWork() {
        for (const FragmentList& group : std::as_const(state.pattern_groups)) {
            for (const FragmentPtr& fragment : group) {
                FillReplies(*fragment);
            }
        }
        state.waiting_lists.clear();
        state.running_sets.clear();
    }

    std::shared_ptr<SingTrack> Track(int index) const {
        return std::static_pointer_cast<SingTrack>(work->GetTrack(index));
    }

    ModelProvider hub;
    std::vector<WorkRenderingResponseEvent> replies;
    std::vector<WorkRenderingRequestEvent> requests;
    WRSingingHandler singing;
    WRParameterHandler parameter;
    HookedQuantify* quantify = nullptr;
};

const QVariantMap kExport{{QStringLiteral("export_audio"), false}};

}  // namespace

class TestPasses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(PrepareRenderingTests()); }
    void cleanup() { UserAccount::GetInstance()->SetRefreshingToken(false); }

    // The first pass splits and queues everything; a pass with nothing dirty
    // queues nothing more; after one edit only the changed fragment is queued
    // while the others are filled from what they hold.
    void onlyWhatChangedIsQueued() {
        PassFixture fx;
        fx.Sing();
        QCOMPARE(fx.quantify->count, 4);
        QCOMPARE(fx.Waiting().size(), 8);
        QCOMPARE(fx.TakeReplies(), (QList<int>{0, 1}));
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!fx.Pattern(i)->IsDirty());
            QVERIFY(!fx.Pattern(i)->IsChanged());
        }

        fx.Sing();
        QCOMPARE(fx.quantify->count, 4);
        QCOMPARE(fx.Waiting().size(), 8);
        QCOMPARE(fx.TakeReplies(), (QList<int>{0, 1}));

        fx.FinishAllWork();
        const FragmentList before = fx.Group(2);
        EditFirstNote(*fx.Pattern(2));
        fx.Sing();
        QCOMPARE(fx.quantify->count, 5);
        const FragmentList after = fx.Group(2);
        QCOMPARE(fx.Waiting(), FragmentList{after[0]});
        QVERIFY(after[0] != before[0]);
        QCOMPARE(after[1], before[1]);
        // Every unchanged fragment's wave went to the engine from its replies.
        QCOMPARE(fx.standins.Added().size(), 7);
        QCOMPARE(fx.TakeReplies(), (QList<int>{0, 1}));

        fx.FinishAllWork();
        fx.Sing();
        QCOMPARE(fx.TakeReplies(), (QList<int>{0, 1, 6}));
        QCOMPARE(fx.standins.Added().size(), 8);
    }

    // Equal content in another pattern is filled from the reply cache and
    // handed to the engine at that pattern's engine ids, without a task.
    void equalContentIsFilledFromTheCache() {
        PassFixture fx({1, 2, 2, 3});
        fx.Sing();
        for (const FragmentPtr& fragment : fx.Group(0)) {
            FillReplies(*fragment);
            fx.state.reply_cache.Put(ReplyCache::Key(fragment->GetScoreHash(), ReplyCache::kBaseReply),
                                     fragment->base_reply_);
            fx.state.reply_cache.Put(ReplyCache::Key(fragment->GetScoreHash(), ReplyCache::kAdditionReply),
                                     fragment->addition_reply_);
            fx.state.reply_cache.Put(ReplyCache::Key(fragment->GetScoreHash(), ReplyCache::kWaveReply),
                                     fragment->wave_reply_);
        }
        fx.state.waiting_lists.clear();
        fx.standins.ClearRecords();
        fx.Pattern(1)->MarkChanged();
        fx.Sing();
        const FragmentList second = fx.Group(1);
        QCOMPARE(second.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(second[i]->GetScoreHash(), fx.Group(0)[i]->GetScoreHash());
            QVERIFY(second[i]->GetHash() != fx.Group(0)[i]->GetHash());
            QCOMPARE(second[i]->wave_reply_, fx.Group(0)[i]->wave_reply_);
            QVERIFY(second[i]->IsWaveDone());
        }
        QVERIFY(fx.Waiting().isEmpty());
        const auto added = fx.standins.Added();
        QCOMPARE(added.size(), 2 + 2);  // pattern 0's held waves, then pattern 1's cached ones
        const PatternID key = fx.Pattern(1)->GetPatternId();
        QCOMPARE(std::count_if(added.begin(), added.end(),
                               [&](const auto& a) { return a.pattern == key.audio_pattern_id; }),
                 2);
        const auto spans = fx.Pattern(1)->GetFragmentInfos();
        QVERIFY(spans.value(second[0]->GetHash()).done && spans.value(second[1]->GetHash()).done);
    }

    // An edit made while a pass splits the pattern is rendered by the next
    // pass; a pattern removed meanwhile is skipped and nothing of it queued.
    void editAndRemovalDuringAPass() {
        PassFixture fx;
        const auto edited = fx.Pattern(0);
        const auto removed = fx.Pattern(3);
        fx.quantify->hook = [&](SingPattern& pattern) {
            if (&pattern == edited.get()) {
                EditFirstNote(pattern);
            }
            if (&pattern == fx.Pattern(1).get()) {
                QVERIFY(fx.Track(1)->RemovePattern(removed));
            }
        };
        fx.Sing();
        QCOMPARE(fx.quantify->count, 4);
        QVERIFY(edited->IsDirty());
        QVERIFY(!fx.state.pattern_groups.contains(removed->GetPatternId()));
        QCOMPARE(fx.state.pattern_groups.size(), 3);
        QCOMPARE(fx.Waiting().size(), 6);
        for (const FragmentPtr& fragment : fx.Waiting()) {
            QVERIFY(!(fragment->GetPatternID() == removed->GetPatternId()));
        }

        fx.quantify->hook = nullptr;
        fx.Sing();
        QCOMPARE(fx.quantify->count, 5);  // the edited pattern again
        QVERIFY(!edited->IsDirty());
        QCOMPARE(fx.Waiting().size(), 7);  // its changed fragment joins
    }

    // A pattern deleted between passes loses its group; its waiting
    // fragments stay (their delivery finds the group gone).
    void deletedPatternLosesItsGroup() {
        PassFixture fx;
        fx.Sing();
        const PatternID gone = fx.Pattern(0)->GetPatternId();
        QVERIFY(fx.Track(0)->RemovePattern(fx.Pattern(0)));
        fx.Sing();
        QVERIFY(!fx.state.pattern_groups.contains(gone));
        QCOMPARE(fx.state.pattern_groups.size(), 3);
        QCOMPARE(fx.Waiting().size(), 8);
        QVERIFY(fx.standins.Removed().isEmpty());
    }

    // The engine refuses a wave read from the cache: the pass ends at once,
    // after reply 1, with an interrupt request (singing) or silently
    // (parameter); dirty flags it took for patterns it did not reach go back.
    void refusedCachedWaveEndsThePass_data() {
        QTest::addColumn<bool>("singing");
        QTest::addColumn<bool>("exporting");
        QTest::newRow("singing") << true << false;
        QTest::newRow("singing export") << true << true;
        QTest::newRow("parameter") << false << false;
    }
    void refusedCachedWaveEndsThePass() {
        QFETCH(bool, singing);
        QFETCH(bool, exporting);
        PassFixture fx;
        fx.Sing();
        fx.TakeReplies();
        const FragmentPtr first = fx.Group(1).first();
        for (int kind : {ReplyCache::kBaseReply, ReplyCache::kAdditionReply}) {
            fx.state.reply_cache.Put(ReplyCache::Key(first->GetScoreHash(), kind), MakeBaseReply(*first));
        }
        fx.state.reply_cache.Put(ReplyCache::Key(first->GetScoreHash(), ReplyCache::kWaveReply),
                                 MakeWaveReply(*first));
        fx.state.waiting_lists.clear();
        fx.state.interrupted = true;
        fx.standins.SetRefuseFragments(true);
        for (int i = 0; i < 4; ++i) {
            fx.Pattern(i)->MarkChanged();
        }
        if (singing) {
            fx.Sing(exporting ? kExport : QVariantMap());
        } else {
            fx.Parameters();
        }
        QCOMPARE(fx.TakeReplies(), (exporting ? QList<int>{} : QList<int>{0, 1}));
        QCOMPARE(fx.requests.size(), size_t(singing ? 1 : 0));
        if (singing) {
            const WorkRenderingRequestEvent& request = fx.requests.at(0);
            QCOMPARE(request.GetType(), int(WorkRenderingRequestEvent::kInterrupt));
            QCOMPARE(request.GetParams().value(QStringLiteral("wr_error_code")).toInt(), 11);
        }
        QVERIFY(fx.state.interrupted.load());
        // Patterns 0 and 1 sing the same: the first of them by identity (the
        // groups' order) meets the refusal. Groups after it were not stored
        // and keep (get back) their dirty flag.
        const qint64 refused = std::min(fx.Pattern(0)->GetPatternId().pattern_ptr_id,
                                        fx.Pattern(1)->GetPatternId().pattern_ptr_id);
        for (int i = 0; i < 4; ++i) {
            const qint64 identity = fx.Pattern(i)->GetPatternId().pattern_ptr_id;
            QCOMPARE(fx.Pattern(i)->IsDirty(), !singing || identity > refused);
        }
        // Nothing of the refused group or after it was queued.
        for (const FragmentPtr& fragment : fx.Waiting(singing ? kSingingTask : kParameterTask)) {
            QVERIFY(fragment->GetPatternID().pattern_ptr_id < refused);
        }
    }

    void replySequences_data() {
        QTest::addColumn<bool>("singing");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("with_work");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("marked");  // export requests counted
        QTest::newRow("singing") << true << QVariantMap() << true << false << QList<int>{0, 1} << 0;
        QTest::newRow("singing export") << true << kExport << true << false << QList<int>{} << 1;
        QTest::newRow("singing, no work") << true << QVariantMap() << false << false << QList<int>{0, 1, 6} << 0;
        QTest::newRow("singing export, no work") << true << kExport << false << false << QList<int>{6} << 0;
        QTest::newRow("parameter") << false << kExport << true << false << QList<int>{0, 1} << 0;
        QTest::newRow("parameter, no work") << false << QVariantMap() << false << false << QList<int>{0, 1, 7} << 0;
        QTest::newRow("singing, refreshing") << true << QVariantMap() << true << true << QList<int>{1} << 0;
        QTest::newRow("singing export, refreshing") << true << kExport << true << true << QList<int>{8} << 0;
        QTest::newRow("parameter, refreshing") << false << QVariantMap() << true << true << QList<int>{1} << 0;
    }
    void replySequences() {
        QFETCH(bool, singing);
        QFETCH(QVariantMap, params);
        QFETCH(bool, with_work);
        QFETCH(bool, refreshing);
        QFETCH(QList<int>, expected);
        QFETCH(int, marked);
        PassFixture fx;
        if (!with_work) {
            fx.standins.SetWork(nullptr);
        }
        fx.state.interrupted = true;
        UserAccount::GetInstance()->SetRefreshingToken(refreshing);
        ExportAudioSetting* setting = AppConfigCenter::GetInstance()->GetExportSetting();
        const int times = setting->GetRenderingTimes();
        if (singing) {
            fx.Sing(params);
        } else {
            fx.Parameters(params);
        }
        const auto replies = fx.replies;
        QCOMPARE(fx.TakeReplies(), expected);
        QCOMPARE(setting->GetRenderingTimes() - times, marked);
        QVERIFY(fx.requests.empty());
        if (expected == QList<int>{8}) {
            QCOMPARE(replies.at(0).GetUserText(),
                     QStringLiteral("正在登录中，请稍等～"));
        }
        // A refused pass splits nothing and leaves the interrupt flag alone.
        QCOMPARE(fx.quantify->count, refreshing || !with_work ? 0 : 4);
        QCOMPARE(fx.state.interrupted.load(), refreshing || !with_work);
    }

    // The parameter pass reads the dirty flags without clearing them: the
    // next singing pass splits those patterns again and keeps the fragment
    // objects the parameter pass made.
    void parameterPassLeavesPatternsDirty() {
        PassFixture fx;
        fx.Parameters();
        QCOMPARE(fx.Waiting(kParameterTask).size(), 8);
        QVERIFY(fx.Waiting(kSingingTask).isEmpty());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(fx.Pattern(i)->IsDirty());
        }
        const FragmentList parameter_group = fx.Group(0);
        fx.Sing();
        QCOMPARE(fx.quantify->count, 8);
        QCOMPARE(fx.Group(0), parameter_group);
        QCOMPARE(fx.Waiting(kSingingTask).size(), 8);
        QVERIFY(!fx.Pattern(0)->IsDirty());
    }

    // The trace id changes with the first dirty pattern of a pass only; every
    // pass that enqueues clears the interrupt flag; the play position stays
    // until a pass carries a new one.
    void traceIdInterruptFlagAndPlayPosition() {
        PassFixture fx;
        fx.state.SetTraceId(QStringLiteral("previous"));
        fx.state.interrupted = true;
        fx.Sing({{QStringLiteral("play_pos"), 8.0}});
        const QString trace = fx.state.GetTraceId();
        QVERIFY(!QUuid::fromString(trace).isNull());
        QVERIFY(!trace.startsWith(QLatin1Char('{')));
        QVERIFY(!fx.state.interrupted.load());
        fx.state.interrupted = true;
        fx.Sing();
        QCOMPARE(fx.state.GetTraceId(), trace);
        QVERIFY(!fx.state.interrupted.load());
        QCOMPARE(fx.Plugin<WRSortPlugin>().play_pos(), 8.0);
        // The waiting fragments are still ordered for 8 s: the two under it
        // (one per track) come first.
        const FragmentList waiting = fx.Waiting();
        QVERIFY(fx.Plugin<WRSortPlugin>().Contains(*waiting[0]));
        QVERIFY(fx.Plugin<WRSortPlugin>().Contains(*waiting[1]));
        QVERIFY(!fx.Plugin<WRSortPlugin>().Contains(*waiting[2]));
    }

    // The engine gave a clean pattern new ids: its group is split again and
    // stored under the new key, and its fragments address the new engine
    // pattern.
    void newEngineIdsRekeyTheGroup_data() {
        QTest::addColumn<bool>("track_only");
        QTest::newRow("engine pattern") << false;
        QTest::newRow("engine track") << true;
    }
    void newEngineIdsRekeyTheGroup() {
        QFETCH(bool, track_only);
        PassFixture fx;
        fx.Sing();
        PatternID& key = fx.Pattern(0)->GetPatternId();
        if (track_only) {
            key.audio_track_id += 10;
        } else {
            key.audio_pattern_id += 10;
        }
        fx.Sing();
        QCOMPARE(fx.quantify->count, 5);
        const auto group = fx.state.pattern_groups.find(key);
        QVERIFY(group != fx.state.pattern_groups.end());
        QVERIFY(SameEngineTarget(group.key(), key));
        for (const FragmentPtr& fragment : group.value()) {
            QVERIFY(SameEngineTarget(fragment->GetPatternID(), key));
        }
    }
};

QTEST_GUILESS_MAIN(TestPasses)
#include "test_passes.moc"
