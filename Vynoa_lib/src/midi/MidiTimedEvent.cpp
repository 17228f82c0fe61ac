/*
 * Holds one message as raw bytes with its tick, and answers questions about it by decoding those
 * bytes on demand. Two events can be linked as a pair through pointers to each other; linking,
 * unlinking, assignment and destruction keep both sides in step. A link belongs to the object at
 * its address, so neither copies nor moves carry it over.
 */
#include "midi/MidiTimedEvent.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace vynoa {

MidiTimedEvent::MidiTimedEvent(const MidiTimedEvent& other)
    : bytes_(other.bytes_), tick_(other.tick_), track_(other.track_), sequence_(other.sequence_) {}

// The link stays with the source, whose partner still points there. Pairing therefore has to come
// after any step that moves events.
MidiTimedEvent::MidiTimedEvent(MidiTimedEvent&& other) noexcept
    : bytes_(std::move(other.bytes_)), tick_(other.tick_), track_(other.track_), sequence_(other.sequence_) {}

MidiTimedEvent& MidiTimedEvent::operator=(const MidiTimedEvent& other) {
    // Without this test, assigning an event to itself would cut its link.
    if (this != &other) {
        unlink();
        bytes_ = other.bytes_;
        tick_ = other.tick_;
        track_ = other.track_;
        sequence_ = other.sequence_;
    }
    return *this;
}

MidiTimedEvent& MidiTimedEvent::operator=(MidiTimedEvent&& other) noexcept {
    if (this != &other) {
        unlink();
        bytes_ = std::move(other.bytes_);
        tick_ = other.tick_;
        track_ = other.track_;
        sequence_ = other.sequence_;
    }
    return *this;
}

// Clears the partner's pointer, which would otherwise refer to a destroyed event.
MidiTimedEvent::~MidiTimedEvent() { unlink(); }

int MidiTimedEvent::byteAt(int index) const {
    // -1 cannot be mistaken for data, since real bytes come back as 0 to 255.
    if (index < 0 || index >= size()) {
        return -1;
    }
    return static_cast<unsigned char>(bytes_[static_cast<size_t>(index)]);
}

void MidiTimedEvent::linkWith(MidiTimedEvent& other) {
    if (&other == this) {
        return;
    }
    // Both events drop their former partners first. If A is linked with B and then with C, B ends
    // up unpaired instead of still pointing at A.
    unlink();
    other.unlink();
    paired_ = &other;
    other.paired_ = this;
}

void MidiTimedEvent::unlink() {
    if (paired_ != nullptr) {
        if (paired_->paired_ == this) {
            paired_->paired_ = nullptr;
        }
        paired_ = nullptr;
    }
}

// Meaningful with absolute ticks only: 100 and 580 give 480 from either side. A result of 0 means
// no partner or a partner on the same tick.
int MidiTimedEvent::pairedDuration() const {
    if (paired_ == nullptr) {
        return 0;
    }
    // Built events may hold any int tick; the difference is clamped, never overflowed.
    const int64_t difference = std::llabs(static_cast<int64_t>(paired_->tick_) - tick_);
    return difference > INT_MAX ? INT_MAX : static_cast<int>(difference);
}

int MidiTimedEvent::channel() const {
    const int status = statusByte();
    // Takes the low four bits of any status, so a meta event reports 15; check the kind of message
    // first.
    return status < 0 ? -1 : (status & 0x0F);
}

bool MidiTimedEvent::isNoteStart() const {
    return size() == 3 && (statusByte() & 0xF0) == 0x90 && dataByte2() != 0;
}

bool MidiTimedEvent::isNoteEnd() const {
    if (size() != 3) {
        return false;
    }
    const int high = statusByte() & 0xF0;
    return high == 0x80 || (high == 0x90 && dataByte2() == 0);
}

bool MidiTimedEvent::isPolyPressure() const { return size() == 3 && (statusByte() & 0xF0) == 0xA0; }

bool MidiTimedEvent::isControlChange() const { return size() == 3 && (statusByte() & 0xF0) == 0xB0; }

// Three bytes are the least a meta message can have: status, type and one length byte.
bool MidiTimedEvent::isMeta() const { return size() >= 3 && statusByte() == 0xFF; }

int MidiTimedEvent::metaType() const { return isMeta() ? byteAt(1) : -1; }

bool MidiTimedEvent::isTempoChange() const { return size() == 6 && metaType() == 0x51; }

int MidiTimedEvent::tempoMicroseconds() const {
    if (!isTempoChange()) {
        return -1;
    }
    // 07 A1 20 gives 500,000.
    return (byteAt(3) << 16) | (byteAt(4) << 8) | byteAt(5);
}

double MidiTimedEvent::tempoBpm() const {
    const int microseconds = tempoMicroseconds();
    // Covers events that are not tempo changes and a stored tempo of zero, which would otherwise
    // divide by zero.
    if (microseconds <= 0) {
        return -1.0;
    }
    return 60000000.0 / microseconds;
}

int MidiTimedEvent::keyNumber() const {
    return (isNoteStart() || isNoteEnd() || isPolyPressure()) ? dataByte1() : -1;
}

std::string MidiTimedEvent::metaText() const {
    if (!isMeta()) {
        return {};
    }
    // The length takes bytes 2..5 (from 0) and ends at the first byte whose
    // high bit is clear.
    int index = 2;
    while (index < 5 && index < size() && (byteAt(index) & 0x80) != 0) {
        ++index;
    }
    // Moves from the last length byte to the first byte of text: index 3 for a one-byte length, 4
    // for a length such as 81 00. With no text behind it the result is empty.
    ++index;
    if (index >= size()) {
        return {};
    }
    return bytes_.substr(static_cast<size_t>(index));
}

}  // namespace vynoa
