/*
 * Encodes integers as the byte sequences MIDI uses, appended to the caller's string, and converts
 * a BPM to a tempo event's microsecond count.
 */
#include "midi/midi_util.h"

#include <cmath>

namespace vynoa::midi_util {

void AppendVarLength(uint64_t value, int groups, std::string& out) {
    bool started = false;
    for (int group = groups - 1; group >= 0; --group) {
        const auto bits = static_cast<unsigned char>((value >> (7 * group)) & 0x7F);
        // With four groups, 200 skips two zero groups and yields 0x81 0x48; group 0 is exempt, so
        // 0 still yields one byte.
        if (bits == 0 && !started && group > 0) {
            continue;
        }
        started = true;
        out.push_back(static_cast<char>(group > 0 ? (bits | 0x80) : bits));
    }
}

void AppendBigEndian(uint64_t value, int count, std::string& out) {
    for (int i = count - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

uint32_t TempoMicroseconds(double bpm) {
    constexpr double kLargest = 0xFFFFFF;
    const double speed = std::fabs(bpm);
    // Written so that NaN takes these branches too.
    if (!(speed > 0.0)) {
        return 0xFFFFFF;
    }
    // The added half makes the truncating cast round: 70 BPM gives 857143.36, kept as 857143.
    const double microseconds = 60000000.0 / speed + 0.5;
    if (!(microseconds < kLargest)) {
        return 0xFFFFFF;
    }
    return microseconds < 1.0 ? 1u : static_cast<uint32_t>(microseconds);
}

}  // namespace vynoa::midi_util
