#pragma once
// Model ids of a voice for the additional parameters.

#include <QString>

#include "models/records/RecordField.h"

namespace vynoa {

class DebugSingerConfMeta1 {
    VYNOA_FIELD(QString, Power, power_, {});
    VYNOA_FIELD(QString, Breath, breath_, {});
    VYNOA_FIELD(QString, Falsetto, falsetto_, {});
    VYNOA_FIELD(QString, Energy, energy_, {});
};

}  // namespace vynoa
