#pragma once
// The one way channels to the synthesis service are made. The bearer token
// travels in every call's metadata, so a channel is encrypted (TLS, verified
// against the system's root certificates) for every target that is not on
// this machine; plaintext is used only for loopback targets (127.0.0.0/8,
// ::1, localhost), where a local stand-in of the service listens.

#include <QString>

#include <memory>

#include "fastspeech_singing.grpc.pb.h"

namespace grpc {
class Channel;
}

namespace vynoa {

enum class ChannelSecurity { kPlaintext, kTls };

// True when every address the gRPC target names is a loopback address or
// "localhost": "host:port", "[v6]:port", "dns:///host:port",
// "ipv4:a:p,b:p", "ipv6:[a]:p". Unix sockets and anything unparsable count
// as not loopback.
bool IsLoopbackTarget(const QString& target);
ChannelSecurity ChannelSecurityFor(const QString& target);

// A new channel to the target (not yet connected: an unreachable target shows
// only when a call fails).
std::shared_ptr<grpc::Channel> MakeSynthesisChannel(const QString& target);
// A stub of the synthesis service over a new channel to the target.
std::shared_ptr<ZR::Singing::FastspeechSinging::Stub> MakeSynthesisStub(const QString& target);

}  // namespace vynoa
