/*
 * Turns the bytes of a MIDI file into tracks of timed events and back. Loading gathers the whole
 * input in one string first, converting byte text when needed, and a reader then walks it with a
 * position and a movable limit. Saving goes the other way: the complete file is built in memory
 * before the stream sees a byte. In between, builders append messages, and passes over the tracks
 * sort, pair, number or switch between absolute and delta ticks. The flag for the tick mode is
 * shared state: sorting, conversion and writing all depend on it matching what the events hold.
 */
#include "midi/MidiFile.h"

#include "midi/MidiByteText.h"
#include "midi/midi_util.h"

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <exception>
#include <istream>
#include <ostream>
#include <sstream>

namespace vynoa {

namespace {

constexpr size_t kNewFileEvents = 1000;
constexpr int kAppendedTrackEvents = 10000;
// A track chunk reserves room for half its length in events, at most this:
// the length comes from the file, so it must not decide the allocation.
constexpr size_t kMaxReservedEvents = 65536;
constexpr size_t kWrittenTrackBytes = 123456;
// The header stores the track count in 16 bits.
constexpr size_t kMaxTracks = 0xFFFF;

// Indexed by the position within a four-letter chunk tag, 0 to 3.
const char* const kOrdinals[] = {"first", "second", "third", "fourth"};

// A 32-bit wrap of a 64-bit tick sum, so that delta and absolute ticks of
// built events (which may hold any int) convert back and forth exactly.
int WrapTick(int64_t value) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Logs only; the caller decides what follows. The writer goes on to fail on the negative value,
// while toDeltaTimes stores it.
void ReportNegativeDelta(int64_t delta) {
    LOG(ERROR) << "ProjectError: negative delta tick value: " << delta;
    LOG(ERROR) << "Timestamps must be sorted first" << " (use MidiFile::sortTracks() before writing).";
}

// Variable-length quantities hold 28 bits; larger values are written as the
// largest (only a built text longer than 256 MiB could be one).
void AppendVarLength(uint64_t value, std::string& out) {
    if (value > midi_util::kMaxVarLength) {
        LOG(ERROR) << "ProjectError: number too large to convert to VLV";
        value = midi_util::kMaxVarLength;
    }
    midi_util::AppendVarLength(value, 4, out);
}

// A delta time or a sysex length as written: false (nothing appended) when
// the value does not fit the format's four bytes, so that a file is never
// written with an event moved to another tick.
bool AppendCheckedVarLength(int64_t value, std::string& out) {
    // Tested as a signed value before the cast, since a negative number turned into uint64_t would
    // become a huge one. Seven bits go into each byte: 480 is 3 * 128 + 96 and is written as 83
    // 60, and 28 bits end at 268,435,455.
    if (value < 0 || value > static_cast<int64_t>(midi_util::kMaxVarLength)) {
        LOG(ERROR) << "ProjectError: number too large to convert to VLV: " << value;
        return false;
    }
    midi_util::AppendVarLength(static_cast<uint64_t>(value), 4, out);
    return true;
}

// Reads the binary layout out of a byte buffer. Every read is checked against
// a limit: the input's end, or within a track the end of its chunk.
class BinaryReader {
public:
    // Keeps references to both strings, so they must outlive the reader. Throughout, pos_ <=
    // limit_ <= data_.size() holds, which is what lets the subtractions of these values go without
    // a check for wrapping.
    BinaryReader(const std::string& data, const std::string& source_name)
        : data_(data), source_name_(source_name), limit_(data.size()) {}

    // Consumes the input strictly in file order: tag, header length, format, track count,
    // division, then the track chunks. The old tracks are cleared only once the header has been
    // accepted.
    bool read(std::vector<MidiTrackEvents>& tracks, int& resolution, bool& frame_based) {
        if (!readTag("MThd", false) || !readHeaderLength()) {
            return false;
        }
        uint32_t format = 0;
        uint32_t track_count = 0;
        uint32_t division = 0;
        if (!readNumber(2, format) || !readNumber(2, track_count)) {
            return false;
        }
        // Format 0 means exactly one track, so a count of 0 fails here as well; format 1 accepts
        // any count, including 0.
        if (format == 0 && track_count != 1) {
            LOG(ERROR) << "ProjectError: Type 0 MIDI file can only contain one track";
            LOG(ERROR) << "Instead track count is: " << track_count;
            return false;
        }
        if (format > 1) {
            LOG(ERROR) << "ProjectError: cannot handle a type-" << format << " MIDI file";
            return false;
        }
        if (!readNumber(2, division)) {
            return false;
        }
        resolution = ResolutionOf(division);
        frame_based = (division & 0x8000) != 0;

        // Tracks are made as their chunks are met: the count only says how
        // many chunks to look for.
        tracks.clear();
        for (uint32_t i = 0; i < track_count; ++i) {
            if (!readTrack(static_cast<int>(i), tracks)) {
                return false;
            }
        }
        return true;
    }

private:
    // The top bit selects the meaning. 0x01E0 is plain 480 ticks per quarter note; 0xE728 has the
    // high byte 231, so the rate is 256 - 231 = 25, and with 40 subframes the result is 1000 ticks
    // per second.
    static int ResolutionOf(uint32_t division) {
        if ((division & 0x8000) == 0) {
            return static_cast<int>(division);
        }
        // Frame-based: the high byte is minus the frame rate, the low byte the
        // subframes per frame; the resolution becomes ticks per second.
        const int rate = 256 - static_cast<int>(division >> 8);
        // An unusual rate is only worth a warning: the product below is computed the same way and
        // reading goes on.
        if (rate != 24 && rate != 25 && rate != 29 && rate != 30) {
            LOG(WARNING) << "Warning: unknown FPS: " << rate;
            LOG(WARNING) << "Using non-standard FPS: " << rate;
        }
        return rate * static_cast<int>(division & 0xFF);
    }

    // "MThd" or "MTrk", byte by byte, saying which byte was missing or wrong.
    bool readTag(const char* tag, bool in_track) {
        const char* where = in_track ? " byte in track" : " byte";
        for (int k = 0; k < 4; ++k) {
            // Uses next() rather than nextOrFail(), so that the message can name the missing
            // letter and its place.
            const int byte = next();
            if (byte < 0) {
                if (!in_track) {
                    LOG(ERROR) << "In file " << source_name_ << ": unexpected end of file.";
                }
                LOG(ERROR) << "Expecting '" << tag[k] << "' at " << kOrdinals[k] << where << ", but found nothing.";
                return false;
            }
            if (byte != tag[k]) {
                LOG(ERROR) << "File " << source_name_ << " is not a MIDI file";
                LOG(ERROR) << "Expecting '" << tag[k] << "' at " << kOrdinals[k] << where << " but got '"
                           << static_cast<char>(byte) << "'";
                return false;
            }
        }
        return true;
    }

    bool readHeaderLength() {
        uint32_t length = 0;
        if (!readNumber(4, length)) {
            return false;
        }
        // Six bytes are the three 16-bit fields that read() takes next. Any other length would put
        // the first track chunk at a different position.
        if (length != 6) {
            LOG(ERROR) << "File " << source_name_ << " is not a MIDI 1.0 Standard MIDI file.";
            LOG(ERROR) << "The header size is " << length << " bytes.";
            return false;
        }
        return true;
    }

    bool readTrack(int index, std::vector<MidiTrackEvents>& tracks) {
        uint32_t length = 0;
        if (!readTag("MTrk", true) || !readNumber(4, length)) {
            return false;
        }
        // The chunk is the declared length, cut at the input's end; the next
        // chunk starts where it ends, whatever its events did.
        const size_t available = std::min<size_t>(length, data_.size() - pos_);
        const size_t chunk_end = pos_ + available;
        // The track joins the list before its events are read, so a failure midway leaves the
        // events read so far in place.
        MidiTrackEvents& track = tracks.emplace_back();
        // Half the length is enough because an event takes at least two bytes: one of delta time
        // and one of message.
        track.reserve(static_cast<int>(std::min(available / 2, kMaxReservedEvents)));
        // While the limit is narrowed, no event can read into the next chunk. It is put back on
        // failure too, because the result is kept in a variable instead of returned at once.
        limit_ = chunk_end;
        const bool read = readEvents(index, track);
        limit_ = data_.size();
        // Steps over any bytes left behind an end of track, so the next tag is looked for at the
        // declared boundary.
        pos_ = chunk_end;
        return read;
    }

    // Running status and tick are local, so each track starts at tick 0 with no status to inherit.
    // An empty chunk gives a track without events and counts as a success.
    bool readEvents(int index, MidiTrackEvents& track) {
        int running_status = 0;
        int64_t tick = 0;
        while (pos_ < limit_) {
            uint64_t delta = 0;
            if (!readVarLength(delta)) {
                return false;
            }
            // The sum is 64 bits wide: tick is at most INT_MAX before the addition and a delta
            // adds at most 28 bits, so it cannot overflow before the check below. That check also
            // makes the later cast to int exact.
            tick += static_cast<int64_t>(delta);
            if (tick > INT_MAX) {
                LOG(ERROR) << "ProjectError: event tick is too large: " << tick;
                return false;
            }
            std::string bytes;
            if (!readEventBytes(running_status, bytes)) {
                return false;
            }
            // FF 2F ends the track even if the chunk has more bytes. The event itself is stored
            // first, so the writer meets it again.
            const bool track_end = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                   static_cast<unsigned char>(bytes[1]) == 0x2F;
            MidiTimedEvent event(static_cast<int>(tick), std::move(bytes));
            event.setTrack(index);
            track.append(std::move(event));
            if (track_end) {
                break;
            }
        }
        return true;
    }

    // Reads one message and stores it with its status spelled out. After 90 3C 40, a following 3E
    // 40 has no status byte of its own and becomes 90 3E 40. running_status is both input and
    // output and must be carried from event to event within a track.
    bool readEventBytes(int& running_status, std::string& bytes) {
        int byte = 0;
        if (!nextOrFail(byte)) {
            return false;
        }
        if ((byte & 0x80) != 0) {
            running_status = byte;
            bytes.push_back(static_cast<char>(byte));
        } else {
            // Zero can stand for "none yet" because a real status byte has its high bit set.
            if (running_status == 0) {
                LOG(ERROR) << "ProjectError: running command with no previous command";
                return false;
            }
            // Meta and sysex statuses are remembered like the others, so a data byte right after
            // such an event is refused here instead of being attached to an older channel message.
            if (running_status >= 0xF0) {
                LOG(ERROR) << "ProjectError: running status not permitted with meta and sysex" << " event.";
                LOG(ERROR) << "Byte is 0x" << std::hex << byte;
                return false;
            }
            bytes.push_back(static_cast<char>(running_status));
            bytes.push_back(static_cast<char>(byte));
        }

        const int status = running_status;
        // For channel messages the high four bits give the kind and the low four the channel. The
        // sizes passed below count the status byte.
        switch (status & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            return readDataBytes(3, bytes);
        case 0xC0:
        case 0xD0:
            return readDataBytes(2, bytes);
        default:
            break;
        }
        // The stored form is the status byte followed by the content. F0 03 7E 01 F7 in the file
        // is kept as F0 7E 01 F7.
        if (status == 0xF0 || status == 0xF7) {
            // The length is not stored: the writer writes it from the size.
            uint64_t length = 0;
            return readVarLength(length) && readContent(length, bytes);
        }
        if (status == 0xFF) {
            return readMeta(bytes);
        }
        return true;  // any other system message is its status byte alone
    }

    // Completes a channel message to `size` bytes.
    bool readDataBytes(size_t size, std::string& bytes) {
        // The loop starts from the current size because bytes holds one byte after an explicit
        // status but already two under running status.
        while (bytes.size() < size) {
            int byte = 0;
            if (!nextOrFail(byte)) {
                return false;
            }
            // A high bit here means a new status arrived before the message was complete.
            if ((byte & 0x80) != 0) {
                LOG(ERROR) << "MIDI data byte too large: " << byte;
                return false;
            }
            bytes.push_back(static_cast<char>(byte));
        }
        return true;
    }

    // A meta message keeps its type and length bytes.
    bool readMeta(std::string& bytes) {
        // Decodes the length itself instead of calling readVarLength, because the raw length bytes
        // must be stored too: metaText() skips over them and the writer copies them out unchanged.
        // FF 01 81 00 keeps all four bytes and gives (1 << 7) | 0 = 128 bytes of content.
        int byte = 0;
        if (!nextOrFail(byte)) {
            return false;
        }
        bytes.push_back(static_cast<char>(byte));
        uint64_t length = 0;
        for (int k = 0;; ++k) {
            if (!nextOrFail(byte)) {
                return false;
            }
            bytes.push_back(static_cast<char>(byte));
            length = (length << 7) | static_cast<uint64_t>(byte & 0x7F);
            if ((byte & 0x80) == 0) {
                break;
            }
            // The fourth length byte still asks for another one, which would exceed 28 bits.
            if (k == 3) {
                LOG(ERROR) << "ProjectError: cannot handle large VLVs";
                return false;
            }
        }
        return readContent(length, bytes);
    }

    bool readContent(uint64_t length, std::string& bytes) {
        // Compared with what remains instead of adding to pos_, and before anything is copied, so
        // an exaggerated length costs no memory.
        if (length > limit_ - pos_) {
            reportEnd();
            return false;
        }
        bytes.append(data_, pos_, static_cast<size_t>(length));
        pos_ += static_cast<size_t>(length);
        return true;
    }

    // At most four bytes (the format's 28 bits); the value is the low seven
    // bits of each, most significant first.
    bool readVarLength(uint64_t& value) {
        // For 83 60 the value goes from 3 to (3 << 7) | 0x60 = 480. The loop is left without
        // returning only if all four bytes had their high bit set.
        value = 0;
        for (int k = 0; k < 4; ++k) {
            int byte = 0;
            if (!nextOrFail(byte)) {
                return false;
            }
            value = (value << 7) | static_cast<uint64_t>(byte & 0x7F);
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        LOG(ERROR) << "VLV number is too large";
        value = 0;
        return false;
    }

    // Big-endian, so 01 E0 gives 480. A count above 4 would push the first bytes out of the 32-bit
    // value.
    bool readNumber(int count, uint32_t& value) {
        value = 0;
        for (int k = 0; k < count; ++k) {
            int byte = 0;
            if (!nextOrFail(byte)) {
                return false;
            }
            value = (value << 8) | static_cast<uint32_t>(byte);
        }
        return true;
    }

    // The cast to unsigned char keeps bytes from 0x80 up positive, so -1 can only mean that the
    // limit was reached.
    int next() { return pos_ < limit_ ? static_cast<unsigned char>(data_[pos_++]) : -1; }

    bool nextOrFail(int& byte) {
        byte = next();
        if (byte < 0) {
            reportEnd();
            return false;
        }
        return true;
    }

    void reportEnd() const {
        // The limit lies before the end of the data only inside a chunk with something behind it.
        // A last chunk that reaches the input's end is therefore reported as an end of file.
        if (limit_ < data_.size()) {
            LOG(ERROR) << "ProjectError: unexpected end of track chunk.";
        } else {
            LOG(ERROR) << "ProjectError: unexpected end of file.";
        }
    }

    const std::string& data_;
    const std::string& source_name_;
    size_t pos_ = 0;
    size_t limit_;
};

// Reads what is left of the stream. Its size is the only bound: the bytes are
// all there before any length in them is believed.
std::string ReadAll(std::istream& in) {
    std::string data;
    std::array<char, 65536> chunk;
    // The final partial block makes read() fail but still sets gcount(): 70,000 bytes arrive as
    // 65,536 and then 4,464. The pass after that gets nothing and ends the loop.
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        data.append(chunk.data(), static_cast<size_t>(in.gcount()));
    }
    return data;
}

// Switch controllers (sustain, portamento, sostenuto, soft, legato, hold 2,
// the general-purpose buttons, local control) pair an on with its off.
int SwitchSlot(int controller) {
    // Packs the controllers into slots without gaps: 64 to 69 become 0 to 5, 80 to 90 become 6 to
    // 16, and 122 becomes 17. That makes 18 slots, which kSwitches in PairTrack must match; -1
    // marks a controller that is not a switch.
    if (controller >= 64 && controller <= 69) {
        return controller - 64;
    }
    if (controller >= 80 && controller <= 90) {
        return controller - 80 + 6;
    }
    return controller == 122 ? 17 : -1;
}

// Walks one track once in its stored order, so the events should be sorted by time first. The
// tables hold pointers into the track, which must not be changed while this runs. The result
// counts note pairs only, not switch pairs.
int PairTrack(MidiTrackEvents& track) {
    constexpr int kSwitches = 18;
    enum class SwitchState { kUnknown, kOff, kOn };
    struct Switch {
        MidiTimedEvent* event = nullptr;
        SwitchState state = SwitchState::kUnknown;
    };
    // One stack of open starts for each channel and key; channel 2, key 60 is at 2 * 128 + 60 =
    // 316.
    std::vector<std::vector<MidiTimedEvent*>> starts(16 * 128);
    std::vector<Switch> switches(16 * kSwitches);
    int pairs = 0;
    for (MidiTimedEvent& event : track) {
        // Clears both ends of an old link when its first event is met. New links join events
        // already visited, so this call cannot cut one later in the walk.
        event.unlink();
        const int channel = event.channel();
        if (event.isNoteStart()) {
            // A note start has three bytes, so channel is 0 to 15 here, and the mask keeps the
            // index in range even if a built event holds a key byte above 127.
            starts[static_cast<size_t>(channel * 128 + (event.keyNumber() & 0x7F))].push_back(&event);
        } else if (event.isNoteEnd()) {
            auto& stack = starts[static_cast<size_t>(channel * 128 + (event.keyNumber() & 0x7F))];
            // An end without an open start is ignored. With starts at ticks 0 and 10 and ends at
            // 20 and 30, the pairs are 10 with 20 and 0 with 30.
            if (!stack.empty()) {
                stack.back()->linkWith(event);
                stack.pop_back();
                ++pairs;
            }
        } else if (event.isControlChange()) {
            const int slot = SwitchSlot(event.dataByte1());
            if (slot < 0) {
                continue;
            }
            Switch& s = switches[static_cast<size_t>(channel * kSwitches + slot)];
            // Values from 64 up count as on, lower ones as off.
            const bool on = event.dataByte2() >= 64;
            // Only a change of state matters. For the values 127, 100, 0 the second "on" is passed
            // over and the first is linked with the 0; an "off" with no "on" before it links
            // nothing.
            if (s.state == SwitchState::kOn && !on) {
                s.event->linkWith(event);
                s.state = SwitchState::kOff;
                s.event = &event;
            } else if (s.state != SwitchState::kOn && on) {
                s.event = &event;
                s.state = SwitchState::kOn;
            }
        }
    }
    return pairs;
}

}  // namespace

MidiFile::MidiFile() { reset(); }

// Delegates to the default constructor, so the file has its one empty track even when the read
// fails early.
MidiFile::MidiFile(std::istream& in) : MidiFile() { loadFrom(in); }

bool MidiFile::loadFrom(std::istream& in) {
    bool read = false;
    try {
        std::string data;
        // peek() leaves the byte in the stream, so either branch sees the input from its first
        // byte.
        if (in.peek() == 'M') {
            data = ReadAll(in);
        } else {
            std::ostringstream converted;
            MidiByteText().convertToBinary(in, converted);
            data = converted.str();
        }
        // Checks the converted text as well, since its bytes go through the same binary reader. An
        // empty result also stops here, before data[0] is read.
        if (data.empty() || data[0] != 'M') {
            LOG(ERROR) << "Bad MIDI data input";
        } else {
            read = parseBinary(data);
        }
    } catch (const std::exception& e) {
        // Only allocation can throw here; the read fails like any other.
        LOG(ERROR) << "ProjectError: cannot read the MIDI data: " << e.what();
        read = false;
    }
    status_ = read;
    return read;
}

bool MidiFile::parseBinary(const std::string& data) {
    // The reader sums deltas into absolute ticks and makes no links, so the flags are set to match
    // before it fills the tracks.
    absolute_ticks_ = true;
    paired_ = false;
    frame_based_ = false;
    BinaryReader reader(data, source_name_);
    if (!reader.read(tracks_, resolution_, frame_based_)) {
        return false;
    }
    // Numbered before any sort can run, so the sequence numbers record the order in the file.
    numberEvents();
    return true;
}

bool MidiFile::saveTo(std::ostream& out) const {
    try {
        std::string bytes;
        // Building everything first means that a file that cannot be represented leaves the stream
        // untouched.
        if (!serialize(bytes)) {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    } catch (const std::exception& e) {
        LOG(ERROR) << "ProjectError: cannot write the MIDI data: " << e.what();
        return false;
    }
}

// Appends the header and one chunk per track to out. On failure out holds a partial file, which
// the caller must drop, as saveTo does.
bool MidiFile::serialize(std::string& out) const {
    if (tracks_.size() > kMaxTracks) {
        LOG(ERROR) << "ProjectError: cannot write more than " << kMaxTracks << " tracks";
        return false;
    }
    out += "MThd";
    midi_util::AppendBigEndian(6, 4, out);
    midi_util::AppendBigEndian(tracks_.size() == 1 ? 0 : 1, 2, out);
    midi_util::AppendBigEndian(tracks_.size(), 2, out);
    midi_util::AppendBigEndian(static_cast<uint64_t>(resolution_), 2, out);

    std::string buffer;
    buffer.reserve(kWrittenTrackBytes);
    for (const MidiTrackEvents& track : tracks_) {
        buffer.clear();
        // Finds the last event that has bytes. Empty events behind it must not keep a real end of
        // track from being recognised as the last event.
        int last = track.size() - 1;
        while (last >= 0 && track[last].size() == 0) {
            --last;
        }
        // A skipped event (empty, or an end of track before the last event)
        // takes no time away from the events after it.
        int64_t previous_tick = 0;  // absolute ticks: the last written event's
        int64_t carried = 0;        // delta ticks: the skipped events' deltas
        bool ended = false;
        for (int j = 0; j <= last; ++j) {
            const MidiTimedEvent& event = track[j];
            if (event.size() == 0 || (event.isTrackEnd() && j != last)) {
                // Matters for delta ticks only: with deltas 10, 5 (skipped) and 20, the third
                // event is written with 25 and keeps its place in time. With absolute ticks
                // previous_tick simply stays at the last written event.
                carried += event.tick();
                continue;
            }
            const int64_t delta = absolute_ticks_ ? event.tick() - previous_tick : carried + event.tick();
            previous_tick = event.tick();
            carried = 0;
            // Adds the hint about sorting to the log; the check right after this refuses the value
            // and ends the write.
            if (delta < 0) {
                ReportNegativeDelta(delta);
            }
            if (!AppendCheckedVarLength(delta, buffer)) {
                return false;
            }
            const int status = event.statusByte();
            if (event.isTrackEnd()) {
                // The last event ends the track at its own tick.
                buffer.append("\xFF\x2F\x00", 3);
                ended = true;
            } else if (status == 0xF0 || status == 0xF7) {
                buffer.push_back(static_cast<char>(status));
                // The stored sysex has no length, so it is derived from the size without the
                // status byte: F0 7E 01 F7 is written with length 3.
                if (!AppendCheckedVarLength(static_cast<int64_t>(event.size()) - 1, buffer)) {
                    return false;
                }
                buffer.append(event.bytes(), 1, std::string::npos);
            } else {
                // Channel messages carry their full status and meta messages their own length
                // bytes, so both can be copied as stored.
                buffer += event.bytes();
            }
        }
        // Covers empty tracks too: the added end of track has delta 0 and falls on the tick of the
        // last written event.
        if (!ended) {
            buffer.append("\x00\xFF\x2F\x00", 4);
        }
        // The chunk length field has four bytes.
        if (buffer.size() > UINT32_MAX) {
            LOG(ERROR) << "ProjectError: a track is too large to write";
            return false;
        }
        out += "MTrk";
        midi_util::AppendBigEndian(buffer.size(), 4, out);
        out += buffer;
    }
    return true;
}

int MidiFile::appendTrack() {
    tracks_.emplace_back();
    tracks_.back().reserve(kAppendedTrackEvents);
    return trackCount() - 1;
}

// The common path of the builders. The tick is handed on as given whichever tick mode the file is
// in, so events meant for absolute ticks must be added before toDeltaTimes.
int MidiFile::appendBuilt(int track, int tick, std::string bytes) {
    if (track < 0 || track >= trackCount()) {
        LOG(ERROR) << "ProjectError: no track " << track << " to add an event to";
        return -1;
    }
    MidiTimedEvent event(tick, std::move(bytes));
    event.setTrack(track);
    return tracks_[static_cast<size_t>(track)].append(std::move(event));
}

int MidiFile::appendTextMeta(int track, int tick, int type, const std::string& text) {
    std::string bytes{'\xFF', static_cast<char>(type & 0x7F)};
    // The length counts bytes, not characters. For "Piano" as a track name the message is FF 03 05
    // followed by the five letters.
    AppendVarLength(text.size(), bytes);
    bytes += text;
    return appendBuilt(track, tick, std::move(bytes));
}

int MidiFile::appendTrackNameEvent(int track, int tick, const std::string& text) {
    return appendTextMeta(track, tick, 0x03, text);
}

int MidiFile::appendLyricEvent(int track, int tick, const std::string& text) {
    return appendTextMeta(track, tick, 0x05, text);
}

int MidiFile::appendNoteOnEvent(int track, int tick, int channel, int key, int velocity) {
    // Values are masked, not clamped: velocity 200 becomes 72, and 128 becomes 0, which makes the
    // event a note end.
    return appendBuilt(track, tick,
                       {static_cast<char>(0x90 + (channel & 0x0F)), static_cast<char>(key & 0x7F),
                        static_cast<char>(velocity & 0x7F)});
}

int MidiFile::appendNoteOffEvent(int track, int tick, int channel, int key) {
    // isNoteEnd() accepts this form, so pairing treats it like a message with status 0x80.
    return appendNoteOnEvent(track, tick, channel, key, 0);
}

int MidiFile::appendProgramEvent(int track, int tick, int channel, int program) {
    return appendBuilt(track, tick,
                       {static_cast<char>(0xC0 + (channel & 0x0F)), static_cast<char>(program & 0x7F)});
}

int MidiFile::appendTempoEvent(int track, int tick, double bpm) {
    std::string bytes{'\xFF', '\x51', '\x03'};
    // 120 BPM is 500,000 microseconds, giving FF 51 03 07 A1 20, the six bytes that
    // isTempoChange() looks for.
    midi_util::AppendBigEndian(midi_util::TempoMicroseconds(bpm), 3, bytes);
    return appendBuilt(track, tick, std::move(bytes));
}

void MidiFile::sortTracks() {
    // A delta is relative to the event before it, so reordering deltas would change the timing of
    // the track.
    if (!absolute_ticks_) {
        LOG(WARNING) << "Warning: Sorting only allowed in absolute tick mode.";
        return;
    }
    for (MidiTrackEvents& track : tracks_) {
        track.sort();
    }
}

// Each track is paired by itself, so a start in one track is not matched with an end in another.
int MidiFile::pairNoteEvents() {
    int pairs = 0;
    for (MidiTrackEvents& track : tracks_) {
        pairs += PairTrack(track);
    }
    paired_ = true;
    return pairs;
}

void MidiFile::numberEvents() {
    // The counter runs on across tracks: with three and two events they get 1 to 3 and 4 to 5.
    int sequence = 0;
    for (MidiTrackEvents& track : tracks_) {
        for (MidiTimedEvent& event : track) {
            event.setSequence(++sequence);
        }
    }
}

void MidiFile::toDeltaTimes() {
    if (!absolute_ticks_) {
        return;
    }
    for (MidiTrackEvents& track : tracks_) {
        int64_t previous = 0;
        for (int j = 0; j < track.size(); ++j) {
            MidiTimedEvent& event = track[j];
            const int64_t tick = event.tick();
            // The first event keeps its tick, which already is its distance from zero. Ticks 10,
            // 30, 25 become 10, 20, -5, with the last one logged but still stored, so that
            // converting back gives 25 again.
            if (j > 0) {
                const int64_t delta = tick - previous;
                if (delta < 0) {
                    ReportNegativeDelta(delta);
                }
                event.setTick(WrapTick(delta));
            }
            // Holds the absolute tick read before setTick overwrote it; reading it back from the
            // event would give a delta.
            previous = tick;
        }
    }
    absolute_ticks_ = false;
}

void MidiFile::toAbsoluteTimes() {
    if (absolute_ticks_) {
        return;
    }
    for (MidiTrackEvents& track : tracks_) {
        int64_t sum = 0;
        for (MidiTimedEvent& event : track) {
            sum += event.tick();
            // The sum itself is left unwrapped and only the stored tick is cut to 32 bits. For
            // ticks INT_MIN and INT_MAX the stored delta is -1, and INT_MIN - 1 wraps back to
            // INT_MAX.
            event.setTick(WrapTick(sum));
        }
    }
    absolute_ticks_ = true;
}

// The resolution, the frame-based flag, the source name and the status keep their values.
void MidiFile::reset() {
    tracks_.clear();
    tracks_.emplace_back();
    tracks_.back().reserve(static_cast<int>(kNewFileEvents));
    absolute_ticks_ = true;
    paired_ = false;
}

}  // namespace vynoa
