#pragma once
// The catalogue as it stood after the last login load, for the lookups of
// score building on the rendering thread: the model id of each synthesis
// stage of a singer.

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class AISinger;

// Any thread. The list is immutable once assigned: Assign swaps the pointer
// under the mutex, and each lookup copies the pointer under it and searches
// without it, so a lookup never waits for another lookup's search.
class SingerListCache {
public:
    using SingerList = QList<std::shared_ptr<AISinger>>;

    static SingerListCache* GetInstance() { return ProcessSingleton<SingerListCache>::Get(); }

    // The program uses the singleton; tests may build caches of their own.
    SingerListCache();

    // Replaces the content with a copy of the list.
    void Assign(const SingerList& singers);
    // The current content; never null.
    std::shared_ptr<const SingerList> Snapshot() const;

    // The first singer with that id (exact), or null.
    std::shared_ptr<AISinger> FindSinger(const QString& id) const;
    // The singer's per-stage id when not empty, else its font; the singer id
    // itself when no singer has it.
    QString GetPhoneAlignFontId(const QString& singer_id) const;
    QString GetPitchFontId(const QString& singer_id) const;
    QString GetPowerFontId(const QString& singer_id) const;
    QString GetWaveFontId(const QString& singer_id) const;

private:
    QString StageFontId(const QString& singer_id, QString (AISinger::*stage_id)() const) const;

    mutable QMutex mutex_;
    std::shared_ptr<const SingerList> singers_;
};

}  // namespace vynoa
