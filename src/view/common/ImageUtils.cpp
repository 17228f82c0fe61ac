#include "view/common/ImageUtils.h"

#include <QDebug>
#include <QImageReader>
#include <QPixmapCache>

#include "models/log/AppLogLine.h"

namespace vynoa {

QPixmap ImageUtils::GetIconPixmap(const QString& path, int width, int height) {
    const QString key = path + QString::number(width) + QStringLiteral("_") + QString::number(height);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    QImageReader reader(path);
    if (width > 0 && height > 0) {
        reader.setScaledSize(QSize(width, height));
    }
    pixmap = QPixmap::fromImageReader(&reader);
    if (pixmap.isNull()) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_IMG", QStringLiteral("Error loading icon pixmap ") + path +
                                                                QStringLiteral(": ") + reader.errorString());
        QPixmap empty(1, 1);
        empty.fill(Qt::transparent);
        return empty;
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap ImageUtils::GetSvgPixmap(const QString& path, const QSize& size, qreal ratio) {
    QImageReader reader(path, "svg");
    QSize shown = reader.size();
    if (shown.isEmpty() || size.isEmpty()) {
        return QPixmap();
    }
    shown.scale(size * ratio, Qt::KeepAspectRatio);
    reader.setScaledSize(shown);
    QPixmap pixmap = QPixmap::fromImageReader(&reader);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace vynoa
