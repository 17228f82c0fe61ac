#pragma once
// What reading one audio file may cost, why a read failed, and the switch
// that stops a read from another thread.
//
// A user's file is outside input: its header may claim hours that are not
// there, or hide hours it does not claim. A decoder given limits checks the
// stream's own figures when it opens (a stated length past them only counts
// when the stream's packets last as long; a stream that states none has its
// packets counted up to them) and counts what really decodes while it
// reads; past a limit the open or the read fails (DecodeError::kTooLong) and
// frees what it took.

#include <atomic>
#include <cstdint>

namespace media {

struct DecodeLimits {
    // Longest stream, in seconds of audio; 0: no limit of its own.
    double maxSeconds = 0.0;
    // Most bytes of decoded samples (32-bit floats at the output format);
    // 0: only the decoder's hard cap.
    int64_t maxBytes = 0;
};

// An imported clip: two hours of audio, and no more than 3 GiB of decoded
// samples (two hours of 48 kHz stereo take 2.6 GiB; at higher device rates
// the byte limit comes first).
inline constexpr DecodeLimits kImportLimits{2.0 * 3600.0, int64_t(3) << 30};

enum class DecodeError {
    kNone,
    // Not a regular file, not an allowed audio format, no audio stream, or
    // nothing decodes.
    kUnreadable,
    // Past the limits, by the stream's packets (its stated length past them
    // too, or none stated), or by what decoded.
    kTooLong,
    // The read was stopped through its DecodeTask.
    kCancelled,
    // The samples could not be allocated.
    kOutOfMemory,
};

// Shared by the thread that reads and the one that waits for it.
struct DecodeTask {
    // Set by the waiting side: the read stops at its next packet (or its
    // next wait for input) and fails with kCancelled.
    std::atomic<bool> cancelled{false};
    // Written by the reader: the share of the stream's claimed length read
    // so far (0 ... 1), or -1 while that length is not known.
    std::atomic<float> progress{-1.0f};
};

}  // namespace media
