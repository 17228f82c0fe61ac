#pragma once
// The synthesis service's calls with their message types, over a client of
// the synthesis module. A stub without a client (the module could not be
// loaded) fails every call with UNAVAILABLE and the reason.

#include <memory>
#include <string>

#include "fastspeech_singing.pb.h"
#include "models/rendering/SynthesisClient.h"

namespace vynoa {

class SynthesisStub {
public:
    // `client` may be null; `unavailable` then says why.
    explicit SynthesisStub(std::shared_ptr<SynthesisClient> client, std::string unavailable = {});

    bool IsAvailable() const { return client_ != nullptr; }

    SynthesisCallStatus FetchBaseMetadataInput(SynthesisCallContext* context,
                                               const ZR::Singing::SingingBaseMetadataRequest& request,
                                               ZR::Singing::MetadataReply* reply);
    SynthesisCallStatus FetchAdditionMetadata(SynthesisCallContext* context,
                                              const ZR::Singing::SingingAdditionMetadataRequest& request,
                                              ZR::Singing::MetadataReply* reply);
    SynthesisCallStatus FetchWave(SynthesisCallContext* context, const ZR::Singing::SingingRequest& request,
                                  ZR::Singing::WaveReply* reply);

private:
    SynthesisCallStatus Call(const std::string& method, SynthesisCallContext* context,
                             const google::protobuf::MessageLite& request, google::protobuf::MessageLite* reply);

    std::shared_ptr<SynthesisClient> client_;
    std::string unavailable_;
};

}  // namespace vynoa
