#pragma once
// Icons read from disk or from the resources through the process-wide pixmap
// cache, so that an image shown by many widgets (a singer's avatar on every
// track head, heads rebuilt after each change of the track list) is read
// once. UI thread only (QPixmapCache).

#include <QPixmap>
#include <QSize>
#include <QString>

namespace vynoa {

class ImageUtils {
public:
    // The image at `path`, scaled to width × height when both are positive,
    // else at its own size. An image that cannot be read gives a 1 × 1
    // pixmap and a warning, and is tried again on the next call.
    static QPixmap GetIconPixmap(const QString& path, int width, int height);

    // The SVG image at `path` drawn as QIcon draws it: the document's own
    // proportions fitted into `size` (scaled up or down), rendered at
    // `ratio` device pixels per pixel. Read as SVG whatever its name, so a
    // resource named without a suffix needs neither the MIME database nor
    // the icon engines. A null pixmap when it cannot be read.
    static QPixmap GetSvgPixmap(const QString& path, const QSize& size, qreal ratio = 1.0);
};

}  // namespace vynoa
