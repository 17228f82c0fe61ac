#pragma once
// Writing the singing tracks of a work as a Standard MIDI File.

#include <QString>

namespace vynoa {

class Work;

// Whether some singing pattern of some singing track holds a note (mute,
// solo and play windows not looked at).
bool HasExportableNotes(const Work& work);

// Writes the work at 480 ticks per quarter note, format 1: an empty first
// track, then one track per exported pattern with the pattern's name, a
// program change, and a lyric (the pronunciation, or the lyric when that is
// empty) and a note pair (channel 0, velocity 50) per note that lies wholly
// inside the pattern's play window, at ticks counted from the pattern's
// start. The first exported pattern of each exported track also carries the
// work's tempo marks. Exported tracks: the soloed singing tracks when any is
// soloed (muted or not), else the singing tracks that are not muted; muted
// and empty patterns are left out. Names and lyrics are written as UTF-8.
//
// The file replaces `path` only once it is wholly written (AtomicFileWriter);
// false, with any earlier file intact, when it cannot be written; `reason`,
// when given, then receives what the system said (AtomicFileWriter::Reason).
bool ExportMidiFile(const Work& work, const QString& path, QString* reason = nullptr);

}  // namespace vynoa
