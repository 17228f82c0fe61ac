#pragma once
// Deep copies of the works model: new objects for every mark, track, pattern
// and note, so that later edits of the source never reach the copy. The
// backup and the save copy a whole work on the UI thread and write the copy
// on a pool thread; the clipboard copies notes, patterns and tracks.
//
// Every copy is built with std::make_shared and filled field by field; the
// source is only read (UI thread: the live note lists are read directly).
// Copies carry no engine ids (the audio bridge gives them new ones) and start
// changed and dirty unless a field below says otherwise. Two things are
// shared instead of copied: a singing pattern's curves (Qt's copy-on-write
// lists, detached by the first write on either side) and an audio pattern's
// waveform overview (immutable).

#include <memory>

namespace vynoa {

class AudioPattern;
class AudioTrack;
class Beat;
class Note;
class Pattern;
class SingPattern;
class SingTrack;
class Tempo;
class Tone;
class Track;
class Work;

// Position, width, key, lyric, pronunciation, user and computed consonant
// lengths, vibrato values and the user breath length. Not the computed breath
// length, the check status or the selection: they are worked out again.
std::shared_ptr<Note> CopyNote(const Note& note);

// Name (as GetName gives it), geometry, singer id, mute, the three curves and
// a copy of every note, in order. Not the tag, the rendering progress or the
// piano roll's remembered view.
std::shared_ptr<SingPattern> CopySingPattern(const SingPattern& pattern);

// Audio file, name, geometry, the seconds of its place, pitch shift, mute,
// the waveform overview and its ready flag, and the changed flag. Not whether
// the engine accepted the file.
std::shared_ptr<AudioPattern> CopyAudioPattern(const AudioPattern& pattern);

// By GetType: a singing or an audio copy; null for a null pattern or another
// kind.
std::shared_ptr<Pattern> CopyPattern(const std::shared_ptr<Pattern>& pattern);

// Colour, singer, reverb level, preset and switch, solo, mute, pan, volume,
// name, then a copy of every pattern in order.
std::shared_ptr<SingTrack> CopySingTrack(const SingTrack& track);

// Colour, solo, mute, pan, volume, name, then a copy of every pattern.
std::shared_ptr<AudioTrack> CopyAudioTrack(const AudioTrack& track);

// By GetType: a singing or an audio copy; null for a null track or another
// kind.
std::shared_ptr<Track> CopyTrack(const std::shared_ptr<Track>& track);

std::shared_ptr<Tempo> CopyTempo(const Tempo& tempo);
std::shared_ptr<Beat> CopyBeat(const Beat& beat);
std::shared_ptr<Tone> CopyTone(const Tone& tone);

// The settings (piano cells, triplets, snap, duration, loop switch and range,
// last-play flag, master volume, project file path, version, work id), then
// a copy of every track, tempo, time signature and key, in list order. Not
// the rendering results or the curve-adjusted flags. Null for a null work.
std::shared_ptr<Work> CloneWork(const std::shared_ptr<Work>& work);

}  // namespace vynoa
