#include "models/rendering/ActiveSynthesisCalls.h"

#include <grpcpp/client_context.h>

namespace vynoa {

void ActiveSynthesisCalls::Add(grpc::ClientContext* context) {
    std::lock_guard<std::mutex> lock(mutex_);
    contexts_.insert(context);
    if (cancelled_) {
        context->TryCancel();
    }
}

void ActiveSynthesisCalls::Remove(grpc::ClientContext* context) {
    std::lock_guard<std::mutex> lock(mutex_);
    contexts_.erase(context);
}

void ActiveSynthesisCalls::CancelAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    for (grpc::ClientContext* context : contexts_) {
        context->TryCancel();
    }
}

bool ActiveSynthesisCalls::IsCancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

int ActiveSynthesisCalls::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(contexts_.size());
}

}  // namespace vynoa
