/*
 * Holds the parts of the shared rendering state that have their own lock: the trace id and the
 * table of synthesis stubs. Readers get copies, so nothing they hold depends on the lock
 * afterwards. Stubs are stored in deferred form and resolved after the lock is released.
 */
#include "models/rendering/RenderingState.h"

namespace vynoa {

const char kBaseMetaDataStubKey[] = "wr_request_base_meta_data_plugin";
const char kAdditionMetaDataStubKey[] = "wr_request_addition_meta_data_plugin";
const char kWaveDataStubKey[] = "wr_request_wave_data_plugin";

// The audio track id is compared separately because PatternID's == does not cover it.
bool SameEngineTarget(const PatternID& a, const PatternID& b) {
    return a == b && a.audio_track_id == b.audio_track_id;
}

bool HasAllReplies(const FragmentFeature& fragment) {
    return fragment.base_reply_ && fragment.addition_reply_ && fragment.wave_reply_;
}

QString RenderingState::GetTraceId() const {
    std::lock_guard<std::mutex> lock(shared_mutex_);
    return trace_id_;
}

void RenderingState::SetTraceId(const QString& trace_id) {
    std::lock_guard<std::mutex> lock(shared_mutex_);
    trace_id_ = trace_id;
}

std::shared_ptr<RenderingState::Stub> RenderingState::GetStub(const std::string& key) const {
    // The copied pointer keeps the deferred stub alive if another thread replaces the table entry
    // before Get() runs.
    std::shared_ptr<DeferredSynthesisStub> stub;
    {
        std::lock_guard<std::mutex> lock(shared_mutex_);
        const auto found = stubs_.find(key);
        if (found == stubs_.end()) {
            return nullptr;
        }
        stub = found->second;
    }
    // Making a stub can be slow, so it happens after the inner block has released the lock; trace
    // id readers are not held up.
    return stub->Get();
}

void RenderingState::SetStub(const std::string& key, std::shared_ptr<Stub> stub) {
    // Wrapping a finished stub gives the table one value type; a null one is stored too and
    // GetStub then returns null, as for a missing key.
    SetDeferredStub(key, std::make_shared<DeferredSynthesisStub>(std::move(stub)));
}

void RenderingState::SetDeferredStub(const std::string& key, std::shared_ptr<DeferredSynthesisStub> stub) {
    std::lock_guard<std::mutex> lock(shared_mutex_);
    stubs_[key] = std::move(stub);
}

std::map<std::string, std::shared_ptr<RenderingState::Stub>> RenderingState::GetStubs() const {
    std::map<std::string, std::shared_ptr<DeferredSynthesisStub>> stubs;
    {
        std::lock_guard<std::mutex> lock(shared_mutex_);
        stubs = stubs_;
    }
    std::map<std::string, std::shared_ptr<Stub>> made;
    for (const auto& [key, stub] : stubs) {
        // Keys that share one deferred stub receive the same pointer.
        made.emplace(key, stub->Get());
    }
    return made;
}

}  // namespace vynoa
