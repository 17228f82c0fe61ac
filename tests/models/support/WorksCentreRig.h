#pragma once
// A works centre of a test's own: a provider hub started with the given
// providers, a singer catalogue on it and the centre, whose automatic backup
// waits an hour. Release() takes it down in the order the centre needs and
// tells whether every job and provider ended in time.

#include <QList>

#include <memory>

#include "models/provider/ModelProvider.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"
#include "models/works/UserWorkCenter.h"

namespace vynoa::test {

class WorksCentreRig {
public:
    explicit WorksCentreRig(const QList<ModelProvider::ProviderEntry>& providers = {});
    ~WorksCentreRig();

    ModelProvider* Hub() const { return hub_.get(); }
    UserWorkCenter* Centre() const { return centre_.get(); }

    bool Release(int timeout_ms);

private:
    std::unique_ptr<ModelProvider> hub_;
    std::unique_ptr<SingerListCache> cache_;
    std::unique_ptr<SingerCenter> singers_;
    std::unique_ptr<UserWorkCenter> centre_;
};

}  // namespace vynoa::test
