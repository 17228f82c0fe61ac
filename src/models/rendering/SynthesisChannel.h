#pragma once
// The one way stubs of the synthesis service are made. The bearer token
// travels in every call's metadata, so a channel is encrypted (TLS, verified
// against the system's root certificates) for every target that is not on
// this machine; plaintext is used only for loopback targets (127.0.0.0/8,
// ::1, localhost), where a local stand-in of the service listens.

#include <QString>

#include <memory>

#include "models/rendering/SynthesisStub.h"

namespace vynoa {

enum class ChannelSecurity { kPlaintext, kTls };

// True when every address the gRPC target names is a loopback address or
// "localhost": "host:port", "[v6]:port", "dns:///host:port",
// "ipv4:a:p,b:p", "ipv6:[a]:p". Unix sockets and anything unparsable count
// as not loopback.
bool IsLoopbackTarget(const QString& target);
ChannelSecurity ChannelSecurityFor(const QString& target);

// A stub of the synthesis service over a new channel to the target (not yet
// connected: an unreachable target shows only when a call fails). Loads the
// synthesis module on the first use (blocks: not on the UI thread); when it
// is missing, the stub fails every call with "synthesis client not
// available". Never null.
std::shared_ptr<SynthesisStub> MakeSynthesisStub(const QString& target);

}  // namespace vynoa
