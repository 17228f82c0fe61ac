#pragma once
// The synthesis client module (libvynoa_synthesis.so), loaded with dlopen on
// the first call that needs it rather than linked: it brings the RPC library
// and some fifty shared libraries that would otherwise be loaded and
// relocated at every start, before the first window.
//
// The module is looked for in order: the path in VYNOA_SYNTHESIS_MODULE, the
// executable's folder, ../lib beside it, the build tree. When none loads,
// every call fails with "synthesis client not available" (the reason is
// logged once); nothing crashes. Loading blocks (tens of milliseconds): the
// rendering threads make the first call, never the UI thread.
// Thread-safe: the first Load loads, later ones return its outcome.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "models/rendering/SynthesisClient.h"

namespace vynoa {

class SynthesisModule {
public:
    // A module tried at the given paths, in order (empty: none is found).
    explicit SynthesisModule(std::vector<std::string> candidates);
    // Never unloaded: clients it made may live until the process ends.
    ~SynthesisModule() = default;
    SynthesisModule(const SynthesisModule&) = delete;
    SynthesisModule& operator=(const SynthesisModule&) = delete;

    // The program's module, at the default places.
    static SynthesisModule& Default();
    static std::vector<std::string> DefaultCandidates();

    // Whether the module is loaded (loading it on the first call); otherwise
    // `why` (may be null) gets the reasons, one per place tried.
    bool Load(std::string* why = nullptr);

    // A client of `target` (see SynthesisClient.h); null with `why` set when
    // the module is not available or made none.
    std::shared_ptr<SynthesisClient> CreateClient(const std::string& target, bool tls,
                                                  const std::string& root_pem, std::string* why = nullptr);

private:
    void LoadOnce();

    const std::vector<std::string> candidates_;
    std::once_flag loaded_;
    SynthesisClientFactory factory_ = nullptr;
    std::string failure_;
};

}  // namespace vynoa
