#pragma once
// One chat partner of the logged-in account.

#include <QString>

#include "models/records/RecordField.h"

namespace vynoa {

class Chatter {
    VYNOA_FIELD(QString, Id, id_, {});
    VYNOA_FIELD(QString, Name, name_, {});
    VYNOA_FIELD(QString, ImageUrl, image_url_, {});  // address of the partner's picture
};

}  // namespace vynoa
