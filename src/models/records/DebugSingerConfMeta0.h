#pragma once
// Model ids of a voice for phoneme timing and pitch.

#include <QString>

#include "models/records/RecordField.h"

namespace vynoa {

class DebugSingerConfMeta0 {
    VYNOA_FIELD(QString, Phone, phone_, {});
    VYNOA_FIELD(QString, Pitch, pitch_, {});
};

}  // namespace vynoa
