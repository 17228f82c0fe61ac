/*
 * Loads pixmaps in two ways: GetIconPixmap keeps what it decoded in QPixmapCache, while
 * GetSvgPixmap renders anew on each call. Both give the reader its target size before decoding, so
 * no finished pixmap is rescaled.
 */
#include "view/common/ImageUtils.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QPixmapCache>

#include "common/FileUtils.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"

namespace vynoa {
namespace {

// Far more than an icon or a downloaded avatar takes.
constexpr qint64 kMaxImageBytes = qint64(8) << 20;

}  // namespace

QPixmap ImageUtils::GetIconPixmap(const QString& path, int width, int height) {
    // The size is part of the key: ":/a" at 20 x 30 becomes ":/a20_30". A file replaced under the
    // same path keeps its earlier picture until the cache drops the entry.
    const QString key = path + QString::number(width) + QStringLiteral("_") + QString::number(height);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    // A file of the data folder (a downloaded avatar) through the careful
    // reader: a FIFO in its place would hold the UI thread for ever.
    QByteArray bytes;
    // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
    // reader.
    QBuffer buffer(&bytes);
    QImageReader reader;
    if (path.startsWith(QLatin1Char(':'))) {
        reader.setFileName(path);
    } else {
        QString why;
        if (FileUtils::ReadRegularFile(path, kMaxImageBytes, &bytes, &why) != FileUtils::ReadResult::kRead) {
            // No return here: a decode that then fails ends in the placeholder below.
            WarnInLog(APP_LOG_LINE("LOG_CAT_IMG", QStringLiteral("icon pixmap \"%1\" not read: %2").arg(path, why)));
        }
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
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
    // A 100 x 50 document fitted into 20 x 20 at ratio 2 is scaled within 40 x 40 to 40 x 20
    // device pixels, which the ratio set below shows as 20 x 10.
    shown.scale(size * ratio, Qt::KeepAspectRatio);
    reader.setScaledSize(shown);
    QPixmap pixmap = QPixmap::fromImageReader(&reader);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace vynoa
