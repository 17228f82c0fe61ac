#pragma once
// Model id of a voice's wave model.

#include <QString>

#include "models/records/RecordField.h"

namespace vynoa {

class DebugSingerConfWave {
    VYNOA_FIELD(QString, Wave, wave_, {});
};

}  // namespace vynoa
