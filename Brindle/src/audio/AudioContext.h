#pragma once
// The engine: one process-wide object that owns the framework's graph,
// player and device manager, the fixed master nodes, the track chains and the
// sub-mixer input table. The rest of the program reaches it only through the
// free functions of AudioApi.h.
//
// Threads: the context is created on the application's UI thread, which
// becomes the framework's message thread; every operation runs there unless
// marked otherwise. The fragment operations, the two clip queries, LoadPitch,
// getSampleRate and getMasterNodeId may be called from any thread (AudioApi.h
// keeps destroy from running under them). The audio device thread only
// renders the graph.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/TempoMark.h"
#include "media/codec/AudioFormat.h"

namespace media {
class FFmpegAudioEncoder;
}

namespace audio {

class Fragment;
class FileWriterNode;
class PanoramaNode;

class AudioContext : public juce::ChangeListener {
public:
    using Graph = juce::AudioProcessorGraph;
    using NodePtr = Graph::Node::Ptr;

    // Sub-mixer inputs handed to tracks: 8 sub-mixers of 20 inputs (the main
    // mixer's inputs 16 to 19 belong to the piano and the metronome).
    static constexpr int kConnectSlots = 160;

    struct TrackChain {
        std::vector<NodePtr> nodes;  // signal order; the last is the pan node
        std::vector<Graph::Connection> connections;
        std::array<int32_t, 2> inputSlots{-1, -1};  // connectState entries (left, right)
    };

    // Null until createInstance().
    static AudioContext* getInstance();
    static bool exists();
    // Constructs the context on the calling thread, which becomes the engine
    // thread and the framework's message thread.
    static AudioContext* createInstance();
    // Tears the engine down (the free destroy() also deletes the framework's
    // message manager).
    static void deleteInstance();

    ~AudioContext() override;

    // True on the thread that created the context; otherwise logs `what` and
    // returns false.
    bool checkThread(const char* what) const;

    bool create();
    // Refused (false) while an export renders the graph.
    bool start();
    bool stop();

    // Master graph and tracks. Adding and removing tracks is refused while an
    // export runs.
    int addTrack(int type);
    bool removeTrack(int trackId);
    void removeAllTracks();
    int getMasterNodeId() const { return masterNodeId_.load(); }
    std::pair<int, int> getConnectingChannels();
    size_t subMixerCount() const { return subMixers.size(); }

    // Transport.
    void startBeat();
    void stopBeat();
    void seek(double seconds);
    double getPlayPosition() const;
    bool isPlaying() const { return playing.load(); }
    void startMetronome();
    void stopMetronome();
    void SetSongTempos(std::vector<TempoMark>&& marks);
    void SetSongBeats(std::vector<BeatMark>&& marks);
    void PlayPitch(int pitch);
    // Any thread (the piano node decodes, then publishes under its own lock).
    bool LoadPitch(const std::vector<uint8_t>& bytes, int index);

    // Track controls.
    void setMasterVolume(float gain);
    void setAISingerUserVolume(int trackId, float gain);
    void setRawAudioUserVolume(int trackId, float gain);
    void setAISingerSourceVolume(int trackId, float gain);
    void setAISingerPanorama(int trackId, float pan);
    void setRawAudioPanorama(int trackId, float pan);
    void setTrackMute(int trackId, bool mute);
    void SetPresetReverbSwitch(int trackId, bool on);
    void SetPresetReverb(int trackId, int presetType, float db);

    // Patterns and fragments. The three fragment operations and the two clip
    // queries (getRawAudioPatternRealDuration, getRawAudioPatternWaveform)
    // may be called from any thread.
    int64_t addAISingerPattern(int trackId, double realStart, double realEnd, double playStart,
                               double playEnd);
    bool removeAISingerPattern(int trackId, int64_t pattern);
    bool setAISingerPatternRange(int trackId, int64_t pattern, double realStart, double realEnd,
                                 double playStart, double playEnd);
    void MuteAISingerPattern(int trackId, int64_t pattern, bool mute);
    bool SetVolumeCurve(int trackId, int64_t pattern, int index, const std::vector<float>& curve);
    std::vector<float> GetVolumeCurve(int trackId, int64_t pattern);
    int64_t AddAISingerFragment(int trackId, int64_t pattern, std::shared_ptr<Fragment> fragment);
    bool RemoveAISingerFragment(int trackId, int64_t pattern, int64_t fragmentId);
    void RemoveAllFragments(int trackId, int64_t pattern);
    int64_t addRawAudioPattern(int trackId, double realStart, double realEnd, double playStart,
                               double playEnd, const std::string& path);
    bool removeRawAudioPattern(int trackId, int64_t pattern);
    bool setRawAudioPatternRange(int trackId, int64_t pattern, double realStart, double realEnd,
                                 double playStart, double playEnd, bool apply);
    void MuteRawAudioPattern(int trackId, int64_t pattern, bool mute);
    void SetRawAudioPatternPitch(int trackId, int64_t pattern, float semitones);
    double getRawAudioPatternRealDuration(int trackId, int64_t pattern);
    std::list<std::vector<float>> getRawAudioPatternWaveform(int trackId, int64_t pattern,
                                                             double start, double duration,
                                                             int pointPerSec);

    // Export. `nodeIds` = {master node id} renders the whole mix into
    // paths[0]; otherwise one file per track, paths[i] for nodeIds[i]. The
    // file type follows the extension ("wav" with bitsOrBitRate 16/24/32,
    // "mp3"/"m4a" with it as the bit rate). Every check comes before any
    // file is opened; false leaves playback as it was. The export thread
    // renders [start, start + duration) and fires ExportEndCallback (or
    // ExportFailedCallback when a file could not be written) on this thread
    // through the framework's message queue, after playback was restored.
    bool exportTracks(const std::vector<int>& nodeIds, const std::vector<std::string>& paths,
                      int channels, int sampleRate, int bitsOrBitRate, double start,
                      double duration);
    // Ends a running export at once: its files are discarded, playback is
    // restored, no end callback fires.
    void cancelExport();
    // From a started export until playback has been restored.
    bool isExporting() const { return exportActive_; }
    // How many exports have ended (each ends once, whatever raced).
    int exportEndCount() const { return exportEnds_; }
    FileWriterNode& getWriter() { return *writer; }

    // Output device.
    void initAudioDeviceManager(int numInputs, int numOutputs);
    void logDeviceInfo();
    std::vector<std::string> getOutputAudioDeviceNames();
    void setOutputAudioDevice(const std::string& name);
    std::string getCurrentAudioDeviceName();
    // Any thread.
    int getSampleRate() const { return sampleRate_.load(); }
    // The device manager's change: reports a new device count and follows
    // the open device's rate.
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // Moves every node that keeps sample positions (sources with their
    // patterns, the play clock, the metronome) and the piano to a new device
    // rate, and the export writer's render rate with them. A node the
    // framework already prepared for that rate keeps its position.
    void applySampleRate(int rate);

    // For the offline render harness and diagnostics: the graph and nodes.
    // Render the graph yourself only while the context is stopped.
    Graph& getGraph() { return *graph; }
    juce::AudioDeviceManager& getDeviceManager() { return *deviceManager; }
    juce::AudioProcessor* getNodeProcessor(int nodeId) const;
    // The nodes of a track's chain, in signal order (empty when unknown).
    std::vector<juce::AudioProcessor*> getTrackNodes(int trackId) const;
    juce::AudioProcessor* getLimiter() const;
    juce::AudioProcessor* getMasterGain() const;
    juce::AudioProcessor* getMetronome() const;
    juce::AudioProcessor* getPiano() const;
    AudioFormat getFormat() const { return {format.channels, getSampleRate(), format.sampleFormat}; }

private:
    AudioContext();
    void buildMasterGraph();
    void connectMasterNodes();
    bool connect(int srcNode, int srcChannel, int dstNode, int dstChannel,
                 std::vector<Graph::Connection>* record = nullptr,
                 Graph::UpdateKind update = Graph::UpdateKind::sync);
    bool refusedWhileExporting(const char* what) const;
    // Export steps (see exportTracks).
    bool openExportFiles(const std::vector<PanoramaNode*>& pans, const std::vector<std::string>& paths,
                         int channels, int sampleRate, int bitsOrBitRate, bool wholeMix);
    void onExportRendered(int serial, bool finished);
    void exportEnd();
    // Finishes (keep) or discards every file of the export; true when all
    // were finished and moved into place.
    bool closeExportFiles(bool keep);
    void restorePlayback();
    // A device rate that differs from the engine's: applySampleRate, then
    // SampleRateChangedCallback. Waits while an export runs.
    void followDeviceRate(int rate);
    const TrackChain* findChain(const std::map<NodePtr, TrackChain>& tracks, int trackId) const;
    NodePtr sourceNodeForAnyThread(int trackId) const;
    template <typename T>
    T* nodeAs(const NodePtr& node) const;

    std::unique_ptr<Graph> graph;
    std::unique_ptr<juce::AudioProcessorPlayer> player;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<FileWriterNode> writer;
    NodePtr metronomeNode, pianoNode, mainMixerNode, masterGainNode, limiterNode, outputNode;
    std::vector<NodePtr> subMixers;
    std::array<uint8_t, kConnectSlots> connectState{};
    std::map<NodePtr, TrackChain> aiSingerTracks;
    std::map<NodePtr, TrackChain> rawAudioTracks;
    std::atomic<bool> running{false};
    std::atomic<bool> playing{false};
    // Set when an export starts; whoever clears it (the export thread at the
    // end of the range or on a write failure, or cancelExport) ends it.
    std::atomic<bool> exporting{false};
    // Engine thread: an export started and playback is not restored yet.
    bool exportActive_ = false;
    bool wasPlaying = false;
    double savedPosition = 0.0;
    bool metronomeWasOn = false;
    int exportSerial_ = 0;
    int exportEnds_ = 0;
    std::vector<std::shared_ptr<media::FFmpegAudioEncoder>> exportEncoders_;
    std::vector<PanoramaNode*> exportPans_;
    AudioFormat format{2, 44100, kSampleFloat};
    std::string deviceName;
    std::vector<std::string> outputDeviceNames;

    std::atomic<int> sampleRate_{44100};
    std::atomic<int> masterNodeId_{0};
    std::thread::id engineThread_;
    bool listening_ = false;
    // The null device's type is one of the device manager's types.
    bool nullTypeRegistered_ = false;

    // Source nodes by track id for callers on other threads.
    mutable std::mutex sourcesMutex_;
    std::map<int, NodePtr> sourcesById_;
};

}  // namespace audio
