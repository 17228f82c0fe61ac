#include "works/project/SingingTrackWire.h"

#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include "vynoa_model.pb.h"

#include <google/protobuf/stubs/common.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vynoa {
namespace {

// ---- Reading ----

constexpr int kWireVarint = 0;
constexpr int kWireFixed64 = 1;
constexpr int kWireLengthDelimited = 2;
constexpr int kWireStartGroup = 3;
constexpr int kWireEndGroup = 4;
constexpr int kWireFixed32 = 5;

// Protobuf's parser refuses messages and groups nested deeper than this.
constexpr int kMaxDepth = 100;

constexpr std::uint32_t Tag(int field, int wire_type) {
    return (static_cast<std::uint32_t>(field) << 3) | static_cast<std::uint32_t>(wire_type);
}

// ASCII needs no check beyond its bytes; anything else goes to protobuf's
// own check, so both accept the same texts.
bool IsValidUtf8(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return google::protobuf::internal::IsStructurallyValidUTF8(text.data(), static_cast<int>(text.size()));
        }
    }
    return true;
}

// A bounded cursor over the bytes of one message, with protobuf's limits:
// varints of at most 10 bytes, tags and lengths of at most 5 (a length below
// 2 GiB), nothing read past the end.
class Reader {
public:
    Reader(const char* begin, const char* end, int depth)
        : p_(reinterpret_cast<const std::uint8_t*>(begin)), end_(reinterpret_cast<const std::uint8_t*>(end)),
          depth_(depth) {}

    bool AtEnd() const { return p_ == end_; }
    int Depth() const { return depth_; }

    // A tag that starts a field: false at a malformed tag, field number 0 or
    // an end of group (which no message of the track may hold at its own
    // level).
    bool ReadFieldTag(std::uint32_t* tag) {
        if (!ReadTag(tag)) {
            return false;
        }
        return (*tag >> 3) != 0 && (*tag & 7) != kWireEndGroup;
    }

    bool ReadVarint(std::uint64_t* value) {
        std::uint64_t result = 0;
        for (int i = 0; i < 10; ++i) {
            if (p_ == end_) {
                return false;
            }
            const std::uint8_t byte = *p_++;
            result |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if (byte < 0x80) {
                *value = result;
                return true;
            }
        }
        return false;
    }

    bool ReadInt32(qint32* value) {
        std::uint64_t raw = 0;
        if (!ReadVarint(&raw)) {
            return false;
        }
        *value = static_cast<qint32>(static_cast<std::uint32_t>(raw));
        return true;
    }

    bool ReadBool(bool* value) {
        std::uint64_t raw = 0;
        if (!ReadVarint(&raw)) {
            return false;
        }
        *value = raw != 0;
        return true;
    }

    bool ReadSInt32(qint32* value) {
        std::uint64_t raw = 0;
        if (!ReadVarint(&raw)) {
            return false;
        }
        const auto n = static_cast<std::uint32_t>(raw);
        *value = static_cast<qint32>((n >> 1) ^ (~(n & 1) + 1));
        return true;
    }

    bool ReadFloat(float* value) {
        if (end_ - p_ < 4) {
            return false;
        }
        std::uint32_t bits = std::uint32_t(p_[0]) | (std::uint32_t(p_[1]) << 8) | (std::uint32_t(p_[2]) << 16) |
                             (std::uint32_t(p_[3]) << 24);
        std::memcpy(value, &bits, sizeof(bits));
        p_ += 4;
        return true;
    }

    // The bytes of a length-delimited field.
    bool ReadBytes(std::string_view* bytes) {
        std::uint32_t size = 0;
        if (!ReadSize(&size) || static_cast<std::uint64_t>(end_ - p_) < size) {
            return false;
        }
        *bytes = std::string_view(reinterpret_cast<const char*>(p_), size);
        p_ += size;
        return true;
    }

    // A string field: valid UTF-8 only, as protobuf checks proto3 strings.
    bool ReadString(std::string_view* text) { return ReadBytes(text) && IsValidUtf8(*text); }

    // A string field whose text often repeats the one before it (a note's
    // lyric or pronunciation): the same bytes as `*last`, which was found
    // valid, need no second check. A valid text becomes `*last`.
    bool ReadRepeatedString(std::string_view* text, std::string_view* last) {
        if (!ReadBytes(text)) {
            return false;
        }
        if (*text == *last) {
            return true;
        }
        if (!IsValidUtf8(*text)) {
            return false;
        }
        *last = *text;
        return true;
    }

    // A nested message: a reader over its bytes, one level deeper.
    bool ReadMessage(Reader* nested) {
        std::string_view bytes;
        if (depth_ <= 0 || !ReadBytes(&bytes)) {
            return false;
        }
        *nested = Reader(bytes.data(), bytes.data() + bytes.size(), depth_ - 1);
        return true;
    }

    // Skips the value of a field this reader does not keep.
    bool Skip(std::uint32_t tag) {
        switch (tag & 7) {
            case kWireVarint: {
                std::uint64_t ignored = 0;
                return ReadVarint(&ignored);
            }
            case kWireFixed64:
                return Advance(8);
            case kWireLengthDelimited: {
                std::string_view ignored;
                return ReadBytes(&ignored);
            }
            case kWireStartGroup:
                return SkipGroup(tag);
            case kWireFixed32:
                return Advance(4);
            default:
                return false;  // an end of group here, or wire type 6 or 7
        }
    }

private:
    bool Advance(std::ptrdiff_t count) {
        if (end_ - p_ < count) {
            return false;
        }
        p_ += count;
        return true;
    }

    // Up to 5 bytes; bits past 32 are dropped, as protobuf does.
    bool ReadTag(std::uint32_t* tag) {
        std::uint32_t result = 0;
        for (int i = 0; i < 5; ++i) {
            if (p_ == end_) {
                return false;
            }
            const std::uint8_t byte = *p_++;
            result |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
            if (byte < 0x80) {
                *tag = result;
                return true;
            }
        }
        return false;
    }

    // Up to 5 bytes and below 2 GiB.
    bool ReadSize(std::uint32_t* size) {
        std::uint32_t result = 0;
        for (int i = 0; i < 5; ++i) {
            if (p_ == end_) {
                return false;
            }
            const std::uint8_t byte = *p_++;
            if (i == 4 && byte >= 8) {
                return false;
            }
            result |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
            if (byte < 0x80) {
                *size = result;
                return true;
            }
        }
        return false;
    }

    // The fields of an unknown group up to its own end-of-group tag.
    bool SkipGroup(std::uint32_t start_tag) {
        if (--depth_ < 0) {
            return false;
        }
        for (;;) {
            std::uint32_t tag = 0;
            if (!ReadTag(&tag) || tag == 0) {
                return false;
            }
            if ((tag & 7) == kWireEndGroup) {
                ++depth_;
                return tag == start_tag + 1;
            }
            if ((tag >> 3) == 0) {
                return false;  // field number 0
            }
            if (!Skip(tag)) {
                return false;
            }
        }
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    int depth_;
};

// Reads the fields of one message in order: `read_field(tag)` reads the
// value of each (skipping what it does not keep) and says whether it could.
template <typename ReadField>
bool ReadFields(Reader& in, ReadField&& read_field) {
    while (!in.AtEnd()) {
        std::uint32_t tag = 0;
        if (!in.ReadFieldTag(&tag) || !read_field(tag)) {
            return false;
        }
    }
    return true;
}

bool ParseVibrato(Reader in, SingingTrackWire::VibratoFields* out) {
    return ReadFields(in, [&](std::uint32_t tag) {
        switch (tag) {
            case Tag(1, kWireFixed32): return in.ReadFloat(&out->frequency);
            case Tag(2, kWireFixed32): return in.ReadFloat(&out->amplitude);
            case Tag(3, kWireFixed32): return in.ReadFloat(&out->phase);
            case Tag(4, kWireFixed32): return in.ReadFloat(&out->start);
            case Tag(5, kWireFixed32): return in.ReadFloat(&out->end);
            case Tag(6, kWireFixed32): return in.ReadFloat(&out->attack_x);
            case Tag(7, kWireFixed32): return in.ReadFloat(&out->attack_y);
            case Tag(8, kWireFixed32): return in.ReadFloat(&out->release_x);
            case Tag(9, kWireFixed32): return in.ReadFloat(&out->release_y);
            default: return in.Skip(tag);
        }
    });
}

// The last lyric and pronunciation found valid in one track: a song repeats
// its texts from note to note.
struct NoteTexts {
    std::string_view lyric;
    std::string_view pronouncing;
};

bool ParseNote(Reader in, SingingTrackWire::NoteFields* out, NoteTexts* texts) {
    return ReadFields(in, [&](std::uint32_t tag) {
        switch (tag) {
            case Tag(1, kWireVarint): return in.ReadInt32(&out->start_pos);
            case Tag(2, kWireVarint): return in.ReadInt32(&out->width_pos);
            case Tag(3, kWireVarint): return in.ReadInt32(&out->key_index);
            case Tag(4, kWireLengthDelimited): return in.ReadRepeatedString(&out->lyric, &texts->lyric);
            case Tag(5, kWireLengthDelimited): return in.ReadRepeatedString(&out->pronouncing, &texts->pronouncing);
            case Tag(8, kWireVarint): return in.ReadInt32(&out->user_consonant_len);
            case Tag(13, kWireVarint): return in.ReadInt32(&out->user_sp_len);
            case Tag(12, kWireLengthDelimited): {
                // A second vibrato merges into the first.
                out->has_vibrato = true;
                Reader vibrato(nullptr, nullptr, 0);
                return in.ReadMessage(&vibrato) && ParseVibrato(vibrato, &out->vibrato);
            }
            default: return in.Skip(tag);
        }
    });
}

bool ParsePoint(Reader in, SingingTrackWire::Point* out) {
    return ReadFields(in, [&](std::uint32_t tag) {
        switch (tag) {
            case Tag(1, kWireVarint): return in.ReadSInt32(&out->pos);
            case Tag(2, kWireFixed32): return in.ReadFloat(&out->value);
            default: return in.Skip(tag);
        }
    });
}

// One element of a repeated message field, appended to `list`.
template <typename Fields, typename ParseElement>
bool ParseElementInto(Reader& in, std::vector<Fields>* list, ParseElement parse) {
    Reader element(nullptr, nullptr, 0);
    if (!in.ReadMessage(&element)) {
        return false;
    }
    list->emplace_back();
    return parse(element, &list->back());
}

bool ParsePattern(Reader in, SingingTrackWire::PatternFields* out, NoteTexts* texts) {
    const auto parse_note = [texts](Reader note, SingingTrackWire::NoteFields* fields) {
        return ParseNote(note, fields, texts);
    };
    return ReadFields(in, [&](std::uint32_t tag) {
        switch (tag) {
            case Tag(1, kWireLengthDelimited): return in.ReadString(&out->name);
            case Tag(3, kWireVarint): return in.ReadInt32(&out->real_pos);
            case Tag(4, kWireVarint): return in.ReadInt32(&out->real_dur);
            case Tag(5, kWireVarint): return in.ReadInt32(&out->play_pos);
            case Tag(6, kWireVarint): return in.ReadInt32(&out->play_dur);
            case Tag(7, kWireVarint): return in.ReadBool(&out->is_mute);
            case Tag(8, kWireLengthDelimited): return ParseElementInto(in, &out->notes, parse_note);
            case Tag(9, kWireLengthDelimited): return ParseElementInto(in, &out->pitch, ParsePoint);
            case Tag(10, kWireLengthDelimited): return ParseElementInto(in, &out->volume, ParsePoint);
            case Tag(11, kWireLengthDelimited): return ParseElementInto(in, &out->power, ParsePoint);
            case Tag(12, kWireLengthDelimited):
            case Tag(13, kWireLengthDelimited):
            case Tag(14, kWireLengthDelimited):
            case Tag(15, kWireLengthDelimited):
            case Tag(16, kWireLengthDelimited):
            case Tag(17, kWireLengthDelimited): {
                // Point lists the loader does not keep: protobuf still parses
                // them, so a malformed one refuses the file.
                Reader point(nullptr, nullptr, 0);
                SingingTrackWire::Point ignored;
                return in.ReadMessage(&point) && ParsePoint(point, &ignored);
            }
            default: return in.Skip(tag);
        }
    });
}

void ClearPattern(SingingTrackWire::PatternFields* pattern) {
    // The lists keep their capacity for the next pattern.
    pattern->name = std::string_view();
    pattern->real_pos = pattern->real_dur = pattern->play_pos = pattern->play_dur = 0;
    pattern->is_mute = false;
    pattern->notes.clear();
    pattern->pitch.clear();
    pattern->volume.clear();
    pattern->power.clear();
}

// ---- Writing ----

// The bytes of one message, written at the end of a buffer that grows as
// needed. The buffer is the caller's, so its memory serves the next message.
class Writer {
public:
    explicit Writer(std::string* buffer) : buffer_(*buffer) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { buffer_.resize(used_); }

    void Tag(int field, int wire_type) { Varint((static_cast<std::uint64_t>(field) << 3) | wire_type); }

    void Varint(std::uint64_t value) {
        char* p = Reserve(10);
        while (value >= 0x80) {
            *p++ = static_cast<char>(value | 0x80);
            value >>= 7;
        }
        *p++ = static_cast<char>(value);
        Commit(p);
    }

    // int32, bool and enum fields: left out at 0; a negative int32 is written
    // sign-extended to ten bytes, as protobuf does.
    void Int32Field(int field, qint32 value) {
        if (value != 0) {
            Tag(field, kWireVarint);
            Varint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
        }
    }

    // Left out when its bits are all 0 (so -0.0 is written), as protobuf does.
    void FloatField(int field, float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        if (bits != 0) {
            Tag(field, kWireFixed32);
            char* p = Reserve(4);
            for (int i = 0; i < 4; ++i) {
                p[i] = static_cast<char>(bits >> (8 * i));
            }
            Commit(p + 4);
        }
    }

    void BytesField(int field, const char* data, size_t size) {
        if (size == 0) {
            return;
        }
        Tag(field, kWireLengthDelimited);
        Varint(size);
        Append(data, size);
    }

    void StringField(int field, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        BytesField(field, utf8.constData(), static_cast<size_t>(utf8.size()));
    }

    // A nested message, even an empty one (an element of a repeated field).
    void MessageField(int field, const std::string& message) {
        Tag(field, kWireLengthDelimited);
        Varint(message.size());
        Append(message.data(), message.size());
    }

    void Append(const char* data, size_t size) {
        char* p = Reserve(size);
        std::memcpy(p, data, size);
        Commit(p + size);
    }

    // Room for `count` more bytes at the returned pointer; Commit says how
    // far they were written.
    char* Reserve(size_t count) {
        if (buffer_.size() - used_ < count) {
            buffer_.resize(std::max(buffer_.size() * 2, used_ + count));
        }
        return &buffer_[used_];
    }
    void Commit(char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }

private:
    std::string& buffer_;
    size_t used_ = 0;
};

// Pitch counts as edited above 0, power and volume above -1; an infinite
// value never does (the loader refuses one), and NaN passes no comparison.
bool CountsAsEdited(int curve, float value) {
    const float floor = curve == kCurvePitch ? 0.0f : CurveContainer::kNotEdited;
    return value > floor && value <= std::numeric_limits<float>::max();
}

char* PutVarint(char* p, std::uint32_t value) {
    while (value >= 0x80) {
        *p++ = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    *p++ = static_cast<char>(value);
    return p;
}

// One point list, each point a nested message of at most 11 bytes (so its
// length takes one byte).
void WritePointList(int field, int curve, const QList<float>& values, qint64 pattern_pos, Writer* out) {
    if (CurveContainer::IsSharedUnedited(values)) {
        return;  // never written since it was made: nothing to save
    }
    const char tag = static_cast<char>(Tag(field, kWireLengthDelimited));
    bool previous_edited = false;
    const float* data = values.constData();
    const qsizetype count = values.size();
    for (qsizetype i = 0; i < count; ++i) {
        const bool edited = CountsAsEdited(curve, data[i]);
        if (edited || previous_edited) {
            const auto pos = static_cast<qint32>(pattern_pos + i);
            const float value = edited ? data[i] : CurveContainer::kNotEdited;
            char* start = out->Reserve(13);
            char* p = start + 2;
            if (pos != 0) {
                *p++ = static_cast<char>(Tag(1, kWireVarint));
                const auto n = static_cast<std::uint32_t>(pos);
                p = PutVarint(p, (n << 1) ^ static_cast<std::uint32_t>(pos >> 31));
            }
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            if (bits != 0) {
                *p++ = static_cast<char>(Tag(2, kWireFixed32));
                for (int b = 0; b < 4; ++b) {
                    *p++ = static_cast<char>(bits >> (8 * b));
                }
            }
            start[0] = tag;
            start[1] = static_cast<char>(p - start - 2);
            out->Commit(p);
        }
        previous_edited = edited;
    }
}

// The three lists in field order: pitch, volume, power.
void WritePointLists(const CurveContainer& curves, qint64 pattern_pos, Writer* out) {
    WritePointList(9, kCurvePitch, curves.GetCurve(kCurvePitch), pattern_pos, out);
    WritePointList(10, kCurveVolume, curves.GetCurve(kCurveVolume), pattern_pos, out);
    WritePointList(11, kCurvePower, curves.GetCurve(kCurvePower), pattern_pos, out);
}

// The UTF-8 form of a note's text, kept while the next note has the same
// text (lyrics and pronunciations repeat through a song).
class Utf8Cache {
public:
    const QByteArray& Of(const QString& text) {
        if (text != text_) {
            text_ = text;
            utf8_ = text.toUtf8();
        }
        return utf8_;
    }

private:
    QString text_;
    QByteArray utf8_ = QByteArray("");
};

void WriteNote(const SingPattern::SavedNote& note, Utf8Cache& lyrics, Utf8Cache& pronunciations, Writer* out) {
    out->Int32Field(1, note.start);
    out->Int32Field(2, note.width);
    out->Int32Field(3, note.key);
    const QByteArray& lyric = lyrics.Of(note.lyric);
    out->BytesField(4, lyric.constData(), static_cast<size_t>(lyric.size()));
    const QByteArray& pronouncing = pronunciations.Of(note.pronouncing);
    out->BytesField(5, pronouncing.constData(), static_cast<size_t>(pronouncing.size()));
    out->Int32Field(8, note.user_consonant_len);
    out->Int32Field(13, note.user_sp_len);
}

void WritePattern(const SingPattern& pattern, Writer* out, std::string* note_buffer) {
    // Saves and backups run off the UI thread: the notes and curves come from
    // one copy taken under the pattern's lock, never the live lists the
    // editors change.
    const SingPattern::SaveSnapshot snapshot = pattern.TakeSaveSnapshot();
    out->StringField(1, pattern.GetName());
    out->Int32Field(2, proto::Singing_Pattern);
    out->Int32Field(3, snapshot.real_pos);
    out->Int32Field(4, snapshot.real_dur);
    out->Int32Field(5, snapshot.play_pos);
    out->Int32Field(6, snapshot.play_dur);
    out->Int32Field(7, pattern.IsMute() ? 1 : 0);
    Utf8Cache lyrics;
    Utf8Cache pronunciations;
    for (const auto& note : snapshot.notes) {
        {
            Writer body(note_buffer);
            WriteNote(note, lyrics, pronunciations, &body);
        }
        out->MessageField(8, *note_buffer);
    }
    WritePointLists(snapshot.curves, snapshot.real_pos, out);
}

}  // namespace

bool SingingTrackWire::Parse(std::string_view bytes, TrackFields* track, const PatternVisitor& on_pattern) {
    Reader in(bytes.data(), bytes.data() + bytes.size(), kMaxDepth);
    PatternFields pattern;
    NoteTexts texts;
    return ReadFields(in, [&](std::uint32_t tag) {
        switch (tag) {
            case Tag(1, kWireFixed32): return in.ReadFloat(&track->volume);
            case Tag(2, kWireFixed32): return in.ReadFloat(&track->pan);
            case Tag(3, kWireVarint): return in.ReadBool(&track->mute);
            case Tag(4, kWireLengthDelimited): return in.ReadString(&track->name);
            case Tag(5, kWireVarint): return in.ReadBool(&track->solo);
            case Tag(6, kWireLengthDelimited): return in.ReadString(&track->color);
            case Tag(8, kWireLengthDelimited): {
                Reader nested(nullptr, nullptr, 0);
                ClearPattern(&pattern);
                if (!in.ReadMessage(&nested) || !ParsePattern(nested, &pattern, &texts)) {
                    return false;
                }
                on_pattern(pattern);
                return true;
            }
            case Tag(9, kWireLengthDelimited): return in.ReadString(&track->ai_singer_id);
            case Tag(10, kWireVarint): return in.ReadBool(&track->is_reverb_open);
            case Tag(11, kWireVarint): return in.ReadInt32(&track->reverb_type);
            case Tag(12, kWireFixed32): return in.ReadFloat(&track->reverb_db);
            default: return in.Skip(tag);
        }
    });
}

void SingingTrackWire::Serialize(const SingTrack& track, std::string* bytes) {
    Writer out(bytes);
    out.FloatField(1, track.GetVolume());
    out.FloatField(2, track.GetPan());
    out.Int32Field(3, track.IsMute() ? 1 : 0);
    out.StringField(4, track.GetName());
    out.Int32Field(5, track.IsSolo() ? 1 : 0);
    out.StringField(6, track.GetColor());
    out.Int32Field(7, proto::Singing_Track);
    for (const auto& pattern : track.GetPatterns()) {
        if (pattern->GetType() != Track::kSing) {
            continue;
        }
        {
            Writer body(&pattern_buffer_);
            WritePattern(static_cast<const SingPattern&>(*pattern), &body, &note_buffer_);
        }
        out.MessageField(8, pattern_buffer_);
    }
    out.StringField(9, track.GetAiSingerId());
    out.Int32Field(10, track.IsReverbOpen() ? 1 : 0);
    out.Int32Field(11, track.GetReverbType());
    out.FloatField(12, track.GetReverbDb());
}

std::string SingingTrackWire::SerializeCurves(const CurveContainer& curves, qint64 pattern_pos) {
    std::string bytes;
    {
        Writer out(&bytes);
        WritePointLists(curves, pattern_pos, &out);
    }
    return bytes;
}

}  // namespace vynoa
