// Feeds arbitrary bytes to the MIDI file reader through MidiFile::loadFrom:
// an input whose first byte is 'M' is read as a binary Standard MIDI File,
// any other as MIDI byte text. A file that reads is paired, numbered, sorted
// and written to memory; the written bytes must read again, holding the same
// tracks and the same events (the writer ends each track with exactly one
// end of track).
//
// Seed corpus: tests/data/midi (byte text and binary files) and the files
// the MIDI tests write, which they copy into the folder named by
// VYNOA_MIDI_CORPUS, e.g.
//   mkdir -p build-fuzz/corpus/midi_reader
//   cp tests/data/midi/* build-fuzz/corpus/midi_reader/
//   VYNOA_MIDI_CORPUS=$PWD/build-fuzz/corpus/midi_reader ctest --test-dir build -R test_midi
//   build-fuzz/tools/fuzz/fuzz_midi_reader -max_total_time=300 build-fuzz/corpus/midi_reader

#include "midi/MidiFile.h"

#include <glog/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Events of a track other than its ends of track.
int CountMessages(const vynoa::MidiTrackEvents& track) {
    int count = 0;
    for (const vynoa::MidiTimedEvent& event : track) {
        count += event.isTrackEnd() ? 0 : 1;
    }
    return count;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        FLAGS_minloglevel = 3;
        return true;
    }();
    (void)quiet;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    vynoa::MidiFile file(in);
    if (!file.status()) {
        return 0;
    }
    for (int t = 0; t < file.trackCount(); ++t) {
        for (const vynoa::MidiTimedEvent& event : file.track(t)) {
            // Running status is expanded: every message starts with its status byte.
            Check(event.size() > 0 && (event.statusByte() & 0x80) != 0 && event.tick() >= 0);
        }
    }
    file.pairNoteEvents();
    file.numberEvents();
    file.sortTracks();

    std::ostringstream out;
    Check(file.saveTo(out));
    std::istringstream written(out.str());
    vynoa::MidiFile again(written);
    Check(again.status());
    Check(again.trackCount() == file.trackCount());
    for (int t = 0; t < file.trackCount(); ++t) {
        const vynoa::MidiTrackEvents& before = file.track(t);
        const vynoa::MidiTrackEvents& after = again.track(t);
        Check(CountMessages(after) == CountMessages(before));
        Check(!after.empty() && after[after.size() - 1].isTrackEnd());
        for (int j = 0, k = 0; j < before.size(); ++j) {
            if (!before[j].isTrackEnd()) {
                Check(after[k++].bytes() == before[j].bytes());
            }
        }
    }
    return 0;
}
