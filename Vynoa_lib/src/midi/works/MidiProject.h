#pragma once
// A MIDI file read for import: its tempo marks, its track names and one
// singing pattern per MIDI track that holds notes, at 480 ticks per quarter
// note. Held by std::shared_ptr; ImportMidiFile makes it.

#include <QList>
#include <QString>

#include <memory>

namespace vynoa {

class SingPattern;
class Tempo;

struct MidiProject {
    // One mark per tempo event of every track, in track order and file order
    // (duplicates and unsorted ticks kept), each BPM within what a project
    // file holds. A frame-timed file has one 60 BPM mark at tick 0 instead.
    QList<std::shared_ptr<Tempo>> tempos;
    // One pattern per MIDI track with at least one note, in track order. Each
    // is placed at the tick the import was asked for; its notes keep the
    // file's time (starts counted from the start of the file).
    QList<std::shared_ptr<SingPattern>> patterns;
    // Every track-name event of every track, in order. Not aligned with
    // `patterns` (a conductor track adds a name and no pattern).
    QList<QString> trackNames;
    // Aligned with `patterns`: the name of the MIDI track that made pattern
    // i (its first track-name event), empty when that track has none.
    QList<QString> patternTrackNames;
};

}  // namespace vynoa
