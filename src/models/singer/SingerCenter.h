#pragma once
// The singer catalogue: the AI singers the logged-in user may use, built
// from the "singers" array of the account's login data, with their pictures
// kept in the local avatar cache.

#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

#include "models/module/ProcessSingleton.h"
#include "models/network/NetworkProvider.h"

namespace vynoa {

class AISinger;
class ModelProvider;
class SingerListCache;

// Lives on the UI thread (created at start-up); its slots run there.
// LoadSingerByUserJsonData runs on the network provider's thread. One mutex
// guards the list, so every lookup may come from any thread: the works
// centre's jobs look up singer names on the pool, rendering reads the model
// ids through SingerListCache. The list only grows; nothing empties it.
class SingerCenter : public QObject {
    Q_OBJECT
public:
    // The default singer of a new work.
    static const QString kDefaultSingerId;  // "f532206c-47de-4103-9017-cbb91b3f9366"
    // The settings' list of starred singer ids (group, key): read at every
    // load, written by the singer list.
    static const char kCollectGroup[];  // "singer"
    static const char kCollectKey[];    // "singer_collect"

    static SingerCenter* GetInstance();

    // The program's catalogue uses the process-wide hub and snapshot and
    // installs the singing patterns' model-id lookup; tests may build
    // catalogues of their own on a hub of their own.
    SingerCenter(ModelProvider* hub, SingerListCache* cache);
    ~SingerCenter() override;

    // A copy of the list, in the order the singers were added.
    QList<std::shared_ptr<AISinger>> GetSingers() const;
    QList<std::shared_ptr<AISinger>> GetSingerList() const { return GetSingers(); }
    // The first singer with that id (exact); null, with a debug line, when
    // there is none.
    std::shared_ptr<AISinger> GetSingerById(const QString& id) const;
    // The singer's font (its model name: rendering and the export dialog use
    // it as a key), or the id itself when no singer has it.
    QString GetSingerNameById(const QString& id) const;
    // The cached picture of the singer when it is there, else the default
    // picture.
    QString GetSingerAvatarPath(const QString& id) const;
    // The same for a singer already at hand (no look-up by id).
    static QString GetSingerAvatarPath(const AISinger& singer);
    // ":/img/singer/default_normal".
    static QString GetSingerImagePath();

    // Builds one singer per element of the array (elements that are not
    // objects or lack "id" or "font" are skipped), marks the favourites of
    // the settings, appends them, asks for every picture that is missing or
    // damaged in the cache, and refreshes SingerListCache. Any thread; the
    // network provider calls it on its own.
    void LoadSingerByUserJsonData(const QJsonArray& singers);
    // Adds one ready-made singer (developer servers): marked as favourite when
    // its id is among the favourites, appended; no picture, and
    // SingerListCache is not refreshed.
    void UpdateCollectSinger(const std::shared_ptr<AISinger>& singer);

    // One singer from one element of the array; null when the element is not
    // a singer. Made on the calling thread.
    static std::shared_ptr<AISinger> ParseSinger(const QJsonValue& element);

signals:
    // The picture of that singer has just been downloaded into the cache.
    void SnPreparedSingerAvatarSuccess(QString singer_id);
    // The picture of a chat partner is in the cache (emitted by the account).
    void SnPreparedChatterAvatarSuccess(QString chatter_id);

private slots:
    void SlDownloadSingerAvatarFail(QString url, QString err_msg, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                    QString hash_id);
    void SlDownloadSingerAvatarSuccess(QString url, QString file, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                       QString hash_id);

private:
    SingerCenter();
    friend class ProcessSingleton<SingerCenter>;

    void PrepareAvatar(const AISinger& singer);
    void Append(const QList<std::shared_ptr<AISinger>>& singers);

    ModelProvider* hub_;
    SingerListCache* cache_;
    mutable QMutex mutex_;
    QList<std::shared_ptr<AISinger>> singers_;
};

}  // namespace vynoa
