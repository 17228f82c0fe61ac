#pragma once
// The drag payload of a singer: exactly one format, MIME_TYPE_SINGER
// ("application/x-Vynoa-Singer"), holding the singer's id in UTF-8 and
// nothing else. The one place that builds it; drop targets read that format.

#include <QString>

class QMimeData;

namespace vynoa {

// A new QMimeData; the caller (normally a QDrag) takes it.
QMimeData* MakeSingerMimeData(const QString& singer_id);

}  // namespace vynoa
