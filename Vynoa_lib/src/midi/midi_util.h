#pragma once
// Byte helpers shared by the MIDI file reader and writer and the byte text
// converter.

#include <cstdint>
#include <string>

namespace vynoa::midi_util {

// The largest value a variable-length quantity of four bytes holds.
constexpr uint32_t kMaxVarLength = 0x0FFFFFFF;

// Appends `value` as a variable-length quantity of `groups` 7-bit groups,
// most significant first, leading zero groups dropped (one byte stays), the
// high bit set on every byte but the last. Bits above the groups are lost:
// callers bound the value first.
void AppendVarLength(uint64_t value, int groups, std::string& out);

// Appends the low `count` bytes of `value`, most significant first.
void AppendBigEndian(uint64_t value, int count, std::string& out);

// Microseconds per quarter note at |bpm|, rounded, kept within what the three
// bytes of a tempo event hold (1 ... 0xFFFFFF); 0, infinite and NaN BPM give
// the slowest tempo.
uint32_t TempoMicroseconds(double bpm);

}  // namespace vynoa::midi_util
