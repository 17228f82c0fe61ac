#pragma once
// One template work of the home page's template list, as the template
// provider read it from the list that comes with the template archive.
// Shared by std::shared_ptr; nobody changes it after the provider's reply.

#include <QString>
#include <QStringList>

#include "models/records/RecordField.h"

namespace vynoa {

class TemplateWorkInfo {
    VYNOA_FIELD(QString, File, file_, {});            // absolute path of the project file
    VYNOA_FIELD(QStringList, Singers, singers_, {});  // names to show
    VYNOA_FIELD(int, Duration, duration_, 0);         // seconds, to show
    VYNOA_FIELD(QStringList, KeyPoints, key_points_, {});
    VYNOA_FIELD(int, Sort, sort_, 0);                 // smaller comes first
};

}  // namespace vynoa
