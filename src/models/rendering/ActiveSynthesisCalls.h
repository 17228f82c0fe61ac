#pragma once
// The synthesis calls of one rendering provider that are in flight, so that
// the provider's release can cancel them instead of waiting out their
// 15-second deadlines: no call outlives the provider into process exit.
// Any thread.

#include <QtGlobal>

#include <mutex>
#include <set>

#include "models/rendering/SynthesisClient.h"

namespace vynoa {

class ActiveSynthesisCalls {
public:
    // Registers a call's context before the call starts. After CancelAll the
    // context is cancelled at once (the call then ends with CANCELLED).
    void Add(SynthesisCallContext* context);
    // Unregisters it once the call has returned (before the context dies).
    void Remove(SynthesisCallContext* context);
    // Cancels every registered call and every later one.
    void CancelAll();
    bool IsCancelled() const;
    int Count() const;

    // Registration for one scope.
    class Scope {
    public:
        Scope(ActiveSynthesisCalls* calls, SynthesisCallContext* context) : calls_(calls), context_(context) {
            if (calls_) {
                calls_->Add(context_);
            }
        }
        ~Scope() {
            if (calls_) {
                calls_->Remove(context_);
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ActiveSynthesisCalls* calls_;
        SynthesisCallContext* context_;
    };

private:
    mutable std::mutex mutex_;
    std::set<SynthesisCallContext*> contexts_;
    bool cancelled_ = false;
};

}  // namespace vynoa
