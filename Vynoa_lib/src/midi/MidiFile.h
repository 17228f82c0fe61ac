#pragma once
// One Standard MIDI File (formats 0 and 1) in memory: tracks of timed events
// and the resolution in ticks per quarter note.
//
// Reading never throws and never trusts a length from the file: a broken or
// hostile file gives a failed read (status() false, the reason in the log)
// and memory that grows only with the input's size. An input whose first
// byte is not 'M' is taken as MIDI byte text (MidiByteText) and converted
// first. After a read, ticks are absolute and every event carries its
// sequence number in file order.
//
// Building a file: appendTrack and the append...Event builders at absolute
// ticks, then sortTracks and saveTo (a file on disk is written from those
// bytes through the application's AtomicFileWriter, as the MIDI export
// does). The writer never uses running status and ends every track with
// exactly one end of track.
//
// Not thread-safe; one thread at a time.

#include "midi/MidiTrackEvents.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace vynoa {

class MidiFile {
public:
    // One empty track, 120 ticks per quarter note, absolute ticks, status good.
    MidiFile();
    // The same, then loadFrom(in); test status() afterwards.
    explicit MidiFile(std::istream& in);
    MidiFile(MidiFile&&) noexcept = default;
    MidiFile& operator=(MidiFile&&) noexcept = default;
    MidiFile(const MidiFile&) = delete;
    MidiFile& operator=(const MidiFile&) = delete;

    // Reads the rest of `in`: binary when its next byte is 'M', byte text
    // otherwise. Returns the new status. A failed read leaves the tracks read
    // so far; callers discard the file.
    bool loadFrom(std::istream& in);
    // Writes the file (format 0 with one track, else format 1). False when
    // it cannot be written: more than 65,535 tracks, a track over 4 GiB, or
    // a stream that fails.
    bool saveTo(std::ostream& out) const;

    // True after a good read; false after a failed one.
    bool status() const { return status_; }
    // Named in the read diagnostics ("In file ...").
    const std::string& sourceName() const { return source_name_; }
    void setSourceName(std::string name) { source_name_ = std::move(name); }

    // Ticks per quarter note; for a file with a frame-based division, ticks per
    // second (frames per second times subframes). 0 when the file says 0.
    // Written as 16 bits.
    int resolution() const { return resolution_; }
    // Makes the resolution ticks per quarter note.
    void setResolution(int resolution) {
        resolution_ = resolution;
        frame_based_ = false;
    }
    // Whether the file read had a frame-based division: its ticks count
    // time in seconds and ignore the tempo events.
    bool isFrameBased() const { return frame_based_; }
    bool isAbsoluteTicks() const { return absolute_ticks_; }
    // Set by pairNoteEvents, cleared by reading and reset.
    bool isPaired() const { return paired_; }

    int trackCount() const { return static_cast<int>(tracks_.size()); }
    // References stay valid until the next appendTrack, read or reset.
    MidiTrackEvents& track(int index) { return tracks_[static_cast<size_t>(index)]; }
    const MidiTrackEvents& track(int index) const { return tracks_[static_cast<size_t>(index)]; }
    int eventCount(int track) const { return this->track(track).size(); }
    MidiTimedEvent& event(int track, int index) { return this->track(track)[index]; }
    const MidiTimedEvent& event(int track, int index) const { return this->track(track)[index]; }

    // Adds an empty track and returns its index.
    int appendTrack();

    // Builders: each appends one message at `tick` to `track` and returns the
    // event's index there (-1 when there is no such track). Channels, keys,
    // velocities and programs are masked to their bits; text is stored as
    // given (the caller chooses the encoding).
    int appendTrackNameEvent(int track, int tick, const std::string& text);
    int appendLyricEvent(int track, int tick, const std::string& text);
    int appendNoteOnEvent(int track, int tick, int channel, int key, int velocity);
    // A note start with velocity 0.
    int appendNoteOffEvent(int track, int tick, int channel, int key);
    int appendProgramEvent(int track, int tick, int channel, int program);
    // Microseconds per quarter note rounded from `bpm`, kept within the three
    // bytes of the event (about 3.58 BPM at the slowest).
    int appendTempoEvent(int track, int tick, double bpm);

    // Sorts every track (MidiTrackEvents::sort); only with absolute ticks.
    void sortTracks();
    // Pairs each note end with the latest unpaired start of its channel and
    // key, and each switch controller's off with its on, track by track.
    // Returns the number of note pairs.
    int pairNoteEvents();
    // Sequence numbers 1, 2, 3 ... over all events, track after track.
    void numberEvents();
    void toDeltaTimes();
    void toAbsoluteTimes();
    // One empty track, absolute ticks, no pairs.
    void reset();

private:
    bool parseBinary(const std::string& data);
    bool serialize(std::string& out) const;
    int appendBuilt(int track, int tick, std::string bytes);
    int appendTextMeta(int track, int tick, int type, const std::string& text);

    std::vector<MidiTrackEvents> tracks_;
    int resolution_ = 120;
    bool frame_based_ = false;
    bool absolute_ticks_ = true;
    std::string source_name_;
    bool status_ = true;
    bool paired_ = false;
};

}  // namespace vynoa
