/*
 * Registers the shared-pointer types under their signal names at construction, so that queued
 * connections can carry them.
 */
#include "models/module/PianoModuleService.h"

#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

PianoModuleService::PianoModuleService() {
    qRegisterMetaType<std::shared_ptr<SingTrack>>("std::shared_ptr<vynoa::SingTrack>");
    qRegisterMetaType<std::shared_ptr<SingPattern>>("std::shared_ptr<vynoa::SingPattern>");
}

}  // namespace vynoa
