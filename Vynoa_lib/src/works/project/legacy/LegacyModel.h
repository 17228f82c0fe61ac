#pragma once
// The model of a legacy ".vynp" project as the older editor kept it: what the
// import reads of it, filled by LegacyModelMapper from the file's object
// graph. Plain values; no checks (the import checks before converting).

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace vynoa::legacy {

// A tempo mark: position in ticks, tempo in BPM x 100.
struct VNTempo {
    qint32 pos = 0;
    qint32 tempo = 0;
};

// A time signature from a bar index on.
struct VNBeat {
    qint32 bar_index = 0;
    qint32 numerator = 0;
    qint32 denominator = 0;
};

struct VNNote {
    qint32 start = 0;
    qint32 width = 0;
    qint32 key = 0;
    QString lyric;
    // A note whose flag is not 0 was not sung by the older editor.
    qint32 skip = 0;
};

// A point of a track's user pitch line: song ticks, and (pitch number + 11) x 100.
struct VNPitchPoint {
    qint32 pos = 0;
    qint32 value = 0;
};

// A track of any kind; only singing tracks are imported.
class VNITrack {
public:
    enum Type { kSinging = 0, kOther = 1 };

    virtual ~VNITrack() = default;
    virtual int GetType() const { return kOther; }
};

class VNSingingTrack final : public VNITrack {
public:
    int GetType() const override { return kSinging; }

    double volume = 0.0;
    double pan = 0.0;
    QString name;
    bool mute = false;
    bool solo = false;
    QList<VNNote> notes;
    bool has_pitch_line = false;
    QList<VNPitchPoint> pitch_line;  // as stored: ascending positions when sound
};

// The track as a singing track, or null for a null track or another kind.
inline const VNSingingTrack* AsSingingTrack(const std::shared_ptr<VNITrack>& track) {
    return track && track->GetType() == VNITrack::kSinging ? static_cast<const VNSingingTrack*>(track.get())
                                                           : nullptr;
}

struct VNAppModel {
    QList<VNTempo> tempo_list;
    QList<VNBeat> beat_list;
    QList<std::shared_ptr<VNITrack>> track_list;  // null for a null element
};

}  // namespace vynoa::legacy
