/*
 * Hands out one shared stub, either given ready-made or built on the first request.
 */
#include "models/rendering/DeferredSynthesisStub.h"

#include "models/rendering/SynthesisChannel.h"

#include <utility>

namespace vynoa {

DeferredSynthesisStub::DeferredSynthesisStub(QString target) : target_(std::move(target)), deferred_(true) {}

DeferredSynthesisStub::DeferredSynthesisStub(std::shared_ptr<Stub> stub) : deferred_(false), stub_(std::move(stub)) {}

std::shared_ptr<DeferredSynthesisStub::Stub> DeferredSynthesisStub::Get() {
    if (deferred_) {
        // Concurrent first callers wait here until stub_ is set; if making it throws, the next
        // caller tries again.
        std::call_once(made_, [this] { stub_ = MakeSynthesisStub(target_); });
    }
    return stub_;
}

}  // namespace vynoa
