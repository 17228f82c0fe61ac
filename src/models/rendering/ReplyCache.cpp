/*
 * Keeps recent service replies in a list ordered by use, with a hash index from key to list node.
 * Get and Put move the node they touch to the front, so the back is the next to be evicted. List
 * and index must change together, since the index holds iterators into the list.
 */
#include "models/rendering/ReplyCache.h"

#include "fastspeech_singing.pb.h"

#include <algorithm>

namespace vynoa {

// A capacity of 0 or less becomes 1, so a full cache has an entry at the back to evict.
ReplyCache::ReplyCache(int capacity) : capacity_(std::max(1, capacity)) {}

QString ReplyCache::Key(quint64 cache_id, int kind) {
    // The suffix keeps the kinds apart, so one cache id can have three entries.
    QString key = QString::number(cache_id);
    switch (kind) {
    case kBaseReply:
        key += QLatin1String("param_meta_data");
        break;
    case kAdditionReply:
        key += QLatin1String("param_addition_meta");
        break;
    case kWaveReply:
        key += QLatin1String("param_wave");
        break;
    default:
        break;
    }
    return key;
}

ReplyCache::Value ReplyCache::Get(const QString& key) {
    const auto found = index_.constFind(key);
    if (found == index_.constEnd()) {
        return nullptr;
    }
    // Moving the node keeps the iterator in the index valid.
    entries_.splice(entries_.begin(), entries_, found.value());
    return entries_.front().second;
}

// With capacity 2, putting A and B, getting A and then putting C evicts B, because the Get moved A
// to the front.
void ReplyCache::Put(const QString& key, Value value) {
    const auto found = index_.find(key);
    if (found != index_.end()) {
        found.value()->second = std::move(value);
        entries_.splice(entries_.begin(), entries_, found.value());
        return;
    }
    if (static_cast<int>(entries_.size()) >= capacity_) {
        // The index entry goes first because its key is read from the node that pop_back destroys.
        index_.remove(entries_.back().first);
        entries_.pop_back();
    }
    entries_.emplace_front(key, std::move(value));
    index_.insert(key, entries_.begin());
}

void ReplyCache::Clear() {
    index_.clear();
    entries_.clear();
}

QStringList ReplyCache::Keys() const {
    QStringList keys;
    keys.reserve(static_cast<int>(entries_.size()));
    for (const Entry& entry : entries_) {
        keys.append(entry.first);
    }
    return keys;
}

std::shared_ptr<ZR::Singing::MetadataReply> FindCachedReply(ReplyCache& cache, quint64 cache_id, int kind) {
    // The cast shares ownership with the cached value; a value of another type yields null, yet
    // the lookup has still moved it to the front.
    return std::dynamic_pointer_cast<ZR::Singing::MetadataReply>(cache.Get(ReplyCache::Key(cache_id, kind)));
}

std::shared_ptr<ZR::Singing::WaveReply> FindCachedWave(ReplyCache& cache, quint64 cache_id) {
    return std::dynamic_pointer_cast<ZR::Singing::WaveReply>(
        cache.Get(ReplyCache::Key(cache_id, ReplyCache::kWaveReply)));
}

}  // namespace vynoa
