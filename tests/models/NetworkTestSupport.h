#pragma once
// The real network provider in a test's hub, talking to a fake server.

#include <QString>

#include "common/Constants.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

namespace vynoa::test {

// Points the application's server of the settings in `config_dir` at
// `base_url` (a fake's) and returns a hub entry for the real network
// provider on a thread of its own. Called before the hub's Init:
//
//     hub->Init({test::SettingsIn(dir), test::NetworkProviderAt(dir, server.BaseUrl())});
inline ModelProvider::ProviderEntry NetworkProviderAt(const QString& config_dir, const QString& base_url) {
    LocalProvider(config_dir).SetValue("app_setting", SETTING_SERVER_BASE_URL.toUtf8().constData(), base_url);
    return {ModelProvider::PROVIDER_NETWORK, true, [] { return new NetworkProvider(); }};
}

}  // namespace vynoa::test
