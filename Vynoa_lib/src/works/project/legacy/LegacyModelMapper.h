#pragma once
// Turns the object graph of a legacy project's model stream into the legacy
// model (LegacyModel.h).

#include "works/project/legacy/LegacyModel.h"

namespace vynoa::legacy {

class NrbfGraph;

// The class and member names of the legacy model as the older editor's
// serializer wrote them: the only place they are spelled. Members are plain
// fields; a list member holds either a generic list (`kListItems`, an array
// whose first `kListSize` elements count) or a plain array.
namespace LegacyNames {
inline constexpr char kAppModel[] = "Vynoa.Model.VNAppModel";
inline constexpr char kTempoList[] = "TempoList";  // of kTempo
inline constexpr char kBeatList[] = "BeatList";    // of kBeat
inline constexpr char kTrackList[] = "TrackList";  // of tracks of any class; nulls allowed

inline constexpr char kTempo[] = "Vynoa.Model.VNTempo";
inline constexpr char kTempoPos[] = "Pos";      // Int32, ticks
inline constexpr char kTempoValue[] = "Tempo";  // Int32, BPM x 100

inline constexpr char kBeat[] = "Vynoa.Model.VNBeat";
inline constexpr char kBeatBar[] = "BarIndex";            // Int32
inline constexpr char kBeatNumerator[] = "Numerator";      // Int32
inline constexpr char kBeatDenominator[] = "Denominator";  // Int32

// Any other track class is a track that is not imported.
inline constexpr char kSingingTrack[] = "Vynoa.Model.VNSingingTrack";
inline constexpr char kTrackVolume[] = "Volume";        // Double
inline constexpr char kTrackPan[] = "Pan";              // Double
inline constexpr char kTrackName[] = "Name";            // String or null
inline constexpr char kTrackMute[] = "Mute";            // Boolean
inline constexpr char kTrackSolo[] = "Solo";            // Boolean
inline constexpr char kTrackNotes[] = "NoteList";       // of kNote
inline constexpr char kTrackPitchLine[] = "PitchLine";  // of kPitchPoint; null or absent when none

inline constexpr char kNote[] = "Vynoa.Model.VNNote";
inline constexpr char kNoteStart[] = "Start";  // Int32, ticks
inline constexpr char kNoteWidth[] = "Width";  // Int32, ticks
inline constexpr char kNoteKey[] = "Key";      // Int32
inline constexpr char kNoteLyric[] = "Lyric";  // String or null
inline constexpr char kNoteSkip[] = "Skip";    // Int32

inline constexpr char kPitchPoint[] = "Vynoa.Model.VNPitchPoint";
inline constexpr char kPitchPointPos[] = "Pos";      // Int32, song ticks
inline constexpr char kPitchPointValue[] = "Value";  // Int32

// The generic list of the .NET runtime.
inline constexpr char kListItems[] = "_items";
inline constexpr char kListSize[] = "_size";  // Int32
}  // namespace LegacyNames

// Reads the model from the graph's root. Refuses (false, with Error()) a root
// that is not the model, a missing member, a member of another kind or
// primitive type than the names above say, a null where a value is needed, a
// cycle, nesting deeper than 64 objects, and graphs that make it read far
// more than they hold (objects shared many times over): the work stays
// linear in the stream's size.
class LegacyModelMapper {
public:
    static constexpr int kMaxDepth = 64;

    explicit LegacyModelMapper(const NrbfGraph& graph) : graph_(graph) {}

    bool Map(VNAppModel* model);
    // Why the last Map failed (a fixed text), or null.
    const char* Error() const { return error_; }

private:
    const NrbfGraph& graph_;
    const char* error_ = nullptr;
};

}  // namespace vynoa::legacy
