#pragma once
// The synthesis calls of one rendering provider that are in flight, so that
// the provider's release can cancel them instead of waiting out their
// 15-second deadlines: no call outlives the provider into process exit.
// Any thread.

#include <QtGlobal>

#include <mutex>
#include <set>

namespace grpc {
class ClientContext;
}

namespace vynoa {

class ActiveSynthesisCalls {
public:
    // Registers a call's context before the call starts. After CancelAll the
    // context is cancelled at once (the call then ends with CANCELLED).
    void Add(grpc::ClientContext* context);
    // Unregisters it once the call has returned (before the context dies).
    void Remove(grpc::ClientContext* context);
    // Cancels every registered call and every later one.
    void CancelAll();
    bool IsCancelled() const;
    int Count() const;

    // Registration for one scope.
    class Scope {
    public:
        Scope(ActiveSynthesisCalls* calls, grpc::ClientContext* context) : calls_(calls), context_(context) {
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
        grpc::ClientContext* context_;
    };

private:
    mutable std::mutex mutex_;
    std::set<grpc::ClientContext*> contexts_;
    bool cancelled_ = false;
};

}  // namespace vynoa
