#include "models/settings/SettingNotSavedRelay.h"

namespace vynoa {

SettingNotSavedRelay::SettingNotSavedRelay() {
    // Off every thread's event loop: it only emits, from the writer's thread.
    moveToThread(nullptr);
}

}  // namespace vynoa
