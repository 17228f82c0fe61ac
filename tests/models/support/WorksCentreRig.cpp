/*
 * Builds a works centre on a hub of its own and takes it down in reverse, since the later objects
 * are given raw pointers to the earlier ones.
 */
#include "models/support/WorksCentreRig.h"

#include "models/ModelsTestSupport.h"

namespace vynoa::test {

WorksCentreRig::WorksCentreRig(const QList<ModelProvider::ProviderEntry>& providers)
    : hub_(std::make_unique<ModelProvider>()) {
    if (!providers.isEmpty()) {
        hub_->Init(providers);
    }
    cache_ = std::make_unique<SingerListCache>();
    singers_ = std::make_unique<SingerCenter>(hub_.get(), cache_.get());
    centre_ = std::make_unique<UserWorkCenter>(hub_.get(), singers_.get());
    centre_->SetAutoBackupInterval(3600 * 1000);
}

WorksCentreRig::~WorksCentreRig() {
    Release(10000);
}

bool WorksCentreRig::Release(int timeout_ms) {
    if (!hub_) {
        return true;
    }
    // The timeout is passed to both waits, and a late job does not stop the teardown, only makes
    // the result false.
    const bool jobs_ended = centre_->WaitForJobs(timeout_ms);
    centre_.reset();
    singers_.reset();
    cache_.reset();
    const bool released = ReleaseProviders(*hub_, timeout_ms);
    hub_.reset();
    return jobs_ended && released;
}

}  // namespace vynoa::test
