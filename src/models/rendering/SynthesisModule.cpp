/*
 * Finds the synthesis library on disk, loads it and makes clients through its factory function.
 * Load runs LoadOnce under call_once, LoadOnce keeps the first candidate that fits, and
 * CreateClient goes through Load before it touches the factory. factory_ and failure_ are written
 * only inside that call_once, so reading them after Load needs no lock. A failed search is final
 * for the object: later calls get the same reasons.
 */
#include "models/rendering/SynthesisModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <glog/logging.h>

#include <climits>
#include <cstdlib>
#include <utility>

namespace vynoa {
namespace {

constexpr char kModuleFile[] = "libvynoa_synthesis.so";
constexpr char kNotAvailable[] = "synthesis client not available";

std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return {};
    }
    // readlink does not terminate the buffer, so the string is built from the returned length.
    const std::string exe(path, static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

SynthesisModule::SynthesisModule(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

SynthesisModule& SynthesisModule::Default() {
    // Allocated and never deleted, so threads still running while statics are destroyed can go on
    // using it.
    static SynthesisModule* const module = new SynthesisModule(DefaultCandidates());
    return *module;
}

std::vector<std::string> SynthesisModule::DefaultCandidates() {
    std::vector<std::string> candidates;
    // A variable that is set but empty counts as unset.
    if (const char* chosen = std::getenv("VYNOA_SYNTHESIS_MODULE"); chosen && *chosen) {
        candidates.emplace_back(chosen);
    }
    const std::string folder = ExecutableFolder();
    if (!folder.empty()) {
        candidates.push_back(folder + "/" + kModuleFile);
        candidates.push_back(folder + "/../lib/" + kModuleFile);
    }
#ifdef VYNOA_SYNTHESIS_MODULE_BUILD_PATH
    candidates.emplace_back(VYNOA_SYNTHESIS_MODULE_BUILD_PATH);
#endif
    return candidates;
}

void SynthesisModule::LoadOnce() {
    std::string reasons;
    for (const std::string& path : candidates_) {
        if (access(path.c_str(), F_OK) != 0) {
            reasons += path + ": no such file; ";
            continue;
        }
        // RTLD_NOW resolves all functions here, so a library with missing symbols fails now and
        // the next candidate is tried, instead of failing in the middle of a call. RTLD_LOCAL
        // keeps its symbols from being used to resolve libraries loaded later.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            reasons += (error ? std::string(error) : path + ": cannot be loaded") + "; ";
            continue;
        }
        auto abi = reinterpret_cast<SynthesisClientAbiFunction>(dlsym(handle, kSynthesisClientAbiSymbol));
        auto factory = reinterpret_cast<SynthesisClientFactory>(dlsym(handle, kSynthesisClientFactorySymbol));
        // The ABI number is compared before the factory is ever called, because a module built
        // against another layout of the shared classes could not be used through them.
        if (!abi || !factory || abi() != kSynthesisClientAbi) {
            reasons += path + ": not a synthesis module of this program; ";
            dlclose(handle);
            continue;
        }
        factory_ = factory;  // the handle stays open until the process ends
        return;
    }
    // Every failed candidate leaves a reason ending in "; ", so the last two characters are cut;
    // only an empty candidate list leaves no reasons.
    failure_ = reasons.empty() ? std::string("no place to look") : reasons.substr(0, reasons.size() - 2);
    LOG(ERROR) << kNotAvailable << ": " << failure_;
}

bool SynthesisModule::Load(std::string* why) {
    std::call_once(loaded_, [this] { LoadOnce(); });
    if (!factory_ && why) {
        *why = std::string(kNotAvailable) + ": " + failure_;
    }
    return factory_ != nullptr;
}

std::shared_ptr<SynthesisClient> SynthesisModule::CreateClient(const std::string& target, bool tls,
                                                               const std::string& root_pem, std::string* why) {
    if (!Load(why)) {
        return nullptr;
    }
    // The shared_ptr deletes the client through its virtual destructor, which is code in the
    // module; this works at any time because the handle is never closed after a successful load.
    std::shared_ptr<SynthesisClient> client(factory_(target.c_str(), tls, root_pem.c_str()));
    if (!client && why) {
        *why = std::string(kNotAvailable) + ": no client for " + target;
    }
    return client;
}

}  // namespace vynoa
