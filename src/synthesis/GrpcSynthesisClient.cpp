/*
 * Opens one gRPC channel in the constructor and sends blocking unary calls over it, chosen by
 * method name. Call copies metadata and deadline from the caller's context into a gRPC context,
 * lends that context a canceller for the length of the call, and returns gRPC's status as a plain
 * number and text. MethodFor keeps one RpcMethod per name for reuse, under a mutex so that calls
 * may come from several threads.
 */
#include "synthesis/GrpcSynthesisClient.h"

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/impl/client_unary_call.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/security/credentials.h>

namespace vynoa {

GrpcSynthesisClient::GrpcSynthesisClient(const std::string& target, bool tls, const std::string& root_pem) {
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    if (tls) {
        grpc::SslCredentialsOptions options;
        // With an empty root_pem gRPC falls back to its default root certificates. Without TLS the
        // argument is not used.
        options.pem_root_certs = root_pem;
        credentials = grpc::SslCredentials(options);
    } else {
        credentials = grpc::InsecureChannelCredentials();
    }
    channel_ = grpc::CreateChannel(target, credentials);
}

GrpcSynthesisClient::~GrpcSynthesisClient() = default;

const grpc::internal::RpcMethod& GrpcSynthesisClient::MethodFor(const std::string& method) {
    std::lock_guard<std::mutex> lock(methods_mutex_);
    auto found = methods_.find(method);
    if (found == methods_.end()) {
        // The key goes in first because RpcMethod keeps the name's pointer, not a copy. Map nodes
        // do not move and none is erased, so the name and the returned reference stay valid after
        // the lock is released.
        found = methods_.emplace(method, nullptr).first;
        found->second = std::make_unique<grpc::internal::RpcMethod>(
            found->first.c_str(), grpc::internal::RpcMethod::NORMAL_RPC, channel_);
    }
    return *found->second;
}

SynthesisCallStatus GrpcSynthesisClient::Call(const std::string& method, SynthesisCallContext& context,
                                              const google::protobuf::MessageLite& request,
                                              google::protobuf::MessageLite* reply) {
    grpc::ClientContext call_context;
    for (const auto& [key, value] : context.Metadata()) {
        call_context.AddMetadata(key, value);
    }
    call_context.set_deadline(context.Deadline());
    // The canceller refers to a local, so it must be cleared before this method returns.
    context.SetCanceller([&call_context] { call_context.TryCancel(); });
    const grpc::Status status =
        grpc::internal::BlockingUnaryCall<google::protobuf::MessageLite, google::protobuf::MessageLite>(
            channel_.get(), MethodFor(method), &call_context, request, reply);
    context.SetCanceller(nullptr);
    return {static_cast<int>(status.error_code()), status.error_message()};
}

}  // namespace vynoa
