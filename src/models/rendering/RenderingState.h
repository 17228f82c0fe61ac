#pragma once
// Everything the rendering handlers, plugins, scheduler and tasks share. The
// provider owns one; the others get it by reference and never outlive it.

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ai/data/FragmentFeature.h"
#include "models/rendering/ActiveSynthesisCalls.h"
#include "models/rendering/DeferredSynthesisStub.h"
#include "models/rendering/ReplyCache.h"
#include "works/bean/PatternID.h"

namespace vynoa {

using FragmentPtr = std::shared_ptr<FragmentFeature>;
using FragmentList = QList<FragmentPtr>;
// The fragments of each pattern as last split. Ordered by the pattern's
// identity alone (PatternID::operator<): a key may carry old engine ids.
using PatternGroups = QMap<PatternID, FragmentList>;
// Per task type: fragments waiting for a task, the front dispatched first.
using WaitingLists = QMap<int, FragmentList>;
// Per task type: fragments handed to a task and not finished, by hash id.
using RunningSet = QMap<quint64, FragmentPtr>;
using RunningSets = QMap<int, RunningSet>;

// Task types: the keys of the waiting lists and running sets.
enum RenderingTaskType : int {
    kSingingTask = 0,
    kParameterTask = 1,
};

// Keys of the stub table: one per synthesis call (the request plugins').
extern const char kBaseMetaDataStubKey[];      // "wr_request_base_meta_data_plugin"
extern const char kAdditionMetaDataStubKey[];  // "wr_request_addition_meta_data_plugin"
extern const char kWaveDataStubKey[];          // "wr_request_wave_data_plugin"

// True when both keys name the same pattern with the same engine ids
// (PatternID's == and the audio track id as well).
bool SameEngineTarget(const PatternID& a, const PatternID& b);

// The fragment holds its base, addition and wave replies (rendering mutex
// held).
bool HasAllReplies(const FragmentFeature& fragment);

struct RenderingState {
    using Stub = SynthesisStub;

    explicit RenderingState(int cache_capacity = ReplyCache::kCapacity) : reply_cache(cache_capacity) {}
    RenderingState(const RenderingState&) = delete;
    RenderingState& operator=(const RenderingState&) = delete;

    // ---- Guarded by `mutex` (and touched only with it held) ----
    // The rendering mutex also guards every fragment's hashes, reply slots,
    // delivered flags and audio id. Nobody emits a hub signal or starts a
    // task while holding it.
    std::mutex mutex;
    // The scheduler waits on it; passes notify it after enqueueing work.
    std::condition_variable condition;
    PatternGroups pattern_groups;
    // The sample rate at which every fragment of the pattern groups got its
    // cache id and hash id (both depend on it); -1 when unknown. A pass
    // re-hashes kept fragments only when the rate changed.
    int groups_hash_rate = -1;
    WaitingLists waiting_lists;
    RunningSets running_sets;
    ReplyCache reply_cache;

    // ---- Atomics, read without the mutex ----
    // Set when all work is interrupted; cleared by each singing or parameter
    // pass once it has enqueued its work. Tasks stop when it is set.
    std::atomic<bool> interrupted{false};
    // Set only while the provider is being destroyed.
    std::atomic<bool> released{false};
    // The synthesis calls in flight, cancelled when the provider is released.
    ActiveSynthesisCalls active_calls;

    // ---- Behind a lock of their own; readers get copies ----
    // The trace id of the latest pass that found a dirty pattern (a UUID
    // without braces), sent with every synthesis call.
    QString GetTraceId() const;
    void SetTraceId(const QString& trace_id);
    // The stub for a stub key; null when none is set. Callers keep the copy
    // for their call, so a replaced stub lives until its calls have ended. A
    // deferred stub is made here, on the first caller's thread, outside the lock.
    std::shared_ptr<Stub> GetStub(const std::string& key) const;
    void SetStub(const std::string& key, std::shared_ptr<Stub> stub);
    // A stub made on its first GetStub; keys given the same one share its channel.
    void SetDeferredStub(const std::string& key, std::shared_ptr<DeferredSynthesisStub> stub);
    // A copy of the stub table (deferred stubs are made).
    std::map<std::string, std::shared_ptr<Stub>> GetStubs() const;

private:
    mutable std::mutex shared_mutex_;
    QString trace_id_;
    std::map<std::string, std::shared_ptr<DeferredSynthesisStub>> stubs_;
};

}  // namespace vynoa

// A failed fragment travels in an interrupt request ("target_fragment").
Q_DECLARE_METATYPE(vynoa::FragmentFeature)
