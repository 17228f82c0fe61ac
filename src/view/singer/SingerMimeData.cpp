/*
 * Wraps a singer id as UTF-8 bytes in a new object the caller must own.
 */
#include "view/singer/SingerMimeData.h"

#include <QMimeData>

#include "common/Constants.h"

namespace vynoa {

QMimeData* MakeSingerMimeData(const QString& singer_id) {
    auto* data = new QMimeData();
    data->setData(MIME_TYPE_SINGER, singer_id.toUtf8());
    return data;
}

}  // namespace vynoa
