#pragma once
// Base of the rendering plugins: small objects registered once by key when
// the rendering thread starts and shared by every handler and task. A caller
// finds a plugin by key and converts it to the class it expects.

#include <map>
#include <memory>
#include <string>

namespace vynoa {

class WRPluginInterface {
public:
    virtual ~WRPluginInterface() = default;
};

// Plugins by key; owns them. Written only on the rendering thread before the
// first request; read from any thread afterwards.
using WRPluginRegistry = std::map<std::string, std::unique_ptr<WRPluginInterface>>;

// The plugin registered under `key`, or null.
inline WRPluginInterface* FindPlugin(const WRPluginRegistry& registry, const std::string& key) {
    const auto found = registry.find(key);
    return found == registry.end() ? nullptr : found->second.get();
}

// The plugin registered under T's key (T::kKey) as a T, or null when the key
// is absent or holds another class.
template <class T>
T* FindPluginAs(const WRPluginRegistry& registry) {
    return dynamic_cast<T*>(FindPlugin(registry, T::kKey));
}

}  // namespace vynoa
