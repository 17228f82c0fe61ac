#pragma once
// The request step every request plugin runs, parametrised by its call:
// skip when the fragment holds the reply; build the request from a copy of
// the fragment taken under the rendering mutex; call outside the mutex with
// one process-wide permit held and the call registered for cancellation;
// check the reply; store it into the fragment under the mutex.

#include <glog/logging.h>

#include <functional>
#include <memory>

#include "models/rendering/RenderingState.h"
#include "models/rendering/SynthesisCall.h"
#include "models/rendering/SynthesisCallGate.h"
#include "models/rendering/SynthesisStub.h"

namespace vynoa {

template <class Request, class Reply>
struct SynthesisStepSpec {
    using Stub = SynthesisStub;
    std::shared_ptr<Reply> FragmentFeature::*slot;
    int (*build)(Request*, const std::shared_ptr<FragmentFeature>&);
    SynthesisCallStatus (Stub::*call)(SynthesisCallContext*, const Request&, Reply*);
    QString (*check)(const Reply&, const FragmentFeature&);
    int build_code;
    int call_code;
    bool pattern_info;
    bool log_failed_request;
};

template <class Request, class Reply>
void RunSynthesisStep(RenderingState& state, const std::shared_ptr<RenderingState::Stub>& stub,
                      const FragmentPtr& fragment, const SynthesisStepSpec<Request, Reply>& spec,
                      SynthesisError& error) {
    std::shared_ptr<FragmentFeature> snapshot;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if ((*fragment).*spec.slot) {
            return;
        }
        snapshot = std::make_shared<FragmentFeature>(*fragment);
    }
    const std::unique_ptr<SynthesisCallContext> context =
        CreateClientContext(state.GetTraceId(), spec.pattern_info, *snapshot);
    Request request;
    if (spec.build(&request, snapshot) != 0) {
        error.code = spec.build_code;
        return;
    }
    if (!stub) {
        error = {spec.call_code, kSynthesisUnavailable, QStringLiteral("no synthesis channel")};
        return;
    }
    auto reply = std::make_shared<Reply>();
    SynthesisCallStatus status;
    {
        SynthesisCallGate::Permit permit(SynthesisCallGate::Instance(), [&state] {
            return state.interrupted.load() || state.released.load();
        });
        if (!permit) {
            return;  // stopped while waiting: the task ends at its next check
        }
        ActiveSynthesisCalls::Scope active(&state.active_calls, context.get());
        status = ((*stub).*spec.call)(context.get(), request, reply.get());
    }
    if (!status.ok()) {
        error = {spec.call_code, static_cast<int>(status.error_code()),
                 QString::fromStdString(status.error_message())};
        if (spec.log_failed_request) {
            LOG(INFO) << "synthesis call failed, request: " << request.ShortDebugString();
        }
        return;
    }
    const QString refused = spec.check(*reply, *snapshot);
    if (!refused.isEmpty()) {
        error = {spec.call_code, kMalformedReplyStatus, refused};
        return;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!((*fragment).*spec.slot)) {
        (*fragment).*spec.slot = std::move(reply);
    }
}

}  // namespace vynoa
