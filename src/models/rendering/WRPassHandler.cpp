/*
 * Runs one rendering pass from start to finish. It refuses while the user token is being
 * refreshed, splits the dirty patterns without the rendering mutex, stores and queues the result
 * under it, then clears the interrupt flag, wakes the waiting threads and posts the closing
 * replies. A Pass object on the stack carries the work, the sample rate, the new groups and the
 * taken dirty flags from step to step, while RenderingState is shared with the task threads. The
 * order matters, because bookkeeping merges the new groups with the stored ones before it replaces
 * them. A refused cached wave leaves through EndRefused and skips the wake-up.
 */
#include "models/rendering/WRPassHandler.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include "models/account/UserAccount.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/export/AppConfigCenter.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/FragmentHash.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/plugins/wr_cached_plugin.h"
#include "models/rendering/plugins/wr_cleaning_pattern_group_plugin.h"
#include "models/rendering/plugins/wr_enqueue_task_plugin.h"
#include "models/rendering/plugins/wr_merge_fragment_plugin.h"
#include "models/rendering/plugins/wr_pattern_info_plugin.h"
#include "models/rendering/plugins/wr_quantified_plugin.h"
#include "models/rendering/plugins/wr_sort_fragment_plugin.h"
#include "models/rendering/plugins/wr_split_plugin.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {
namespace {

// These keys are shared with the other handlers: WRSeekPosHandler reads the same play_pos, and
// WRShutdownHandler looks up wr_error_code in the interrupt request that EndRefused posts.
const QString kExportAudioKey = QStringLiteral("export_audio");
const QString kPlayPosKey = QStringLiteral("play_pos");
const QString kErrorCodeKey = QStringLiteral("wr_error_code");

}  // namespace

// The plugins one pass needs, looked up once. The pointers are borrowed from the registry, which
// owns the plugins; one is null when its key is absent or holds another class.
struct WRPassHandler::Plugins {
    explicit Plugins(const WRPluginRegistry& registry)
        : quantify(FindPluginAs<WRQuantifiedPlugin>(registry)),
          split(FindPluginAs<WRSplitPlugin>(registry)),
          cleaning(FindPluginAs<WRCleaningPatternGroupPlugin>(registry)),
          merge(FindPluginAs<WRMergeFragmentPlugin>(registry)),
          info(FindPluginAs<WRPatternInfoPlugin>(registry)),
          cached(FindPluginAs<WRCachedPlugin>(registry)),
          enqueue(FindPluginAs<WREnqueueTaskPlugin>(registry)),
          sort(FindPluginAs<WRSortPlugin>(registry)),
          statistics(FindPluginAs<WRStatisticsPlugin>(registry)) {}

    // Checked before the first step, so the steps use the pointers without null checks. With one
    // plugin missing, the pass touches no pattern and no group.
    bool Complete() const {
        return quantify && split && cleaning && merge && info && cached && enqueue && sort && statistics;
    }

    WRQuantifiedPlugin* quantify;
    WRSplitPlugin* split;
    WRCleaningPatternGroupPlugin* cleaning;
    WRMergeFragmentPlugin* merge;
    WRPatternInfoPlugin* info;
    WRCachedPlugin* cached;
    WREnqueueTaskPlugin* enqueue;
    WRSortPlugin* sort;
    WRStatisticsPlugin* statistics;
};

// What one pass keeps between its steps.
struct WRPassHandler::Pass {
    QVariantMap params;
    bool exporting = false;  // singing pass with "export_audio": only failures and the last reply are posted
    // Shared ownership keeps this work alive until the pass ends, even if another one becomes
    // current meanwhile.
    std::shared_ptr<Work> work;
    // Read once per pass, so that all fragments hashed in the pass use the same rate.
    int sample_rate = 0;
    // Filled without the mutex, with kept groups and freshly split ones alike; Bookkeep moves it
    // into the shared state pattern by pattern.
    PatternGroups new_groups;
    // By pattern identity: the pattern as listed in step 5 and whether this
    // pass re-splits it.
    QHash<qint64, std::shared_ptr<SingPattern>> patterns;
    // Also true for a pattern whose flag was clean but whose engine ids changed, so a dirty entry
    // here need not have a match in taken.
    QHash<qint64, bool> dirty;
    // Patterns whose dirty flag this pass took, and the identities whose group
    // it stored: a pass that ends early gives back the flags it did not use.
    QList<std::shared_ptr<SingPattern>> taken;
    QSet<qint64> stored;

    // A parameter pass has exporting false (see handle), so it posts progress even if its request
    // carries export_audio.
    bool PostsProgress() const { return !exporting; }
};

WRPassHandler::WRPassHandler(ModelProvider* hub, RenderingServices services, const Kind& kind)
    : hub_(hub), services_(std::move(services)), kind_(kind) {}

// With kind_.step '5' and sub 3 this gives "5.3 ", trailing space included.
QString WRPassHandler::Step(int sub) const {
    return QStringLiteral("%1.%2 ").arg(QLatin1Char(kind_.step)).arg(sub);
}

// Uses hub_ without a null check, so this handler must be built with a hub.
void WRPassHandler::Reply(int type, const QString& text) const {
    WorkRenderingResponseEvent reply(type);
    reply.SetUserText(text);
    emit hub_->SnRepRenderingByWorkRendering(reply);
}

void WRPassHandler::handle(const WRPluginRegistry& registry, const QVariantMap& params, RenderingState& state) {
    Pass pass;
    pass.params = params;
    pass.exporting = IsSinging() && params.contains(kExportAudioKey);
    WR_LOG(kind_.method, Step(0) + QString::fromUtf8(kind_.start_text));

    // This exit comes before any dirty flag is taken, so the patterns stay dirty for a later pass.
    if (UserAccount::GetInstance()->IsRefreshingToken()) {
        WR_LOG(kind_.method, Step(0) + QStringLiteral("用户Token正在刷新中"));
        if (pass.PostsProgress()) {
            Reply(WorkRenderingResponseEvent::kPassEnded);
        } else {
            // The export dialog waits for an answer: it gets the refusal.
            Reply(WorkRenderingResponseEvent::kFailed, QStringLiteral("正在登录中，请稍等～"));
        }
        return;
    }
    if (pass.PostsProgress()) {
        Reply(WorkRenderingResponseEvent::kPassStarted);
    }

    const Plugins plugins(registry);
    pass.work = services_.CurrentWork();
    if (!pass.work || !plugins.Complete()) {
        if (!plugins.Complete()) {
            WR_WARN(kind_.method, QStringLiteral("渲染插件不全，跳过本次处理"));
        }
        Finish(pass, state);  // nothing to render: the replies only
        return;
    }
    pass.sample_rate = services_.SampleRate();
    // Runs without the mutex, so task threads can deliver while patterns are being split.
    SplitDirtyPatterns(pass, plugins, state);
    if (!Bookkeep(pass, plugins, state)) {
        return;
    }
    if (IsSinging()) {
        plugins.statistics->Start();
    }
    // Tasks end at once while this flag is set (WRRenderingTask::IsTaskStopped). It is therefore
    // cleared after the lists are filled and sorted but before the waiters are woken; the other
    // way round, a task could still see the old flag and return without doing its work.
    state.interrupted.store(false);
    state.condition.notify_all();
    Finish(pass, state);
}

void WRPassHandler::SplitDirtyPatterns(Pass& pass, const Plugins& plugins, RenderingState& state) const {
    WR_LOG(kind_.method, Step(1) + QStringLiteral("检测被标脏的Pattern："));
    bool first_dirty = true;
    for (const std::shared_ptr<SingPattern>& pattern : pass.work->GetAllSingPatterns()) {
        const PatternID key = pattern->GetPatternId();
        bool dirty = false;
        if (IsSinging()) {
            // Taken in one step: an edit made from now on is seen by the next pass.
            dirty = pattern->TakeDirty();
            if (dirty) {
                pattern->SetChanged(false);
                pass.taken.append(pattern);
            }
        } else {
            dirty = pattern->IsDirty();
        }
        // The groups change only on this thread: read without the mutex.
        const auto group = state.pattern_groups.constFind(key);
        const bool has_group = group != state.pattern_groups.cend();
        if (!dirty && has_group && !SameEngineTarget(group.key(), key)) {
            // The engine gave the pattern new ids: its fragments address an
            // engine pattern that is gone, so it is split and merged again.
            dirty = true;
        }
        pass.patterns.insert(key.pattern_ptr_id, pattern);
        pass.dirty.insert(key.pattern_ptr_id, dirty);
        if (!dirty) {
            WR_LOG(kind_.method, Step(3) + QStringLiteral("Pattern %1 分片完整").arg(key.pattern_ptr_id));
            // A clean pattern without a stored group gets no entry in new_groups, so Bookkeep does
            // not visit it.
            if (has_group) {
                pass.new_groups.insert(key, group.value());
            }
            continue;
        }
        WR_LOG(kind_.method, Step(2) + QStringLiteral("Pattern %1 被标脏").arg(key.pattern_ptr_id));
        // The trace id changes at most once per pass, at the first pattern to split. With patterns
        // clean, dirty, dirty, the second sets it and the third shares it; a pass with nothing to
        // split keeps the previous id.
        if (first_dirty) {
            first_dirty = false;
            state.SetTraceId(QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        // The score from Quantify is used twice: SplitScore cuts it, and SplitFeatures takes the
        // score together with those cuts. Earlier results come in later, when Bookkeep merges the
        // list with the stored group.
        const auto score = plugins.quantify->Quantify(pass.work, pattern);
        const FragmentList features = plugins.split->SplitFeatures(score, plugins.split->SplitScore(score));
        WR_LOG(kind_.method,
               Step(3) + QStringLiteral("Pattern %1 分片完成，数量：%2").arg(key.pattern_ptr_id).arg(features.size()));
        pass.new_groups.insert(key, features);
    }
}

bool WRPassHandler::Bookkeep(Pass& pass, const Plugins& plugins, RenderingState& state) const {
    // Held over the whole loop, so no task can deliver into a group that is half replaced. It is a
    // unique_lock because the refusal path unlocks before the function returns.
    std::unique_lock<std::mutex> lock(state.mutex);
    pass.work->ResetParams();
    plugins.cleaning->CleaningPatternGroup(state.pattern_groups, pass.new_groups);
    WR_LOG(kind_.method, Step(4) + QStringLiteral("开始对Pattern分片处理：合并->缓存->入队"));

    for (auto it = pass.new_groups.begin(); it != pass.new_groups.end(); ++it) {
        const PatternID& key = it.key();
        FragmentList& list = it.value();
        // Looked up again because the work may have changed during the unlocked split. The cast
        // also gives null when the key now leads to a pattern of another type.
        const auto pattern = std::dynamic_pointer_cast<SingPattern>(pass.work->GetPattern(key));
        if (!pattern) {
            // Removed or moved while this pass split it: nothing of the old
            // group may reach the engine, and a pattern that lives on
            // elsewhere is split by the next pass.
            WR_LOG(kind_.method, Step(5) + QStringLiteral("Pattern %1 已不在工程中，跳过").arg(key.pattern_ptr_id));
            plugins.cleaning->RemoveGroup(state.pattern_groups, key);
            if (const auto listed = pass.patterns.value(key.pattern_ptr_id)) {
                listed->MarkDirty();
            }
            continue;
        }
        const bool dirty = pass.dirty.value(key.pattern_ptr_id);
        WR_LOG(kind_.method, Step(5) + QStringLiteral("Pattern %1 开始整理，is_dirty：%2，分片数量：%3")
                                           .arg(key.pattern_ptr_id)
                                           .arg(QString::fromUtf8(dirty ? kind_.dirty_word : kind_.clean_word))
                                           .arg(list.size()));
        if (dirty) {
            // Must run before the insert below: state.pattern_groups still holds the pattern's old
            // group here, and the merge needs it to carry results over to unchanged fragments. The
            // fragment info cleared next is built up again by AddFragmentInfo in the loop.
            plugins.merge->MergeFragment(key, state.pattern_groups, list, pass.work.get(), pass.sample_rate);
            pattern->ClearFragmentInfo();
        }
        // QMap keeps an existing key on insert: a key with old engine ids is
        // replaced, so deliveries address the pattern's current engine ids.
        const auto existing = state.pattern_groups.find(key);
        if (existing != state.pattern_groups.end() && !SameEngineTarget(existing.key(), key)) {
            state.pattern_groups.erase(existing);
        }
        state.pattern_groups.insert(key, list);
        // Recorded before the cache is read. If a fragment of this pattern is then refused, its
        // dirty flag stays taken, because the new group is already in place and the next pass can
        // keep it.
        pass.stored.insert(key.pattern_ptr_id);
        WR_LOG(kind_.method, Step(6) + QStringLiteral("Pattern %1 整理完成，开始重新计算Id->缓存->入队")
                                           .arg(key.pattern_ptr_id));

        // The merge hashed a re-split pattern's fragments; kept fragments
        // keep theirs unless the engine's rate changed.
        const bool hashed = dirty || state.groups_hash_rate == pass.sample_rate;
        // Both restart at zero for each pattern and are handed along its fragments in list order.
        double last_end = 0.0;
        int gap_counter = 0;
        for (int i = 0; i < list.size(); ++i) {
            const FragmentPtr& fragment = list[i];
            // Example: groups hashed at 44100 and a pass at 48000 make hashed false for a clean
            // pattern, so its fragments are stamped again. This has to precede the cache lookup
            // below, which uses the score hash as its key.
            if (!hashed) {
                StampFragmentHashes(*fragment, pass.sample_rate);
            }
            WR_LOG(kind_.method, Step(7) + QStringLiteral("Fragment Hash Id：%1，Cache Id：%2")
                                               .arg(fragment->GetHash())
                                               .arg(fragment->GetScoreHash()));
            if (dirty) {
                plugins.info->AddFragmentInfo(*pass.work, *pattern, *fragment, last_end, gap_counter,
                                              i == list.size() - 1);
            }
            int error_code = 0;
            plugins.cached->ReadCacheToFragment(state.reply_cache, fragment, fragment->GetScoreHash(), error_code,
                                                pass.work.get());
            if (error_code != 0) {
                state.groups_hash_rate = -1;  // the groups after this one keep older hashes
                // Released first because EndRefused emits on the hub, and a directly connected
                // slot would otherwise run with the mutex held.
                lock.unlock();
                EndRefused(pass, error_code);
                return false;
            }
            // Tested after the cache read, so a fragment filled from the cache counts as done in
            // this same pass.
            const bool complete = HasAllReplies(*fragment);
            if (IsSinging() && complete) {
                plugins.info->MarkFragmentDone(*pattern, *fragment);
            }
            plugins.enqueue->EmitFragmentToTaskQueue(kind_.task_type, state.waiting_lists, state.running_sets,
                                                     fragment);
            WR_LOG(kind_.method, Step(8) + QStringLiteral("Fragment %1 处理完成，当前状态：%2")
                                               .arg(fragment->GetHash())
                                               .arg(complete ? QStringLiteral("完成") : QStringLiteral("未完成")));
        }
    }

    // Reached only when no fragment was refused, so the groups of this pass now carry hashes of
    // this rate. The next pass at the same rate leaves kept fragments unstamped.
    state.groups_hash_rate = pass.sample_rate;
    // Without play_pos the sort plugin keeps the position it had. Sorting comes last, once the
    // loop has queued its fragments.
    if (pass.params.contains(kPlayPosKey)) {
        plugins.sort->set_play_pos(pass.params.value(kPlayPosKey).toDouble());
    }
    plugins.sort->Sort(state.waiting_lists);
    return true;
}

// Example: patterns A, B and C were taken and a wave of A, the first in the map, is refused. A is
// already stored and stays clean, while B and C are marked dirty again.
void WRPassHandler::EndRefused(const Pass& pass, int error_code) const {
    // Flags taken for patterns this pass did not store go back: their edits
    // are rendered by the next pass.
    for (const auto& pattern : pass.taken) {
        if (!pass.stored.contains(pattern->GetPatternId().pattern_ptr_id)) {
            pattern->MarkDirty();
        }
    }
    if (pass.PostsProgress()) {
        Reply(WorkRenderingResponseEvent::kPassEnded);
    }
    // The request carries no target_fragment, which WRShutdownHandler logs as a failure from the
    // cache. A parameter pass posts no error here.
    if (IsSinging()) {
        WorkRenderingRequestEvent interrupt(WorkRenderingRequestEvent::kInterrupt);
        interrupt.AddParam(kErrorCodeKey, error_code);
        emit hub_->SnReqRenderingByWorkRendering(interrupt);
    }
}

void WRPassHandler::Finish(const Pass& pass, RenderingState& state) const {
    if (pass.PostsProgress()) {
        Reply(WorkRenderingResponseEvent::kPassEnded);
    }
    bool all_done = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Both containers are read under one lock; a fragment moving from waiting to running
        // between two locks could be missed in both. A task type without an entry yields an empty
        // container and counts as done.
        all_done = state.waiting_lists.value(kind_.task_type).isEmpty() &&
                   state.running_sets.value(kind_.task_type).isEmpty();
    }
    if (all_done) {
        Reply(IsSinging() ? WorkRenderingResponseEvent::kAllSingingDone : WorkRenderingResponseEvent::kAllParameterDone);
        WR_LOG(kind_.method, Step(9) + QString::fromUtf8(kind_.all_done_text));
    } else if (pass.exporting) {
        AppConfigCenter::GetInstance()->GetExportSetting()->MarkRequest();
    }
}

}  // namespace vynoa
