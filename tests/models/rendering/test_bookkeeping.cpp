// Fragment bookkeeping: dropping the groups of deleted patterns, merging a
// re-split pattern with its earlier fragments, the span records on the
// pattern, the waiting lists and their order around the play position.
#include <QTest>

#include "RenderingTestFixture.h"
#include "models/rendering/plugins/wr_cleaning_pattern_group_plugin.h"
#include "models/rendering/plugins/wr_enqueue_task_plugin.h"
#include "models/rendering/plugins/wr_merge_fragment_plugin.h"
#include "models/rendering/plugins/wr_pattern_info_plugin.h"
#include "models/rendering/plugins/wr_sort_fragment_plugin.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

// A fragment spanning [start, end) seconds of a pattern that starts at
// `pattern_start` on the song timeline: a syllable at `start` and one at
// end - 0.3 (the trailing silence).
FragmentPtr Span(double start, double end, double pattern_start = 0.0, quint64 hash = 0) {
    auto fragment = std::make_shared<FragmentFeature>();
    for (const double at : {start, end - FragmentFeature::kTail}) {
        fragment->syllables.append(SyllableFeature::CreatePause(SyllableFeature::kSilencePhone,
                                                                static_cast<int>(std::lround(at * 200))));
    }
    fragment->real_start_time = pattern_start;
    fragment->SetHash(hash);
    return fragment;
}

QList<double> Starts(const FragmentList& list) {
    QList<double> starts;
    for (const auto& fragment : list) {
        starts.append(fragment->GetStartTime() + fragment->real_start_time);
    }
    return starts;
}

}  // namespace

class TestBookkeeping : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(PrepareRenderingTests()); }

    // Groups whose key the new groups lack (by identity, track and engine
    // pattern) go, with their delivered flags; the engine is not touched.
    void cleaningDropsGroupsOfRemovedPatterns() {
        RenderingFixture fx({1, 3, 2, 3});
        PatternGroups groups;
        for (int i = 0; i < 3; ++i) {
            FragmentList fragments = fx.Split(fx.Pattern(i));
            for (const auto& fragment : fragments) {
                fragment->SetBaseDone(true);
                fragment->SetWaveDone(true);
            }
            groups.insert(fx.Pattern(i)->GetPatternId(), fragments);
        }
        const FragmentList dropped = groups.value(fx.Pattern(0)->GetPatternId());
        PatternGroups new_groups;
        new_groups.insert(fx.Pattern(1)->GetPatternId(), {});
        PatternID moved = fx.Pattern(2)->GetPatternId();
        moved.audio_pattern_id += 1;  // the engine re-created it
        new_groups.insert(moved, {});

        fx.Plugin<WRCleaningPatternGroupPlugin>().CleaningPatternGroup(groups, new_groups);
        QCOMPARE(groups.keys(), QList<PatternID>{fx.Pattern(1)->GetPatternId()});
        for (const auto& fragment : dropped) {
            QVERIFY(!fragment->IsBaseDone() && !fragment->IsWaveDone());
        }
        QVERIFY(fx.standins.Removed().isEmpty());
        QVERIFY(fx.standins.RemovedAll().isEmpty());
    }

    // A re-split pattern keeps the old objects of its unchanged fragments,
    // with their replies, flags and audio; the changed one loses its audio
    // and results.
    void mergeKeepsUnchangedFragments() {
        RenderingFixture fx({1, 1, 3, 3});
        const auto pattern = fx.Pattern(0);
        const PatternID key = pattern->GetPatternId();
        const FragmentList old = fx.Split(pattern);
        QCOMPARE(old.size(), 3);
        for (int i = 0; i < old.size(); ++i) {
            FillReplies(*old[i]);
            old[i]->SetBaseDone(true);
            old[i]->SetAdditionDone(true);
            old[i]->SetWaveDone(true);
            old[i]->SetAudioId(70 + i);
        }
        fx.state.pattern_groups.insert(key, old);

        EditFirstNote(*pattern);
        FragmentList fresh = fx.Split(pattern);
        QCOMPARE(fresh.size(), 3);
        const FragmentPtr changed = fresh[0];
        fx.Plugin<WRMergeFragmentPlugin>().MergeFragment(key, fx.state.pattern_groups, fresh, fx.work.get(), 44100);

        QCOMPARE(fresh[0], changed);
        QCOMPARE(fresh[1], old[1]);
        QCOMPARE(fresh[2], old[2]);
        QVERIFY(fresh[1]->IsWaveDone() && fresh[2]->base_reply_ != nullptr);
        QVERIFY(!old[0]->IsBaseDone() && !old[0]->IsAdditionDone() && !old[0]->IsWaveDone());
        const auto removed = fx.standins.Removed();
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0].fragment_id, qint64(70));
        QCOMPARE(removed[0].track_id, key.audio_track_id);
        QCOMPARE(removed[0].pattern, key.audio_pattern_id);
        // The new fragment carries its own hashes, differing from the old one's.
        QVERIFY(changed->GetHash() != old[0]->GetHash());
        QCOMPARE(changed->GetHash(), FragmentHashId(changed->GetScoreHash(), key));
    }

    // Two old fragments with one hash id and one place for them: the one
    // left over has its audio removed instead of staying in the engine.
    void mergeGivesEachPlaceOnce() {
        RenderingFixture fx({1, 1, 1, 3});
        const auto pattern = fx.Pattern(0);
        const PatternID key = pattern->GetPatternId();
        FragmentList old = fx.Split(pattern);
        auto twin = std::make_shared<FragmentFeature>(*old[0]);
        old[0]->SetWaveDone(true);
        old[0]->SetAudioId(1);
        twin->SetWaveDone(true);
        twin->SetAudioId(2);
        old.append(twin);
        fx.state.pattern_groups.insert(key, old);

        FragmentList fresh = fx.Split(pattern);
        fx.Plugin<WRMergeFragmentPlugin>().MergeFragment(key, fx.state.pattern_groups, fresh, fx.work.get(), 44100);
        QCOMPARE(fresh.size(), 1);
        QCOMPARE(fresh[0], old[0]);
        QCOMPARE(fx.standins.Removed().size(), 1);
        QCOMPARE(fx.standins.Removed()[0].fragment_id, qint64(2));
    }

    // A pattern rendered for the first time has no group: its list stays.
    void mergeWithoutGroupKeepsTheList() {
        RenderingFixture fx;
        const auto pattern = fx.Pattern(0);
        FragmentList fresh = fx.Split(pattern);
        const FragmentList before = fresh;
        fx.Plugin<WRMergeFragmentPlugin>().MergeFragment(pattern->GetPatternId(), fx.state.pattern_groups, fresh,
                                                         fx.work.get(), 44100);
        QCOMPARE(fresh, before);
        QVERIFY(fx.standins.Removed().isEmpty());
    }

    // Spans: a leading gap, an overlap recorded from the previous end, a
    // trailing gap to the pattern's end; marking done.
    void patternInfoRecordsSpansAndGaps() {
        RenderingFixture fx;
        const auto pattern = fx.Pattern(0);
        pattern->ClearFragmentInfo();
        const FragmentPtr a = Span(0.2, 1.3, 0.0, 1001);
        const FragmentPtr b = Span(1.2, 2.3, 0.0, 1002);
        double last_end = 0.0;
        int gaps = 0;
        auto& info = fx.Plugin<WRPatternInfoPlugin>();
        info.AddFragmentInfo(*fx.work, *pattern, *a, last_end, gaps, false);
        info.AddFragmentInfo(*fx.work, *pattern, *b, last_end, gaps, true);
        info.MarkFragmentDone(*pattern, *b);
        info.MarkFragmentDone(*pattern, *Span(0, 1, 0, 4711));  // no such span: nothing

        const double length = fx.work->TickToTime(pattern->GetRealPos() + pattern->GetRealDur()) -
                              fx.work->TickToTime(pattern->GetRealPos());
        const auto spans = pattern->GetFragmentInfos();
        QCOMPARE(spans.keys(), (QList<quint64>{0, 1, 1001, 1002}));
        auto check = [&](quint64 key, double start, double end, bool done) {
            const auto span = spans.value(key);
            QVERIFY2(qAbs(span.start - start) < 1e-9 && qAbs(span.end - end) < 1e-9 && span.done == done,
                     qPrintable(QStringLiteral("span %1: %2-%3 %4").arg(key).arg(span.start).arg(span.end).arg(span.done)));
        };
        check(0, 0.0, 0.2, true);
        check(1001, 0.2, 1.3, false);
        check(1002, 1.3, 2.3, true);
        check(1, 2.3, length, true);
        QCOMPARE(gaps, 1);
    }

    void enqueueKeepsOneEntryPerFragment() {
        RenderingFixture fx;
        auto& enqueue = fx.Plugin<WREnqueueTaskPlugin>();
        const FragmentList fragments = fx.Split(fx.Pattern(0));
        QCOMPARE(fragments.size(), 2);
        enqueue.EmitFragmentToTaskQueue(kSingingTask, fx.state.waiting_lists, fx.state.running_sets, fragments[0]);
        enqueue.EmitFragmentToTaskQueue(kSingingTask, fx.state.waiting_lists, fx.state.running_sets, fragments[0]);
        fx.state.running_sets[kSingingTask].insert(fragments[1]->GetHash(), fragments[1]);
        enqueue.EmitFragmentToTaskQueue(kSingingTask, fx.state.waiting_lists, fx.state.running_sets, fragments[1]);
        QCOMPARE(fx.state.waiting_lists.value(kSingingTask), FragmentList{fragments[0]});
        // Another task type has lists of its own.
        enqueue.EmitFragmentToTaskQueue(kParameterTask, fx.state.waiting_lists, fx.state.running_sets, fragments[1]);
        QCOMPARE(fx.state.waiting_lists.value(kParameterTask), FragmentList{fragments[1]});
        QVERIFY(enqueue.IsInPool(kSingingTask, fx.state.waiting_lists, fx.state.running_sets,
                                 fragments[1]->GetHash()));
    }

    // A fragment with all three replies is never enqueued, by either type.
    void completeFragmentIsNotEnqueued() {
        RenderingFixture fx;
        auto& enqueue = fx.Plugin<WREnqueueTaskPlugin>();
        const FragmentPtr fragment = fx.Split(fx.Pattern(0)).first();
        FillReplies(*fragment);
        enqueue.EmitFragmentToTaskQueue(kSingingTask, fx.state.waiting_lists, fx.state.running_sets, fragment);
        enqueue.EmitFragmentToTaskQueue(kParameterTask, fx.state.waiting_lists, fx.state.running_sets, fragment);
        QVERIFY(fx.state.waiting_lists.value(kSingingTask).isEmpty());
        QVERIFY(fx.state.waiting_lists.value(kParameterTask).isEmpty());
    }

    // Under the play position first (by start within the pattern), then
    // ahead of it, then behind it (each earliest first).
    void sortAroundThePlayPosition() {
        WRSortPlugin sort;
        sort.set_play_pos(10.0);
        WaitingLists waiting;
        waiting[kSingingTask] = {Span(5, 6), Span(14, 15), Span(2, 3), Span(12, 13), Span(9, 11),
                                 Span(1, 2.5, 8.5)};
        waiting[kParameterTask] = {Span(11, 12), Span(10, 11), Span(9.5, 10)};
        sort.Sort(waiting);
        // 8.5 + 1 = 9.5 starts the list: its start within its pattern (1) is
        // earlier than 9's.
        QCOMPARE(Starts(waiting[kSingingTask]), (QList<double>{9.5, 9, 12, 14, 2, 5}));
        // Starting at the position counts as under it; ending there does not.
        QCOMPARE(Starts(waiting[kParameterTask]), (QList<double>{10, 11, 9.5}));
        QVERIFY(sort.Contains(*Span(10, 11)));
        QVERIFY(!sort.Contains(*Span(9.5, 10)));
        QVERIFY(sort.Less(*Span(12, 13), *Span(2, 3)));
        QVERIFY(!sort.Less(*Span(2, 3), *Span(12, 13)));
    }
};

QTEST_GUILESS_MAIN(TestBookkeeping)
#include "test_bookkeeping.moc"
