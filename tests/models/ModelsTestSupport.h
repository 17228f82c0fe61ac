#pragma once
// Helpers shared by the tests of src/models.

#include <QList>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

namespace vynoa::test {

// A hub entry for a settings provider whose files live in `config_dir`.
inline ModelProvider::ProviderEntry SettingsIn(const QString& config_dir) {
    return {ModelProvider::PROVIDER_LOCAL, false, [config_dir] { return new LocalProvider(config_dir); }};
}

// Releases the hub's providers and waits until every one of them is deleted,
// so a test that started them leaves nothing behind for the leak checker.
// False when one outlives `timeout_ms`.
inline bool ReleaseProviders(ModelProvider& hub, int timeout_ms = 10000) {
    QList<QPointer<ModelProviderInterface>> providers;
    for (int id = ModelProvider::PROVIDER_WORK_RENDERING; id <= ModelProvider::PROVIDER_DATABASE; ++id) {
        if (ModelProviderInterface* provider = hub.GetProvider(id)) {
            providers.append(provider);
        }
    }
    emit hub.SnRelease();
    if (!hub.WaitForProviderThreads(timeout_ms).isEmpty()) {
        return false;
    }
    return QTest::qWaitFor(
        [&providers] {
            return std::all_of(providers.cbegin(), providers.cend(), [](const auto& p) { return p.isNull(); });
        },
        timeout_ms);
}

// Runs body(0) ... body(count - 1) on `count` threads at once and waits for
// all of them; false when one did not end within the timeout.
inline bool RunConcurrently(int count, const std::function<void(int)>& body, unsigned long timeout_ms = 60000) {
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back(QThread::create(body, i));
        threads.back()->start();
    }
    bool all_ended = true;
    for (auto& thread : threads) {
        all_ended = thread->wait(timeout_ms) && all_ended;
    }
    return all_ended;
}

}  // namespace vynoa::test
