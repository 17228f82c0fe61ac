#pragma once
// One MIDI message at a tick of a track: its bytes (status byte first), the
// tick, the track it was read into, its sequence number and the event it is
// paired with (a note start with its note end, a switch controller's on with
// its off).

#include <string>
#include <utility>

namespace vynoa {

class MidiTimedEvent {
public:
    MidiTimedEvent() = default;
    MidiTimedEvent(int tick, std::string bytes) : bytes_(std::move(bytes)), tick_(tick) {}
    // Copies are unpaired: a pair always joins two events of one track.
    MidiTimedEvent(const MidiTimedEvent& other);
    MidiTimedEvent(MidiTimedEvent&& other) noexcept;
    MidiTimedEvent& operator=(const MidiTimedEvent& other);
    MidiTimedEvent& operator=(MidiTimedEvent&& other) noexcept;
    // Unpairs the partner, so it never points at a destroyed event.
    ~MidiTimedEvent();

    // The message, status byte first. Running status is always expanded.
    const std::string& bytes() const { return bytes_; }
    void setBytes(std::string bytes) { bytes_ = std::move(bytes); }
    int size() const { return static_cast<int>(bytes_.size()); }
    // Byte `index` (from 0) as 0..255; -1 past the end.
    int byteAt(int index) const;

    // Absolute or delta ticks, as the owning file's time state says.
    int tick() const { return tick_; }
    void setTick(int tick) { tick_ = tick; }
    int track() const { return track_; }
    void setTrack(int track) { track_ = track; }
    // 0 for events built in memory; 1, 2, 3 ... in file order after a read.
    int sequence() const { return sequence_; }
    void setSequence(int sequence) { sequence_ = sequence; }

    MidiTimedEvent* pairedEvent() const { return paired_; }
    bool isPaired() const { return paired_ != nullptr; }
    // Unpairs both events first, then pairs them with each other.
    void linkWith(MidiTimedEvent& other);
    void unlink();
    // |paired tick - tick|; 0 when unpaired.
    int pairedDuration() const;

    // The status byte, its low nibble and the two data bytes; -1 when the
    // message is too short.
    int statusByte() const { return byteAt(0); }
    int channel() const;
    int dataByte1() const { return byteAt(1); }
    int dataByte2() const { return byteAt(2); }

    // Three bytes 0x9n with a velocity above 0.
    bool isNoteStart() const;
    // Three bytes 0x8n, or 0x9n with velocity 0.
    bool isNoteEnd() const;
    bool isPolyPressure() const;
    bool isControlChange() const;
    // 0xFF, a type and at least a length byte.
    bool isMeta() const;
    // The meta type byte; -1 when not a meta message.
    int metaType() const;
    bool isTrackEnd() const { return metaType() == 0x2F; }
    bool isTrackNameMeta() const { return metaType() == 0x03; }
    bool isLyricMeta() const { return metaType() == 0x05; }
    // Meta type 0x51 with exactly three data bytes.
    bool isTempoChange() const;
    // Microseconds per quarter note; -1 when not a tempo change.
    int tempoMicroseconds() const;
    // Quarter notes per minute; -1.0 when not a tempo change or when the
    // tempo is 0 microseconds (no finite BPM).
    double tempoBpm() const;
    // The key of a note start, note end or poly-pressure message; -1 otherwise.
    int keyNumber() const;
    // The content of a meta message (after its type and length bytes), as
    // stored: track names and lyrics are whatever encoding the file used.
    // Empty for other messages.
    std::string metaText() const;

private:
    std::string bytes_;
    int tick_ = 0;
    int track_ = 0;
    int sequence_ = 0;
    MidiTimedEvent* paired_ = nullptr;
};

}  // namespace vynoa
