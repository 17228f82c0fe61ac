/*
 * Turns the three typed calls of the service into one untyped call on the client, each with its
 * own method path. They all pass through Call, which answers by itself when there is no client or
 * the context is already cancelled, so neither case reaches the module. Problems come back as a
 * status, and the context must be a valid pointer.
 */
#include "models/rendering/SynthesisStub.h"

#include <utility>

namespace vynoa {
namespace {

// The service's methods as they travel on the wire.
const std::string kBaseMetadataMethod = "/ZR.Singing.FastspeechSinging/FetchBaseMetadataInput";
const std::string kAdditionMetadataMethod = "/ZR.Singing.FastspeechSinging/FetchAdditionMetadata";
const std::string kWaveMethod = "/ZR.Singing.FastspeechSinging/FetchWave";

}  // namespace

SynthesisStub::SynthesisStub(std::shared_ptr<SynthesisClient> client, std::string unavailable)
    : client_(std::move(client)), unavailable_(std::move(unavailable)) {
    // Ensures that a stub without a client has a reason to report, even when the caller gave none.
    if (!client_ && unavailable_.empty()) {
        unavailable_ = "synthesis client not available";
    }
}

SynthesisCallStatus SynthesisStub::FetchBaseMetadataInput(SynthesisCallContext* context,
                                                          const ZR::Singing::SingingBaseMetadataRequest& request,
                                                          ZR::Singing::MetadataReply* reply) {
    // The typed signature is what ties the messages to the path: Call takes any MessageLite and
    // would not notice a mismatched pair.
    return Call(kBaseMetadataMethod, context, request, reply);
}

SynthesisCallStatus SynthesisStub::FetchAdditionMetadata(SynthesisCallContext* context,
                                                         const ZR::Singing::SingingAdditionMetadataRequest& request,
                                                         ZR::Singing::MetadataReply* reply) {
    return Call(kAdditionMetadataMethod, context, request, reply);
}

SynthesisCallStatus SynthesisStub::FetchWave(SynthesisCallContext* context, const ZR::Singing::SingingRequest& request,
                                             ZR::Singing::WaveReply* reply) {
    return Call(kWaveMethod, context, request, reply);
}

SynthesisCallStatus SynthesisStub::Call(const std::string& method, SynthesisCallContext* context,
                                        const google::protobuf::MessageLite& request,
                                        google::protobuf::MessageLite* reply) {
    // Tested before cancellation, so a cancelled call on a stub without a client reports 14
    // (unavailable), not 1.
    if (!client_) {
        return {kSynthesisUnavailable, unavailable_};
    }
    // Covers only a cancel that came earlier; one that arrives during the call works through the
    // canceller the client installs in the context.
    if (context->IsCancelled()) {
        return {kSynthesisCancelled, "cancelled"};
    }
    return client_->Call(method, *context, request, reply);
}

}  // namespace vynoa
