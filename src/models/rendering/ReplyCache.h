#pragma once
// The most recently used replies of the synthesis service, keyed by fragment
// content: a fragment whose content matches replies already received gets
// them without a call. Entries live until a newer key evicts them or the
// cache is cleared (release of the work, endpoint change).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <list>
#include <memory>
#include <utility>

namespace google::protobuf {
class Message;
}
namespace ZR::Singing {
class MetadataReply;
class WaveReply;
}  // namespace ZR::Singing

namespace vynoa {

// Not synchronised: its owner's rendering mutex guards every call. A value is
// the reply object the fragments hold (shared, not copied).
class ReplyCache {
public:
    static constexpr int kCapacity = 33;

    // Reply kinds and the suffixes of their keys.
    enum ReplyKind : int {
        kBaseReply = 0,      // "param_meta_data"
        kAdditionReply = 1,  // "param_addition_meta"
        kWaveReply = 2,      // "param_wave"
    };

    using Value = std::shared_ptr<google::protobuf::Message>;

    explicit ReplyCache(int capacity = kCapacity);

    // The key of a reply: the cache id in decimal followed by the kind's
    // suffix (no suffix for another kind), e.g. "42param_wave".
    static QString Key(quint64 cache_id, int kind);

    // Null when absent; a hit becomes the most recently used entry.
    Value Get(const QString& key);
    // Stores the value as the most recently used entry. A new key evicts the
    // least recently used entry when the cache is full; an existing key is
    // replaced and evicts nothing.
    void Put(const QString& key, Value value);
    void Clear();

    int Size() const { return static_cast<int>(entries_.size()); }
    int Capacity() const { return capacity_; }
    // Keys, most recently used first.
    QStringList Keys() const;

private:
    using Entry = std::pair<QString, Value>;

    int capacity_;
    std::list<Entry> entries_;  // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
};

// The cached base (kind 0) or addition (kind 1) reply of a cache id; null on
// a miss or when the stored value is of another message type.
std::shared_ptr<ZR::Singing::MetadataReply> FindCachedReply(ReplyCache& cache, quint64 cache_id, int kind);
// The cached wave reply of a cache id, likewise.
std::shared_ptr<ZR::Singing::WaveReply> FindCachedWave(ReplyCache& cache, quint64 cache_id);

}  // namespace vynoa
