#pragma once
// The bytes of one singing track as a project file holds them (a
// vynoa.proto.SingingTrack message, packed into the work's track list), read
// and written without building protobuf message objects. A large song holds
// tens of thousands of notes and millions of curve points: as messages, each
// would be an object of its own, built and freed on every load and save.
//
// Writing gives the bytes protobuf's serializer gives for the same message
// (fields in number order, fields at their default value left out), so files
// stay byte-identical. Reading accepts and refuses what protobuf's parser
// does: truncated data, overlong varints, wire type 6 or 7, an unmatched end
// of group, nesting past protobuf's depth limit and strings that are not
// valid UTF-8 are refused; unknown fields and known fields of another wire
// type are skipped; of a field given twice the last value holds, and a
// repeated vibrato merges into the first.

#include <QtGlobal>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vynoa {

class CurveContainer;
class SingTrack;

class SingingTrackWire {
public:
    // One entry of a saved point list (vynoa.proto.LineParamNode).
    struct Point {
        qint32 pos = 0;
        float value = 0.0f;
    };
    struct VibratoFields {
        float frequency = 0.0f;
        float amplitude = 0.0f;
        float phase = 0.0f;
        float start = 0.0f;
        float end = 0.0f;
        float attack_x = 0.0f;
        float attack_y = 0.0f;
        float release_x = 0.0f;
        float release_y = 0.0f;
    };
    // The fields of a note the loader reads; the others are skipped.
    struct NoteFields {
        qint32 start_pos = 0;
        qint32 width_pos = 0;
        qint32 key_index = 0;
        std::string_view lyric;
        std::string_view pronouncing;
        qint32 user_consonant_len = 0;
        qint32 user_sp_len = 0;
        bool has_vibrato = false;
        VibratoFields vibrato;
    };
    struct PatternFields {
        std::string_view name;
        qint32 real_pos = 0;
        qint32 real_dur = 0;
        qint32 play_pos = 0;
        qint32 play_dur = 0;
        bool is_mute = false;
        std::vector<NoteFields> notes;
        std::vector<Point> pitch;
        std::vector<Point> volume;
        std::vector<Point> power;
    };
    struct TrackFields {
        float volume = 0.0f;
        float pan = 0.0f;
        bool mute = false;
        std::string_view name;
        bool solo = false;
        std::string_view color;
        std::string_view ai_singer_id;
        bool is_reverb_open = false;
        qint32 reverb_type = 0;
        float reverb_db = 0.0f;
    };
    // Called once per pattern, in file order, as soon as it is read. The
    // fields (and their string views into the parsed bytes) are valid only
    // during the call. It may throw; the exception leaves Parse.
    using PatternVisitor = std::function<void(const PatternFields&)>;

    // Reads the message in `bytes`: the track's own fields into `track`, each
    // pattern to `on_pattern`. False when protobuf's parser would refuse the
    // bytes (patterns read before the fault have been visited).
    static bool Parse(std::string_view bytes, TrackFields* track, const PatternVisitor& on_pattern);

    // The message of `track` as the project file saves it: the track's
    // settings and, for each singing pattern, its geometry, its notes and the
    // edited runs of its curves as point lists (every edited tick, and a
    // point holding the end-of-run marker -1 after each run that ends before
    // the last tick). Notes and curves are read from a snapshot taken under
    // each pattern's lock, so the track may be saved off the UI thread.
    // Replaces `out`'s contents; this object's buffers (and `out`'s) are kept
    // for the next call, so the tracks of one save reuse the same memory.
    void Serialize(const SingTrack& track, std::string* out);
    // The point lists alone (fields of a SingingPattern message) for curves
    // whose first entry lies at song tick `pattern_pos`.
    static std::string SerializeCurves(const CurveContainer& curves, qint64 pattern_pos);

private:
    std::string pattern_buffer_;
    std::string note_buffer_;
};

}  // namespace vynoa
