#pragma once
// Model ids of one voice of an internal rendering server; each part is null
// when the server's entry lacks it.

#include <memory>

#include "models/records/DebugSingerConfMeta0.h"
#include "models/records/DebugSingerConfMeta1.h"
#include "models/records/DebugSingerConfWave.h"
#include "models/records/RecordField.h"

namespace vynoa {

class DebugSingerConf {
    VYNOA_FIELD(std::shared_ptr<DebugSingerConfMeta0>, Meta0, meta0_, nullptr);
    VYNOA_FIELD(std::shared_ptr<DebugSingerConfMeta1>, Meta1, meta1_, nullptr);
    VYNOA_FIELD(std::shared_ptr<DebugSingerConfWave>, Wave, wave_, nullptr);
};

}  // namespace vynoa
