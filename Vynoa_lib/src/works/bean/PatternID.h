#pragma once
// Identity of one pattern of one track: the key of rendering events, of the
// work's per-pattern result maps and of the clipboard.

#include <QDebug>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <iosfwd>

namespace vynoa {

// A plain value type; copy it freely between threads.
//
// Equality compares pattern_ptr_id, track_id and audio_pattern_id (the engine
// track id takes no part); ordering compares pattern_ptr_id alone, so ordered
// containers keep one entry per pattern. qHash and std::hash agree with ==.
struct PatternID {
    qint64 pattern_ptr_id = 0;    // identity (address) of the pattern object
    qint64 track_id = 0;          // identity (address) of its track
    int audio_track_id = -1;      // audio engine track id of an audio pattern, -1 when none
    qint64 audio_pattern_id = -1; // audio engine pattern handle, -1 when none

    PatternID() = default;
    // Names a pattern by its identity alone (track 0, no engine ids); logs the id.
    explicit PatternID(qint64 pattern_id);
    PatternID(qint64 pattern_id, qint64 track, int audio_track = -1, qint64 audio_pattern = -1);

    bool operator==(const PatternID& other) const {
        return pattern_ptr_id == other.pattern_ptr_id && audio_pattern_id == other.audio_pattern_id &&
               track_id == other.track_id;
    }
    bool operator!=(const PatternID& other) const { return !(*this == other); }
    bool operator<(const PatternID& other) const { return pattern_ptr_id < other.pattern_ptr_id; }

    // True when the id names a pattern (a pattern identity was stamped).
    bool IsValid() const { return pattern_ptr_id != 0; }

    // "Track id <t>, pattern id <p>Audio track id <a>, audio pattern id <h>"
    void Print(std::ostream& os) const;
    QString ToString() const;
};

std::ostream& operator<<(std::ostream& os, const PatternID& id);
QDebug operator<<(QDebug debug, const PatternID& id);

inline size_t qHash(const PatternID& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, id.pattern_ptr_id, id.track_id, id.audio_pattern_id);
}

}  // namespace vynoa

template <>
struct std::hash<vynoa::PatternID> {
    size_t operator()(const vynoa::PatternID& id) const noexcept { return vynoa::qHash(id); }
};

Q_DECLARE_METATYPE(vynoa::PatternID)
