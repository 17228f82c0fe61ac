#pragma once
// Helpers of the MIDI import and export tests: whole MIDI files from byte
// text track bodies, compact descriptions of imported patterns and tempo
// lists, and small works to export.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace vynoa {
class SingPattern;
class SingTrack;
class Tempo;
class Work;
struct MidiProject;
}  // namespace vynoa

namespace vynoa::test {

// A format 1 file (format 0 for one track) at `division` whose track chunks
// hold the byte text bodies (an end of track is not added).
std::string MidiOf(int division, const QStringList& track_bodies);

// The path of tests/data/midi/<name>.
QString FixturePath(const QString& name);
// The whole file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);

// "start+width:key:lyric/pronunciation" per note, joined by blanks.
QString DescribeNotes(const SingPattern& pattern);
// "tick@bpm" per mark, joined by blanks (BPM with up to two decimals).
QString DescribeTempos(const QList<std::shared_ptr<Tempo>>& tempos);
// Every pattern of the project, DescribeNotes each.
QStringList DescribePatterns(const MidiProject& project);

// A work that a project file holds: `bpm` at tick 0, 4/4, key "C大调", no tracks.
std::shared_ptr<Work> MakeEmptyWork(float bpm);
// A singing track added to `work`.
std::shared_ptr<SingTrack> AddSingTrack(Work& work, const QString& name);
// A pattern at `real_pos` of `real_dur` ticks added to `track`; notes as
// "start+width:key:lyric/pronunciation" words (the same form DescribeNotes gives).
std::shared_ptr<SingPattern> AddPattern(SingTrack& track, const QString& name, int real_pos, int real_dur,
                                        const QString& notes);

}  // namespace vynoa::test
