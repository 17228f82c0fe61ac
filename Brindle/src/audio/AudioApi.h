#pragma once
// The engine's flat interface. The application calls these on its UI thread,
// the thread that called create(); a call from another thread is refused
// (logged, failure value). Exceptions, callable from any thread:
// AddAISingerFragment, RemoveAISingerFragment, RemoveAllFragments,
// getRawAudioPatternRealDuration, getRawAudioPatternWaveform, LoadPitch,
// getSampleRate, getMasterNodeId, exists, loadRawAudioFile and
// shareRawAudioFile. These test `released` first and hold a shared lock that
// destroy() takes exclusively, so destroy waits for callers already inside
// and later callers see `released` (loadRawAudioFile holds it only while it
// reads the engine's rate, not while it decodes).
//
// The context is created only by create(); before it, every other call
// returns its failure value. Failure values: false, -1, 0 or empty.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "audio/Callbacks.h"
#include "audio/TempoMark.h"
#include "audio/ai/Fragment.h"
#include "audio/audio/ClipAudio.h"
#include "media/codec/AudioFileDuration.h"
#include "media/codec/DecodeLimits.h"

namespace audio {

// Set by destroy, cleared by start.
extern std::atomic<bool> released;

bool exists();
bool create();
bool start();
bool stop();
void destroy();

int getSampleRate();
std::string getCurrentAudioDeviceName();
// The current device type's output devices, its default first (an empty name
// when it has none).
std::vector<std::string> getOutputAudioDeviceNames();
// Re-opens the output on the named device. The outcome arrives through the
// framework's message queue: DeviceListChangedCallback when the number of
// devices changed, SampleRateChangedCallback once the engine has moved to a
// new device rate (getSampleRate already returns it).
void setOutputAudioDevice(std::string name);

int addTrack(int type);
bool removeTrack(int trackId);
void removeAllTracks();
int getMasterNodeId();

void startBeat();
void stopBeat();
void seek(double seconds);
bool isPlaying();
double getPlayPosition();
void startMetronome();
void stopMetronome();
void SetSongTempos(std::vector<TempoMark> marks);
void SetSongBeats(std::vector<BeatMark> marks);
void PlayPitch(int pitch);
// Decodes a piano key sample (index 1 ... 73) at the engine rate. False for
// an index out of range (nothing changes) or bytes that cannot be opened or
// decoded (the key then sounds silent). Any thread: a loader thread decodes
// while the UI goes on; the key plays the new sample from the next block on.
bool LoadPitch(std::vector<uint8_t> bytes, int index);

void setMasterVolume(float gain);
void setAISingerUserVolume(int trackId, float gain);
void setRawAudioUserVolume(int trackId, float gain);
void setAISingerSourceVolume(int trackId, float gain);
void setAISingerPanorama(int trackId, float pan);
void setRawAudioPanorama(int trackId, float pan);
void setTrackMute(int trackId, bool mute);
void SetPresetReverbSwitch(int trackId, bool on);
void SetPresetReverb(int trackId, int presetType, float db);

int64_t addAISingerPattern(int trackId, double realStart, double realEnd, double playStart,
                           double playEnd);
bool removeAISingerPattern(int trackId, int64_t pattern);
bool setAISingerPatternRange(int trackId, int64_t pattern, double realStart, double realEnd,
                             double playStart, double playEnd);
void MuteAISingerPattern(int trackId, int64_t pattern, bool mute);
// Writes `curve` into the singing pattern's volume envelope from entry
// `index` on, as many values as fit (the envelope is as long as the
// pattern's real range). False, with nothing changed, for an unknown track or
// pattern or an index outside the envelope.
bool SetVolumeCurve(int trackId, int64_t pattern, int index, const std::vector<float>& curve);
// The singing pattern's volume envelope as the renderer reads it (one gain
// per 10 ms of its real range); empty for an unknown track or pattern.
std::vector<float> GetVolumeCurve(int trackId, int64_t pattern);
int64_t AddAISingerFragment(int trackId, int64_t pattern, std::shared_ptr<Fragment> fragment);
bool RemoveAISingerFragment(int trackId, int64_t pattern, int64_t fragmentId);
void RemoveAllFragments(int trackId, int64_t pattern);
int64_t addRawAudioPattern(int trackId, double realStart, double realEnd, double playStart,
                           double playEnd, std::string path);
// Any thread, for an import that reads its file off the UI thread: the
// file's audio at the engine's current rate as its clips will play it,
// decoded within the import limits (media::kImportLimits). While the result
// is held, a clip added for the file (or for a path it was shared to) takes
// it instead of decoding again. Null when the engine does not run or the
// file cannot be used (`why`, when given, says why); `task` (may be null)
// stops the decode and receives its progress.
std::shared_ptr<const ClipAudio> loadRawAudioFile(const std::string& path, media::DecodeTask* task,
                                                  media::DecodeError* why);
// Any thread: `audio` serves clips of the file at `path` too (the copy of
// the file it was read from) while it is held.
void shareRawAudioFile(const std::shared_ptr<const ClipAudio>& audio, const std::string& path);
bool removeRawAudioPattern(int trackId, int64_t pattern);
bool setRawAudioPatternRange(int trackId, int64_t pattern, double realStart, double realEnd,
                             double playStart, double playEnd, bool apply);
void MuteRawAudioPattern(int trackId, int64_t pattern, bool mute);
void SetRawAudioPatternPitch(int trackId, int64_t pattern, float semitones);
double getRawAudioPatternRealDuration(int trackId, int64_t pattern);
std::list<std::vector<float>> getRawAudioPatternWaveform(int trackId, int64_t pattern,
                                                         double start, double duration,
                                                         int pointPerSec);

// Renders [start, start + duration) seconds of the song off-line into files:
// nodeIds = {getMasterNodeId()} writes the whole mix to paths[0]; otherwise
// paths[i] receives the track nodeIds[i]. "wav" takes bitsOrBitRate as bits
// (16, 24, 32), "mp3" and "m4a" as the bit rate. False, with playback
// untouched, for duration <= 0, an export already running, empty or
// mismatched ids and paths, an id that names no track, or a file that cannot
// be opened. Progress arrives through ExportProgressCallback (export
// thread); the end through ExportEndCallback, or ExportFailedCallback when a
// file could not be written, on this thread once playback is restored (the
// framework's message queue must be dispatched).
bool exportAudio(std::vector<int> nodeIds, std::vector<std::string> paths, int channels,
                 int sampleRate, int bitsOrBitRate, double start, double duration);
// Stops a running export: no file is left behind, playback is restored, no
// end callback fires. Does nothing when none runs.
void cancelExport();

}  // namespace audio
