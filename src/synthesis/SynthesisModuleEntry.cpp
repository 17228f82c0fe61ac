// The module's exported entry points (everything else is hidden).

#include <new>

#include "models/rendering/SynthesisClient.h"
#include "synthesis/GrpcSynthesisClient.h"

extern "C" {

__attribute__((visibility("default"))) int vynoa_synthesis_client_abi() {
    return vynoa::kSynthesisClientAbi;
}

__attribute__((visibility("default"))) vynoa::SynthesisClient* vynoa_synthesis_client_create(const char* target,
                                                                                           bool tls,
                                                                                           const char* root_pem) {
    // Building a std::string from a null pointer is undefined, so a null target is refused, while
    // a null root_pem becomes an empty string.
    if (!target) {
        return nullptr;
    }
    try {
        return new vynoa::GrpcSynthesisClient(target, tls, root_pem ? root_pem : "");
    } catch (...) {
        // No exception may cross the C interface; a failed construction shows as null.
        return nullptr;
    }
}

}  // extern "C"
