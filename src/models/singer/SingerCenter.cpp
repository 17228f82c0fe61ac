/*
 * Builds the singer list from login data and keeps each singer's picture file up to date. A load
 * parses every element into a singer on the calling thread, hands it to the catalogue's thread,
 * appends the batch under the mutex, then requests missing or damaged pictures through the hub and
 * passes the whole list to the snapshot. The hub's download answers come back through two slots,
 * filtered by download type. Lookups take the same mutex and hand out shared pointers, so a singer
 * stays valid after the lock is gone.
 */
#include "models/singer/SingerCenter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QThread>

#include "common/FileUtils.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerListCache.h"
#include "models/singer/SingerMetadata.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {
namespace {

// The match is exact: "female" or a missing value gives kOther, although a new AISinger starts as
// kMale.
int GenderOf(const QJsonValue& value) {
    const QString text = value.toString();
    if (text == QLatin1String("Female")) {
        return AISinger::kFemale;
    }
    if (text == QLatin1String("Male")) {
        return AISinger::kMale;
    }
    return AISinger::kOther;
}

QString StageFontId(SingPattern::FontStage stage, const QString& singer_id) {
    const SingerListCache* cache = SingerListCache::GetInstance();
    switch (stage) {
        case SingPattern::FontStage::kPhoneAlign:
            return cache->GetPhoneAlignFontId(singer_id);
        case SingPattern::FontStage::kPitch:
            return cache->GetPitchFontId(singer_id);
        case SingPattern::FontStage::kPower:
            return cache->GetPowerFontId(singer_id);
        case SingPattern::FontStage::kWave:
            return cache->GetWaveFontId(singer_id);
    }
    // Reached only by a stage value outside the four cases above: the singer's id then stands in
    // for the model id.
    return singer_id;
}

}  // namespace

const QString SingerCenter::kDefaultSingerId = QStringLiteral("f532206c-47de-4103-9017-cbb91b3f9366");
const char SingerCenter::kCollectGroup[] = "singer";
const char SingerCenter::kCollectKey[] = "singer_collect";

SingerCenter* SingerCenter::GetInstance() {
    return ProcessSingleton<SingerCenter>::Get();
}

SingerCenter::SingerCenter() : SingerCenter(ModelProvider::GetInstance(), SingerListCache::GetInstance()) {}

SingerCenter::SingerCenter(ModelProvider* hub, SingerListCache* cache) : hub_(hub), cache_(cache) {
    connect(hub_, &ModelProvider::SnRepDownloadFailByNet, this, &SingerCenter::SlDownloadSingerAvatarFail);
    connect(hub_, &ModelProvider::SnRepDownloadSuccessByNet, this, &SingerCenter::SlDownloadSingerAvatarSuccess);
    // StageFontId reads the process-wide snapshot, so only the catalogue that fills that snapshot
    // installs the resolver; one built on another cache leaves it alone. The lambda captures
    // nothing and so does not depend on this object's lifetime.
    if (cache_ == SingerListCache::GetInstance()) {
        // Score building asks the singing patterns for model ids; they answer
        // from the process-wide snapshot.
        SingPattern::SetFontIdResolver(
            [](const QString& singer_id, SingPattern::FontStage stage) { return StageFontId(stage, singer_id); });
    }
}

SingerCenter::~SingerCenter() = default;

QList<std::shared_ptr<AISinger>> SingerCenter::GetSingers() const {
    QMutexLocker lock(&mutex_);
    return singers_;
}

std::shared_ptr<AISinger> SingerCenter::GetSingerById(const QString& id) const {
    {
        // The block ends the lock before the debug line below is built. Each GetId takes the
        // singer's own lock inside this one, so code holding a singer's lock must not call into
        // the catalogue.
        QMutexLocker lock(&mutex_);
        for (const auto& singer : singers_) {
            if (singer->GetId() == id) {
                return singer;
            }
        }
    }
    qDebug().noquote() << QStringLiteral("vynoa::SingerCenter::GetSingerById, id %1, AISinger is nullptr").arg(id);
    return nullptr;
}

QString SingerCenter::GetSingerNameById(const QString& id) const {
    const auto singer = GetSingerById(id);
    return singer ? singer->GetFont() : id;
}

QString SingerCenter::GetSingerAvatarPath(const QString& id) const {
    const auto singer = GetSingerById(id);
    return singer ? GetSingerAvatarPath(*singer) : GetSingerImagePath();
}

QString SingerCenter::GetSingerAvatarPath(const AISinger& singer) {
    const QString path = singer.GetLocalImagePath();
    // Tests only that the file exists, which keeps this cheap for drawing; the MD5 comparison is
    // made in PrepareAvatar at load time.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        return path;
    }
    return GetSingerImagePath();
}

QString SingerCenter::GetSingerImagePath() {
    return QStringLiteral(":/img/singer/%1").arg(QStringLiteral("default_normal"));
}

std::shared_ptr<AISinger> SingerCenter::ParseSinger(const QJsonValue& element) {
    if (!element.isObject()) {
        return nullptr;
    }
    const QJsonObject object = element.toObject();
    if (!object.contains(QLatin1String("id")) || !object.contains(QLatin1String("font"))) {
        return nullptr;
    }
    auto singer = std::make_shared<AISinger>();
    singer->SetId(object.value(QLatin1String("id")).toString());
    singer->SetFont(object.value(QLatin1String("font")).toString());
    singer->SetName(object.value(QLatin1String("name")).toString());
    singer->SetTrackImageUrl(object.value(QLatin1String("track_image_url")).toString());

    // Without a "metadata" object this is empty, and the singer still gets a SingerMetadata, with
    // no tags and volume 0, so a parsed singer's metadata is never null.
    const QJsonObject meta = object.value(QLatin1String("metadata")).toObject();
    auto metadata = std::make_shared<SingerMetadata>();
    QStringList tags;
    for (const QJsonValue& tag : meta.value(QLatin1String("tags")).toArray()) {
        tags << tag.toString();
    }
    metadata->SetTags(tags);
    metadata->SetVolume(static_cast<float>(meta.value(QLatin1String("volume")).toDouble(0.0)));
    singer->SetMetadata(metadata);

    // toInt gives the 0 for a missing age, for text such as "20" and for a number that is not
    // whole.
    singer->SetAge(object.value(QLatin1String("age")).toInt(0));
    singer->SetGender(GenderOf(object.value(QLatin1String("gender"))));
    singer->SetSampleAudioUrl(object.value(QLatin1String("sample_audio_url")).toString());
    return singer;
}

void SingerCenter::LoadSingerByUserJsonData(const QJsonArray& singers) {
    // Read once, before the loop, so one load marks all its singers from the same list of
    // favourites.
    const QStringList collected = hub_->GetStringListValue(kCollectGroup, kCollectKey);
    QList<std::shared_ptr<AISinger>> loaded;
    for (const QJsonValue& element : singers) {
        auto singer = ParseSinger(element);
        if (!singer) {
            continue;
        }
        singer->SetCollected(collected.contains(singer->GetId()));
        // Built here, owned by the catalogue's thread from now on.
        singer->moveToThread(thread());
        qDebug().noquote() << APP_LOG_LINE("LOG_CAT_SINGER",
                                           QStringLiteral("singer center add name : %1 id: %2 font: %3")
                                               .arg(singer->GetName(), singer->GetId(), singer->GetFont()));
        loaded.append(std::move(singer));
    }
    // Must follow the loop: moveToThread has to be called from the thread an object currently
    // belongs to, and after this line other threads can reach the singers. It comes before the
    // picture requests so that GetSingerById already finds a singer when its picture arrives.
    Append(loaded);
    for (const auto& singer : std::as_const(loaded)) {
        PrepareAvatar(*singer);
    }
    // Passes the whole catalogue, not just this batch, so singers added earlier through
    // UpdateCollectSinger are included too.
    cache_->Assign(GetSingers());
}

void SingerCenter::UpdateCollectSinger(const std::shared_ptr<AISinger>& singer) {
    if (!singer) {
        return;
    }
    // Only ever sets the flag: a singer handed over already marked stays marked even when its id
    // is not in the settings.
    if (hub_->GetStringListValue(kCollectGroup, kCollectKey).contains(singer->GetId())) {
        singer->SetCollected(true);
    }
    Append({singer});
}

void SingerCenter::Append(const QList<std::shared_ptr<AISinger>>& singers) {
    QMutexLocker lock(&mutex_);
    singers_.append(singers);
}

void SingerCenter::PrepareAvatar(const AISinger& singer) {
    // Only an MD5 name (with ".png" after it or not) becomes a file name in
    // the cache; any other picture stays the default one.
    const QString path = singer.GetLocalImagePath();
    if (path.isEmpty()) {
        return;
    }
    // The file name doubles as the expected checksum. It may be written in capitals, so it is
    // lowered first: "AB12..." is compared as "ab12...".
    if (QFileInfo::exists(path) && FileUtils::IsFileMd5Equal(path, singer.GetTrackImageMd5().toLower())) {
        return;
    }
    // A file that fails the checksum goes before the new download is requested; until that
    // arrives, GetSingerAvatarPath finds nothing here and gives the default picture.
    if (QFileInfo::exists(path)) {
        QFile::remove(path);
    }
    // The singer's id goes along as the last argument; the success slot reads it back as hash_id
    // and announces the picture under it.
    emit hub_->SnReqDownloadFileByNet(singer.GetTrackImageUrl(), path, NetworkProvider::DOWNLOAD_SINGER_AVATAR,
                                      singer.GetId());
}

void SingerCenter::SlDownloadSingerAvatarFail(QString url, QString err_msg,
                                              vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id) {
    if (type != NetworkProvider::DOWNLOAD_SINGER_AVATAR) {
        return;
    }
    // Only logged: the default picture stays in use, and the next load that brings this singer
    // finds no file and asks again.
    qWarning().noquote() << APP_LOG_LINE("LOG_CAT_NETWORK", QStringLiteral("下载歌手头像失败：") + err_msg);
}

void SingerCenter::SlDownloadSingerAvatarSuccess(QString url, QString file,
                                                 vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id) {
    if (type != NetworkProvider::DOWNLOAD_SINGER_AVATAR) {
        return;
    }
    emit SnPreparedSingerAvatarSuccess(hash_id);
}

}  // namespace vynoa
