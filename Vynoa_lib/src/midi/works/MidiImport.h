#pragma once
// Reading a MIDI file into a MidiProject of singing patterns.

#include "midi/works/MidiProject.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vynoa {

// The MIDI file at `path` (UTF-8, any resolution, formats 0 and 1, binary or
// MIDI byte text) as patterns placed at `tick`, rescaled to 480 ticks per
// quarter note (x * 480 / resolution, truncated). Each MIDI track becomes one
// monophonic line: overlapping notes are cut at the next start, and a note
// that starts while another sounds continues its syllable ("-"). A note end
// ends the earliest sounding note of its channel and key; at one tick, note
// ends of notes begun earlier count before the tick's note starts, whatever
// the file's order. Lyric events fill the line's syllables in order. A track
// without lyric events takes, when exactly one track has lyric events and no
// notes, that track's lyrics at its notes' start ticks; otherwise each
// syllable is "啦"/"la".
//
// Null when the file cannot be opened or read, when its resolution is 0, or
// when the result would not fit a project file (WorkLimits): a pattern
// ending past kMaxTick once placed, one longer than kMaxPatternTicks, more
// than kMaxPatterns patterns, patterns whose curves exceed kMaxCurveTicks
// together, a tempo mark past kMaxTick or more than kMaxTempoMarks of them.
// Tempos outside 30...400 BPM are clamped into that range. A project without
// patterns is a valid result. Whether it fits the work it goes into is the
// editor's check.
//
// Needs the pronunciation dictionary for the readings of lyrics (without it
// a lyric is its own reading). Any thread; the result is unshared.
std::shared_ptr<MidiProject> ImportMidiFile(const QString& path, int tick);

// The same from the bytes of a file already in memory.
std::shared_ptr<MidiProject> ImportMidiData(const QByteArray& data, int tick);

}  // namespace vynoa
