/*
 * Keeps one shared list of singers and answers id lookups from it. Readers take a snapshot of the
 * pointer and search it unlocked, while Assign puts a whole new list in place. The four stage
 * getters differ only in the member function they hand to StageFontId.
 */
#include "models/singer/SingerListCache.h"

#include "models/singer/AISinger.h"

namespace vynoa {

// Starts with an empty list rather than a null pointer, because FindSinger dereferences the
// snapshot unchecked.
SingerListCache::SingerListCache() : singers_(std::make_shared<const SingerList>()) {}

void SingerListCache::Assign(const SingerList& singers) {
    // Copied before locking, so readers wait only for the swap; declared before the lock, so it is
    // destroyed after the unlock.
    auto next = std::make_shared<const SingerList>(singers);
    QMutexLocker lock(&mutex_);
    singers_.swap(next);
    // The previous list is released after the lock, by whoever held it last.
}

std::shared_ptr<const SingerListCache::SingerList> SingerListCache::Snapshot() const {
    QMutexLocker lock(&mutex_);
    return singers_;
}

std::shared_ptr<AISinger> SingerListCache::FindSinger(const QString& id) const {
    // Keeps this list alive through the loop even if Assign replaces it meanwhile.
    const auto singers = Snapshot();
    for (const auto& singer : *singers) {
        if (singer->GetId() == id) {
            return singer;
        }
    }
    return nullptr;
}

QString SingerListCache::StageFontId(const QString& singer_id, QString (AISinger::*stage_id)() const) const {
    const auto singer = FindSinger(singer_id);
    if (!singer) {
        return singer_id;
    }
    const QString id = ((*singer).*stage_id)();
    return id.isEmpty() ? singer->GetFont() : id;
}

QString SingerListCache::GetPhoneAlignFontId(const QString& singer_id) const {
    return StageFontId(singer_id, &AISinger::GetPhoneAlignFontId);
}

QString SingerListCache::GetPitchFontId(const QString& singer_id) const {
    return StageFontId(singer_id, &AISinger::GetPitchFontId);
}

QString SingerListCache::GetPowerFontId(const QString& singer_id) const {
    return StageFontId(singer_id, &AISinger::GetPowerFontId);
}

QString SingerListCache::GetWaveFontId(const QString& singer_id) const {
    return StageFontId(singer_id, &AISinger::GetWaveFontId);
}

}  // namespace vynoa
