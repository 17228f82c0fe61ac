#pragma once
// The synthesis client over gRPC: one channel, blocking unary calls of
// protobuf messages by method name. Lives only in the synthesis module.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "models/rendering/SynthesisClient.h"

namespace grpc {
class Channel;
namespace internal {
class RpcMethod;
}  // namespace internal
}  // namespace grpc

namespace vynoa {

class GrpcSynthesisClient final : public SynthesisClient {
public:
    // A channel to `target` (not connected yet: an unreachable target shows
    // when a call fails).
    GrpcSynthesisClient(const std::string& target, bool tls, const std::string& root_pem);
    ~GrpcSynthesisClient() override;

    SynthesisCallStatus Call(const std::string& method, SynthesisCallContext& context,
                             const google::protobuf::MessageLite& request,
                             google::protobuf::MessageLite* reply) override;

private:
    const grpc::internal::RpcMethod& MethodFor(const std::string& method);

    std::shared_ptr<grpc::Channel> channel_;
    std::mutex methods_mutex_;
    // Registered with the channel once each; the names are the map's keys.
    std::map<std::string, std::unique_ptr<grpc::internal::RpcMethod>> methods_;
};

}  // namespace vynoa
