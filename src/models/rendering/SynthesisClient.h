#pragma once
// What the program needs of the synthesis service's transport, with no type
// of the RPC library in sight: the client that speaks it lives in a module of
// its own (libvynoa_synthesis.so, see SynthesisModule), loaded when the first
// call is made, so the program does not load and relocate the RPC library and
// the fifty libraries it brings at every start.
//
// This header is shared by the program and the module: standard C++ and a
// forward declaration of protobuf's message base only. Both sides must see
// the same layout, so a change here changes kSynthesisClientAbi.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace google {
namespace protobuf {
class MessageLite;
}  // namespace protobuf
}  // namespace google

namespace vynoa {

// The outcome of one call: a gRPC status code (0 = OK) and its message.
struct SynthesisCallStatus {
    int code = 0;
    std::string message;

    bool ok() const { return code == 0; }
    int error_code() const { return code; }
    const std::string& error_message() const { return message; }
};

// Status codes the program gives itself (same numbers as gRPC's).
inline constexpr int kSynthesisCancelled = 1;     // CANCELLED
inline constexpr int kSynthesisUnavailable = 14;  // UNAVAILABLE

// One call's metadata, deadline and cancellation. Any thread may Cancel; the
// client installs a canceller for the time its call runs, and a call started
// on a cancelled context ends at once.
class SynthesisCallContext {
public:
    using Clock = std::chrono::system_clock;

    void AddMetadata(std::string key, std::string value) {
        metadata_.emplace_back(std::move(key), std::move(value));
    }
    const std::vector<std::pair<std::string, std::string>>& Metadata() const { return metadata_; }

    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    Clock::time_point Deadline() const { return deadline_; }

    void Cancel() {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        if (canceller_) {
            canceller_();
        }
    }
    bool IsCancelled() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_;
    }
    // For the client: `cancel` is called by Cancel (now when the context is
    // cancelled already) until SetCanceller(nullptr).
    void SetCanceller(std::function<void()> cancel) {
        std::lock_guard<std::mutex> lock(mutex_);
        canceller_ = std::move(cancel);
        if (cancelled_ && canceller_) {
            canceller_();
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> metadata_;
    Clock::time_point deadline_ = Clock::time_point::max();
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::function<void()> canceller_;
};

// One channel to the service. Thread-safe: calls may run from many threads.
class SynthesisClient {
public:
    virtual ~SynthesisClient() = default;
    // A blocking unary call of `method` ("/package.Service/Method").
    virtual SynthesisCallStatus Call(const std::string& method, SynthesisCallContext& context,
                                     const google::protobuf::MessageLite& request,
                                     google::protobuf::MessageLite* reply) = 0;
};

// The module's one entry point (C linkage, so dlsym finds it by this name):
// a new client of `target`, plaintext or TLS with the given root
// certificates (PEM; empty: the library's own). Null only when it cannot
// make one; ownership goes to the caller, who deletes it through the
// interface. The module and the program must agree on kSynthesisClientAbi.
inline constexpr int kSynthesisClientAbi = 1;
inline constexpr char kSynthesisClientAbiSymbol[] = "vynoa_synthesis_client_abi";
inline constexpr char kSynthesisClientFactorySymbol[] = "vynoa_synthesis_client_create";
using SynthesisClientAbiFunction = int (*)();
using SynthesisClientFactory = SynthesisClient* (*)(const char* target, bool tls, const char* root_pem);

}  // namespace vynoa
