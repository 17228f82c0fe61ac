#pragma once
// One blocking synthesis call of a rendering task, and what every call
// carries: the account's token, the client's version and platform, the
// provider's trace id and a 15-second deadline.
//
// The request is built from a copy of the fragment taken under the
// rendering mutex (the rendering thread may fill reply slots meanwhile); the
// call runs without the mutex, holding one of the six process-wide permits
// and registered so a release can cancel it; the reply is checked and then
// stored into the fragment under the mutex, unless the slot was filled
// meanwhile.

#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

#include "models/rendering/RenderingState.h"
#include "models/rendering/SynthesisClient.h"

namespace vynoa {

// How a task's step failed: the rendering error code (21..26, 11), the gRPC
// status code of a failed call (0 otherwise) and the service's message.
struct SynthesisError {
    int code = 0;
    int grpc_code = 0;
    QString text;

    bool Failed() const { return code != 0; }
    void Clear() { *this = SynthesisError(); }
};

// "application-version-code", "application-version-name",
// "architecture-abi", "authorization" ("Bearer " + the refresh token, read
// now), "platform-with-version".
QMap<QString, QVariant> BuildCommonMetadata();

// A context with the metadata of a synthesis call ("pattern-info" as Base64
// of the lyric text's UTF-8 when `with_pattern_info`, then the common
// entries in key order, "trace-id" and "partner-id") and its deadline.
std::unique_ptr<SynthesisCallContext> CreateClientContext(const QString& trace_id, bool with_pattern_info,
                                                         const FragmentFeature& fragment);

// Status given to a reply the checks refuse (it is reported like a
// failed call, with the call's error code).
inline constexpr int kMalformedReplyStatus = 13;  // INTERNAL

}  // namespace vynoa
