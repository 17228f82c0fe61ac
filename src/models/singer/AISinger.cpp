/*
 * Derives a singer's picture file from its address: the last path segment becomes the file name,
 * the name without ".png" is tested as an MD5, and only a name that passes gives a path in the
 * avatar cache.
 */
#include "models/singer/AISinger.h"

#include <QDir>

#include <algorithm>

#include "common/FileUtils.h"
#include "models/singer/SingerMetadata.h"

namespace vynoa {

AISinger::AISinger(QObject* parent) : QObject(parent) {}

AISinger::~AISinger() = default;

void AISinger::SetTrackImageUrl(QString url) {
    QString file_name = FileUtils::GetFileNameFromUrl(url);
    // Both fields change under one lock. The old strings end up in the locals, which are released
    // after the lock.
    QMutexLocker lock(&mutex_);
    std::swap(track_image_url_, url);
    std::swap(track_image_file_name_, file_name);
}

QString AISinger::GetTrackImageMd5() const {
    static const QString kSuffix = QStringLiteral(".png");
    QString name = GetTrackImageFileName();
    if (name.endsWith(kSuffix, Qt::CaseInsensitive)) {
        name.chop(kSuffix.size());
    }
    return name;
}

bool AISinger::HasCacheableImage() const {
    const QString name = GetTrackImageMd5();
    return name.size() == 32 && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

QString AISinger::GetLocalImagePath() const {
    if (!HasCacheableImage()) {
        return QString();
    }
    return QDir(FileUtils::GetHeadImgDir())
        .filePath(FileUtils::AppendSuffix(GetTrackImageFileName(), QStringLiteral("png")));
}

}  // namespace vynoa
