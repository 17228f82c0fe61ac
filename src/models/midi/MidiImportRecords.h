#pragma once
// What the track view's MIDI import makes of a MidiProject: the rows the
// import dialog offers, and the tempo list that replaces the work's when the
// user imports the file's tempos.

#include <QList>

#include <memory>

namespace vynoa {

class SimpleMidiTrack;
class Tempo;
struct MidiProject;

// One record per pattern, in order: named after the MIDI track that made the
// pattern (MidiProject::patternTrackNames), or "未命名" when that track has no
// name or an empty one; the pattern's note count in decimal; selected.
QList<std::shared_ptr<SimpleMidiTrack>> MidiImportTracks(const MidiProject& project);

// The new tempo list, sorted by tick (marks at one tick keep the file's
// order): new copies of the file's marks, each BPM clamped to 30...400, and
// before them a mark at tick 0 of `first_bpm` (the work's old first tempo)
// when the file's earliest mark comes later. Empty when the file has none.
// The caller replaces the work's list with one Work::ClearTempos and one
// Work::AddTempos (one sort, one time-map rebuild).
QList<std::shared_ptr<Tempo>> MidiImportTempos(const MidiProject& project, float first_bpm);

}  // namespace vynoa
