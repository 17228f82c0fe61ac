/*
 * Owns the audio graph, the output device and the off-line export, and keeps the three in step. A
 * track is a chain that starts at a source, passes a reverb if it is a singing track, and ends in
 * a panorama node feeding two sub-mixer inputs; sub-mixers, piano and metronome then run through
 * the main mixer, a gain and a limiter to the output. The limiter's position is the play clock.
 * Control calls belong to the constructing thread, while sourcesById_ and its mutex let other
 * threads reach a source. Device and export writer take turns rendering: exportTracks stops
 * playback, and exportEnd hands the graph back.
 */
#include "audio/AudioContext.h"

#include <glog/logging.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <sstream>

#include "audio/AISingerNode.h"
#include "audio/Callbacks.h"
#include "audio/FileSampleFormat.h"
#include "audio/FileWriterNode.h"
#include "audio/GainNode.h"
#include "audio/MetronomeNode.h"
#include "audio/Mixer.h"
#include "audio/NullAudioDevice.h"
#include "audio/PanoramaNode.h"
#include "audio/PeakLimiterNode.h"
#include "audio/PianoNode.h"
#include "audio/PresetReverbNode.h"
#include "audio/RawAudioNode.h"
#include "media/codec/FFmpegAudioEncoder.h"

namespace audio {
namespace {

// Read by exists() on any thread; written only on the engine thread.
std::atomic<AudioContext*> instance{nullptr};

using Graph = juce::AudioProcessorGraph;

Graph::NodeID toNodeId(int id)
{
    return Graph::NodeID(static_cast<juce::uint32>(id));
}

int idOf(const AudioContext::NodePtr& node)
{
    // A null node gives 0, an id the framework hands to no node, so a connect() made with it is
    // refused rather than wired to something else.
    return node != nullptr ? static_cast<int>(node->nodeID.uid) : 0;
}

std::string joinInts(const juce::BigInteger& bits)
{
    std::string out;
    // With bits 0 and 1 set the result is "0, 1". An empty set has a highest bit of -1, so the
    // loop does not run and the text stays empty.
    for (int i = 0; i <= bits.getHighestBit(); ++i) {
        if (bits[i]) {
            out += (out.empty() ? "" : ", ") + std::to_string(i);
        }
    }
    return out;
}

}  // namespace

AudioContext* AudioContext::getInstance()
{
    return instance.load();
}

bool AudioContext::exists()
{
    return instance.load() != nullptr;
}

AudioContext* AudioContext::createInstance()
{
    // Test and store are two separate steps, so two calls must not overlap; audio::create holds
    // its lock exclusively around this one.
    if (instance.load() == nullptr) {
        instance.store(new AudioContext());
    }
    return instance.load();
}

void AudioContext::deleteInstance()
{
    // The pointer is swapped for null before the destructor runs, so getInstance no longer hands
    // out an object that is being torn down. With no instance the delete gets a null pointer and
    // does nothing.
    delete instance.exchange(nullptr);
}

AudioContext::AudioContext() : engineThread_(std::this_thread::get_id())
{
    // The constructing thread is recorded as the engine thread and is also made the message thread
    // if it is not yet. Work posted with callAsync, such as the end of an export, therefore runs
    // on the very thread that checkThread accepts.
    auto* mm = juce::MessageManager::getInstance();
    if (!mm->isThisTheMessageThread()) {
        mm->setCurrentThreadAsMessageThread();
    }
    LOG(INFO) << "Construct " << "audio::AudioContext::AudioContext";
    graph = std::make_unique<Graph>();
    player = std::make_unique<juce::AudioProcessorPlayer>();
    deviceManager = std::make_unique<juce::AudioDeviceManager>();
    writer = std::make_unique<FileWriterNode>();
    // One entry per sub-mixer input that a track can use: 0 is free, 1 is taken.
    connectState.fill(0);
    initAudioDeviceManager(0, 2);
    // The list kept here is what changeListenerCallback later compares with to notice that the
    // number of devices changed.
    outputDeviceNames = getOutputAudioDeviceNames();
}

AudioContext::~AudioContext()
{
    LOG(INFO) << "release AudioContext, tid " << std::this_thread::get_id()
              << " audio::AudioContext::~AudioContext";
    if (exportActive_) {
        // Tear-down during an export: its files are discarded and its thread
        // is waited for before the graph goes away.
        if (exporting.exchange(false)) {
            writer->cancel();
            for (auto& e : exportEncoders_) {
                e->setCancelled(true);
            }
        }
        // The writer is stopped before the encoders are closed and the panorama nodes let go of
        // their files, since the export thread uses both until it has ended.
        writer->stop();
        closeExportFiles(false);
        for (auto* pan : exportPans_) {
            pan->detachFile();
        }
        exportPans_.clear();
        writer->setSource(nullptr);
        exportActive_ = false;
    }
    writer.reset();
    if (player) {
        if (deviceManager) {
            deviceManager->removeAudioCallback(player.get());
        }
        player->setProcessor(nullptr);
    }
    if (deviceManager && listening_) {
        deviceManager->removeChangeListener(this);
    }
    {
        // Nodes are counted pointers held here, in the track maps, in the sub-mixer list and in
        // the named members. All of them are dropped before the graph itself is destroyed at the
        // end.
        std::lock_guard<std::mutex> lock(sourcesMutex_);
        sourcesById_.clear();
    }
    aiSingerTracks.clear();
    rawAudioTracks.clear();
    subMixers.clear();
    metronomeNode = pianoNode = mainMixerNode = masterGainNode = limiterNode = outputNode = nullptr;
    // Order matters: the device calls the player and the player calls the graph, so each goes
    // before the one it uses.
    deviceManager.reset();
    player.reset();
    graph.reset();
}

bool AudioContext::checkThread(const char* what) const
{
    if (std::this_thread::get_id() == engineThread_) {
        return true;
    }
    LOG(ERROR) << what << " called off the engine thread, refused";
    return false;
}

bool AudioContext::create()
{
    LOG(INFO) << "audio::AudioContext::create";
    graph->enableAllBuses();
    auto* device = deviceManager->getCurrentAudioDevice();
    // Without a device there is no rate to build for, so nothing is built and the object stays as
    // it was; a later create can try again.
    if (device == nullptr) {
        LOG(ERROR) << "Init audio device failed";
        return false;
    }
    const int rate = static_cast<int>(device->getCurrentSampleRate());
    format = {2, rate, kSampleFloatPlanar};
    // Stored before buildMasterGraph is called, which takes the rate for its nodes from
    // getSampleRate.
    sampleRate_.store(rate);
    writer->setInputFormat({2, rate, kSampleFloatPlanar});
    deviceName = device->getName().toStdString();
    // create may run more than once, but the listener is registered only the first time. The
    // destructor uses the same flag to know whether there is anything to remove.
    if (!listening_) {
        juce::MessageManagerLock lock;
        deviceManager->addChangeListener(this);
        listening_ = true;
    }
    buildMasterGraph();
    return true;
}

bool AudioContext::start()
{
    LOG(INFO) << "audio::AudioContext::start";
    if (exportActive_) {
        // The export thread renders the graph: a device must not as well.
        LOG(ERROR) << "Can not start while exporting";
        return false;
    }
    // Removed first, so a start while already running goes through the same steps as a fresh one.
    deviceManager->removeAudioCallback(player.get());
    deviceManager->addAudioCallback(player.get());
    player->setProcessor(graph.get());
    running = true;
    return true;
}

bool AudioContext::stop()
{
    LOG(INFO) << "audio::AudioContext::stop";
    if (!running) {
        return false;
    }
    // The device lets go of the player first, so no device callback is running when the processor
    // is taken away.
    deviceManager->removeAudioCallback(player.get());
    player->setProcessor(nullptr);
    running = false;
    // This clears only the flag. The nodes' own play state is changed by stopBeat, which
    // exportTracks calls first when the song is playing.
    playing = false;
    return true;
}

// ---------------------------------------------------------------- graph

bool AudioContext::connect(int srcNode, int srcChannel, int dstNode, int dstChannel,
                           std::vector<Graph::Connection>* record, Graph::UpdateKind update)
{
    const Graph::Connection c{{toNodeId(srcNode), srcChannel}, {toNodeId(dstNode), dstChannel}};
    // An existing or impossible connection counts as not made. `record` thus lists just the
    // connections this call added, and removeTrack can undo a track's wiring from that list alone.
    if (graph->isConnected(c) || !graph->canConnect(c)) {
        return false;
    }
    const bool ok = graph->addConnection(c, update);
    if (ok && record != nullptr) {
        record->push_back(c);
    }
    return ok;
}

void AudioContext::buildMasterGraph()
{
    // A repeated create starts again from an empty graph. The sub-mixer list and the slot table
    // describe the old graph, so they are reset together with it.
    graph->clear();
    subMixers.clear();
    connectState.fill(0);
    const int rate = getSampleRate();
    outputNode = graph->addNode(std::make_unique<Graph::AudioGraphIOProcessor>(
        Graph::AudioGraphIOProcessor::audioOutputNode));
    masterGainNode = graph->addNode(std::make_unique<GainNode>());
    limiterNode = graph->addNode(std::make_unique<PeakLimiterNode>());
    auto* limiter = nodeAs<PeakLimiterNode>(limiterNode);
    limiter->setNodeId(idOf(limiterNode));
    limiter->setSampleRate(rate);
    // The limiter's id serves as the master id. exportTracks takes a request for this one id as a
    // request for the whole mix, because the limiter is the last node before the output.
    masterNodeId_.store(idOf(limiterNode));
    metronomeNode = graph->addNode(std::make_unique<MetronomeNode>(rate));
    pianoNode = graph->addNode(std::make_unique<PianoNode>(rate));
    // Sub-mixer k feeds main inputs 2k and 2k + 1, the piano uses 16 and 17, the metronome 18 and
    // 19. The mask set below has bits 0, 1 and 16 to 19; the inputs between are switched on when
    // getConnectingChannels adds a sub-mixer.
    mainMixerNode = graph->addNode(std::make_unique<Mixer>());
    // Sub-mixer 0, the piano and the metronome; later sub-mixers add theirs.
    nodeAs<Mixer>(mainMixerNode)->setConnectedInputs(0b1111'0000'0000'0000'0011u);
    auto sub = graph->addNode(std::make_unique<Mixer>());
    // No track is wired yet. addTrack switches on each input it takes, and removeTrack switches it
    // off again.
    nodeAs<Mixer>(sub)->setConnectedInputs(0);
    subMixers.push_back(sub);
    connect(idOf(sub), 0, idOf(mainMixerNode), 0);
    connect(idOf(sub), 1, idOf(mainMixerNode), 1);
    connectMasterNodes();
}

void AudioContext::connectMasterNodes()
{
    const int mixer = idOf(mainMixerNode);
    connect(idOf(metronomeNode), 0, mixer, 19);
    connect(idOf(metronomeNode), 1, mixer, 18);
    connect(idOf(pianoNode), 0, mixer, 17);
    connect(idOf(pianoNode), 1, mixer, 16);
    for (int i = 0; i < 2; ++i) {
        connect(mixer, i, idOf(masterGainNode), i);
        connect(idOf(masterGainNode), i, idOf(limiterNode), i);
        connect(idOf(limiterNode), i, idOf(outputNode), i);
    }
}

// Takes the first two free slots for a track's left and right channel. Slot s is input s % 20 of
// sub-mixer s / 20, so slot 43 is input 3 of sub-mixer 2. The two need not be neighbours: with 5
// and 8 as the lowest free slots, the result is {5, 8}. A sub-mixer that does not exist yet is
// added on the way. The slots stay taken until removeTrack frees them; on failure the result is
// {-1, -1} and this call keeps none.
std::pair<int, int> AudioContext::getConnectingChannels()
{
    LOG(INFO) << "audio::AudioContext::getConnectingChannels" << "Connect state size "
              << kConnectSlots;
    std::pair<int, int> result{-1, -1};
    for (int s = 0; s < kConnectSlots; ++s) {
        if (connectState[size_t(s)] == 1) {
            continue;
        }
        connectState[size_t(s)] = 1;
        const size_t c = size_t(s / 20);
        // Slots are scanned upwards, and a slot can be taken only if its sub-mixer exists. The
        // first one past the existing sub-mixers therefore has c equal to the list's size, and
        // push_back puts the new sub-mixer at exactly index c.
        if (c >= subMixers.size()) {
            LOG(INFO) << "Begin add mixer";
            NodePtr sub;
            try {
                // Wired below with the track's own edits: the caller's last
                // edit rebuilds the processing order once.
                sub = graph->addNode(std::make_unique<Mixer>(), {}, Graph::UpdateKind::async);
            } catch (const std::exception& e) {
                LOG(INFO) << "Enter catch";
                LOG(INFO) << e.what();
            }
            if (sub == nullptr) {
                // No sub-mixer, no inputs: give back what this call took.
                connectState[size_t(s)] = 0;
                if (result.first != -1) {
                    connectState[size_t(result.first)] = 0;
                }
                LOG(ERROR) << "Add mixer failed";
                return {-1, -1};
            }
            LOG(INFO) << "Add mixer node";
            nodeAs<Mixer>(sub)->setConnectedInputs(0);
            subMixers.push_back(sub);
            for (int j = 0; j < 2; ++j) {
                // For c = 1 these are main inputs 2 and 3.
                nodeAs<Mixer>(mainMixerNode)->setInputConnected(int(2 * c) + j, true);
                connect(idOf(sub), j, idOf(mainMixerNode), int(2 * c) + j, nullptr,
                        Graph::UpdateKind::async);
                LOG(INFO) << "Master mixer connect " << j;
            }
        }
        if (result.first == -1) {
            result.first = s;
        } else {
            result.second = s;
            break;
        }
    }
    if (result.first != -1 && result.second == -1) {
        // Only one input was free: give it back.
        connectState[size_t(result.first)] = 0;
        result.first = -1;
    }
    LOG(INFO) << "audio::AudioContext::getConnectingChannels" << " exit";
    return result;
}

bool AudioContext::refusedWhileExporting(const char* what) const
{
    // Protects the graph's shape: while an export is active its thread renders the graph, so
    // adding or removing nodes has to wait.
    if (!exportActive_) {
        return false;
    }
    LOG(ERROR) << what << " refused: an export is running";
    return true;
}

int AudioContext::addTrack(int type)
{
    const auto began = std::chrono::steady_clock::now();
    // Type 0 makes a singing track and type 1 a raw audio track. Other values are turned down
    // before any slot is taken.
    if (type != 0 && type != 1) {
        return -1;
    }
    if (refusedWhileExporting("audio::AudioContext::addTrack")) {
        return -1;
    }
    // From here on the two slots belong to the new track. No later step returns early, so none has
    // to give them back.
    const auto [left, right] = getConnectingChannels();
    if (left == -1 || right == -1) {
        LOG(INFO) << "Can not get mixer channels, add track failed";
        return -1;
    }
    // Every edit but the last defers the graph's rebuild, so the processing
    // order is rebuilt once per track, not once per connection.
    constexpr auto kDefer = Graph::UpdateKind::async;
    // Nodes are kept in signal order, and other methods count on it: the source comes first, the
    // panorama node last (volume, pan, mute and track export use back()), and in a singing track
    // the reverb sits at index 1.
    TrackChain chain;
    chain.inputSlots = {left, right};
    const int rate = getSampleRate();
    // The source starts at the engine rate; when the graph is prepared for a
    // device, preparing the node moves it to the device's rate.
    std::unique_ptr<ProcessorBase> sourceNode;
    if (type == 1) {
        sourceNode = std::make_unique<RawAudioNode>();
    } else {
        sourceNode = std::make_unique<AISingerNode>();
    }
    sourceNode->setSampleRate(rate);
    NodePtr source = graph->addNode(std::move(sourceNode), {}, kDefer);
    if (type == 1) {
        auto pan = graph->addNode(std::make_unique<PanoramaNode>(), {}, kDefer);
        chain.nodes = {source, pan};
    } else {
        auto reverb = graph->addNode(std::make_unique<PresetReverbNode>(rate), {}, kDefer);
        auto pan = graph->addNode(std::make_unique<PanoramaNode>(), {}, kDefer);
        chain.nodes = {source, reverb, pan};
    }
    // The track's id is the node id of its source, so getNodeProcessor(trackId) leads straight to
    // the source without a search through the maps.
    const int trackId = idOf(source);
    nodeAs<ProcessorBase>(source)->setNodeId(trackId);
    for (auto& node : chain.nodes) {
        nodeAs<ProcessorBase>(node)->setTrackId(trackId);
    }
    LOG(INFO) << (type == 1 ? "RawAudioTrack ID-" : "AISingerTrack ID-") << trackId
              << ", Connection(" << left << ", " << right << ")";
    // Links each node to the next, two channels at a time. A singing track has three nodes and
    // gets four connections here, a raw audio track has two nodes and gets two; the last two, into
    // the sub-mixers, follow below.
    for (size_t i = 0; i + 1 < chain.nodes.size(); ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            connect(idOf(chain.nodes[i]), ch, idOf(chain.nodes[i + 1]), ch, &chain.connections,
                    kDefer);
        }
    }
    const int pan = idOf(chain.nodes.back());
    // The two slots can lie in different sub-mixers, so each is looked up on its own: slot 19 is
    // the last input of sub-mixer 0, slot 20 the first of sub-mixer 1.
    auto* leftMixer = nodeAs<Mixer>(subMixers[size_t(left / 20)]);
    auto* rightMixer = nodeAs<Mixer>(subMixers[size_t(right / 20)]);
    leftMixer->setInputConnected(left % 20, true);
    rightMixer->setInputConnected(right % 20, true);
    connect(pan, 0, idOf(subMixers[size_t(left / 20)]), left % 20, &chain.connections, kDefer);
    connect(pan, 1, idOf(subMixers[size_t(right / 20)]), right % 20, &chain.connections,
            Graph::UpdateKind::sync);

    auto* base = nodeAs<ProcessorBase>(source);
    // A track added during playback takes over the clock's position before it starts, otherwise it
    // would play out of step with the others.
    if (playing) {
        base->followPosition(*nodeAs<ProcessorBase>(limiterNode));
        base->play();
    }
    (type == 1 ? rawAudioTracks : aiSingerTracks).emplace(source, std::move(chain));
    {
        // The source is entered for other threads only now, when its chain is built, wired and
        // stored, so they do not find a half-made track.
        std::lock_guard<std::mutex> lock(sourcesMutex_);
        sourcesById_[trackId] = source;
    }
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began);
    LOG(INFO) << "audio::AudioContext::addTrack" << ", " << ms.count();
    return trackId;
}

bool AudioContext::removeTrack(int trackId)
{
    if (refusedWhileExporting("audio::AudioContext::removeTrack")) {
        return false;
    }
    // The id may name a node that is no track, such as the limiter. The graph finds it, but
    // neither track map does, and the call is refused below. `node` also keeps the source alive
    // until this method returns.
    NodePtr node = graph->getNodeForId(toNodeId(trackId));
    if (node == nullptr) {
        LOG(ERROR) << "Can not found node " << trackId << " in audio graph";
        return false;
    }
    auto* tracks = &aiSingerTracks;
    auto it = tracks->find(node);
    if (it == tracks->end()) {
        tracks = &rawAudioTracks;
        it = tracks->find(node);
    }
    if (it == tracks->end()) {
        LOG(INFO) << "Remove track " << trackId << " failed";
        return false;
    }
    const TrackChain& chain = it->second;
    constexpr auto kDefer = Graph::UpdateKind::async;
    for (const auto& c : chain.connections) {
        graph->removeConnection(c, kDefer);
    }
    for (size_t i = 0; i < chain.nodes.size(); ++i) {
        // The last removal rebuilds the processing order, once for the track.
        graph->removeNode(chain.nodes[i]->nodeID,
                          i + 1 < chain.nodes.size() ? kDefer : Graph::UpdateKind::sync);
    }
    for (int s : chain.inputSlots) {
        if (s >= 0 && s < kConnectSlots) {
            connectState[size_t(s)] = 0;
            // The slot is free again for the next track. The sub-mixer stays in place even when
            // its last input is switched off, so later tracks can use it without changing the main
            // mixer.
            if (auto* mixer = nodeAs<Mixer>(subMixers[size_t(s / 20)])) {
                mixer->setInputConnected(s % 20, false);
            }
        }
    }
    if (tracks == &aiSingerTracks) {
        LOG(INFO) << "Track ID-" << trackId << ", Connection(" << chain.inputSlots[0] << ", "
                  << chain.inputSlots[1] << ")";
    }
    {
        // New lookups fail from here on. A thread that fetched the source earlier holds its own
        // counted pointer and can finish its call.
        std::lock_guard<std::mutex> lock(sourcesMutex_);
        sourcesById_.erase(trackId);
    }
    // Comes last, because `chain` refers into the entry that is erased here.
    tracks->erase(it);
    return true;
}

void AudioContext::removeAllTracks()
{
    if (refusedWhileExporting("audio::AudioContext::removeAllTracks")) {
        return;
    }
    for (auto* tracks : {&aiSingerTracks, &rawAudioTracks}) {
        // The ids are copied first, since removeTrack erases entries from the very map this loop
        // walks.
        std::vector<int> ids;
        for (const auto& entry : *tracks) {
            ids.push_back(idOf(entry.first));
        }
        for (int id : ids) {
            removeTrack(id);
        }
    }
}

template <typename T>
T* AudioContext::nodeAs(const NodePtr& node) const
{
    // Gives null for a missing node as well as for a processor of another type, so callers need
    // one test for both. This is also how a raw audio track is told from a singing track when only
    // its id is known.
    return node != nullptr ? dynamic_cast<T*>(node->getProcessor()) : nullptr;
}

const AudioContext::TrackChain* AudioContext::findChain(const std::map<NodePtr, TrackChain>& tracks,
                                                         int trackId) const
{
    // The maps are ordered by node pointer, not by id, hence the walk. The result points into the
    // map and becomes invalid when the track is removed; the maps have no lock, so this is for the
    // engine thread.
    for (const auto& entry : tracks) {
        if (idOf(entry.first) == trackId) {
            return &entry.second;
        }
    }
    return nullptr;
}

AudioContext::NodePtr AudioContext::sourceNodeForAnyThread(int trackId) const
{
    // Returns a counted pointer, so the caller can use the node after the lock is released, even
    // if the track is removed meanwhile. The lock covers only the lookup.
    std::lock_guard<std::mutex> lock(sourcesMutex_);
    auto it = sourcesById_.find(trackId);
    return it != sourcesById_.end() ? it->second : nullptr;
}

juce::AudioProcessor* AudioContext::getNodeProcessor(int nodeId) const
{
    // A bare pointer, good only as long as the graph holds the node. That suits calls on the
    // engine thread, where tracks are removed too; calls from other threads go through
    // sourceNodeForAnyThread.
    auto* node = graph->getNodeForId(toNodeId(nodeId));
    return node != nullptr ? node->getProcessor() : nullptr;
}

std::vector<juce::AudioProcessor*> AudioContext::getTrackNodes(int trackId) const
{
    std::vector<juce::AudioProcessor*> out;
    const TrackChain* chain = findChain(aiSingerTracks, trackId);
    if (chain == nullptr) {
        chain = findChain(rawAudioTracks, trackId);
    }
    if (chain != nullptr) {
        for (const auto& n : chain->nodes) {
            out.push_back(n->getProcessor());
        }
    }
    return out;
}

juce::AudioProcessor* AudioContext::getLimiter() const { return limiterNode ? limiterNode->getProcessor() : nullptr; }
juce::AudioProcessor* AudioContext::getMasterGain() const { return masterGainNode ? masterGainNode->getProcessor() : nullptr; }
juce::AudioProcessor* AudioContext::getMetronome() const { return metronomeNode ? metronomeNode->getProcessor() : nullptr; }
juce::AudioProcessor* AudioContext::getPiano() const { return pianoNode ? pianoNode->getProcessor() : nullptr; }

// ------------------------------------------------------------ transport

void AudioContext::startBeat()
{
    LOG(INFO) << "audio::AudioContext::startBeat";
    for (auto* tracks : {&aiSingerTracks, &rawAudioTracks}) {
        for (auto& entry : *tracks) {
            nodeAs<ProcessorBase>(entry.first)->play();
        }
    }
    // The play clock runs for playback only: an export keeps it where it was.
    auto* limiter = nodeAs<ProcessorBase>(limiterNode);
    if (limiter != nullptr && !exportActive_) {
        limiter->play();
    }
    if (auto* metronome = nodeAs<ProcessorBase>(metronomeNode)) {
        metronome->play();
    }
    // addTrack reads this flag to decide whether a new source must join in at once, and
    // exportTracks saves it to resume playback afterwards.
    playing = true;
}

void AudioContext::stopBeat()
{
    LOG(INFO) << "audio::AudioContext::stopBeat";
    for (auto* tracks : {&aiSingerTracks, &rawAudioTracks}) {
        for (auto& entry : *tracks) {
            nodeAs<ProcessorBase>(entry.first)->stop();
        }
    }
    if (auto* limiter = nodeAs<ProcessorBase>(limiterNode)) {
        limiter->stop();
    }
    if (auto* metronome = nodeAs<ProcessorBase>(metronomeNode)) {
        metronome->stop();
    }
    playing = false;
}

void AudioContext::seek(double seconds)
{
    LOG(INFO) << "audio::AudioContext::seek" << " " << seconds;
    for (auto* tracks : {&aiSingerTracks, &rawAudioTracks}) {
        for (auto& entry : *tracks) {
            nodeAs<ProcessorBase>(entry.first)->seek(seconds);
        }
    }
    // With an input rate of 48000, 1.5 seconds puts the writer at sample 72000. The limiter is
    // skipped in that case, so the play clock does not jump to the start of the export.
    if (exportActive_) {
        // While exporting, the writer's position is the one that moves.
        writer->setPosition(static_cast<int64_t>(writer->inputFormat().sampleRate * seconds));
    } else if (auto* limiter = nodeAs<ProcessorBase>(limiterNode)) {
        limiter->seek(seconds);
    }
    if (auto* metronome = nodeAs<ProcessorBase>(metronomeNode)) {
        metronome->seek(seconds);
    }
}

double AudioContext::getPlayPosition() const
{
    auto* limiter = nodeAs<PeakLimiterNode>(limiterNode);
    // Reads 0.0 as long as no master graph has been built.
    return limiter != nullptr ? limiter->getPositionSeconds() : 0.0;
}

void AudioContext::startMetronome()
{
    LOG(INFO) << "audio::AudioContext::startMetronome";
    if (auto* metronome = nodeAs<MetronomeNode>(metronomeNode)) {
        // Moved to the clock's position before it is enabled, so the first click already falls in
        // step with the song.
        metronome->seek(getPlayPosition());
        metronome->enable();
    }
}

void AudioContext::stopMetronome()
{
    LOG(INFO) << "audio::AudioContext::stopMetronome";
    if (auto* metronome = nodeAs<MetronomeNode>(metronomeNode)) {
        metronome->disable();
    }
}

void AudioContext::SetSongTempos(std::vector<TempoMark>&& marks)
{
    std::string text;
    // Room for one item of the log text. snprintf cuts a longer one at 95 characters, which
    // affects the log and not the marks handed on.
    char item[96];
    for (const auto& m : marks) {
        std::snprintf(item, sizeof item, "[%f, %f]", m.seconds, m.bpm);
        text += (text.empty() ? "" : ", ") + std::string(item);
    }
    LOG(INFO) << "audio::AudioContext::SetSongTempos" << ": " << text;
    if (auto* metronome = nodeAs<MetronomeNode>(metronomeNode)) {
        // The move comes after the loop, which still needs the marks for the log text.
        metronome->setTempos(std::move(marks));
    }
}

void AudioContext::SetSongBeats(std::vector<BeatMark>&& marks)
{
    std::string text;
    char item[96];
    for (const auto& m : marks) {
        std::snprintf(item, sizeof item, "[%f, %d, %d]", m.seconds, m.numerator, m.denominator);
        text += (text.empty() ? "" : ", ") + std::string(item);
    }
    LOG(INFO) << "audio::AudioContext::SetSongBeats" << ": " << text;
    if (auto* metronome = nodeAs<MetronomeNode>(metronomeNode)) {
        metronome->setBeats(std::move(marks));
    }
}

void AudioContext::PlayPitch(int pitch)
{
    LOG(INFO) << "audio::AudioContext::PlayPitch" << ", index " << pitch - 24;
    if (auto* piano = nodeAs<PianoNode>(pianoNode)) {
        // Shifts the pitch to the piano's index: 60 becomes 36 and 24 becomes 0. LoadPitch passes
        // its index on without this shift.
        piano->PlayPitch(pitch - 24);
    }
}

bool AudioContext::LoadPitch(const std::vector<uint8_t>& bytes, int index)
{
    LOG(INFO) << "audio::AudioContext::LoadPitch" << ", buffer size " << bytes.size() << ", index "
              << index;
    auto* piano = nodeAs<PianoNode>(pianoNode);
    // The bytes go over as a begin and end pointer, so an empty buffer is a pair of equal
    // pointers.
    return piano != nullptr && piano->LoadPitch(bytes.data(), bytes.data() + bytes.size(), index);
}

// ------------------------------------------------------- track controls

void AudioContext::setMasterVolume(float gain)
{
    LOG(INFO) << "audio::AudioContext::setMasterVolume" << ", volume " << gain;
    if (auto* node = nodeAs<GainNode>(masterGainNode)) {
        node->setGain(gain);
    }
}

void AudioContext::setAISingerUserVolume(int trackId, float gain)
{
    const TrackChain* chain = findChain(aiSingerTracks, trackId);
    if (chain == nullptr) {
        LOG(ERROR) << "Could not found node " << trackId;
        return;
    }
    LOG(INFO) << "Node id " << trackId << ", volume " << gain;
    // The user volume acts on the last node, after the reverb, and so scales the reverb's sound
    // too. setAISingerSourceVolume acts on the source and changes what goes into the reverb
    // instead.
    nodeAs<PanoramaNode>(chain->nodes.back())->setGain(gain);
}

void AudioContext::setRawAudioUserVolume(int trackId, float gain)
{
    LOG(INFO) << "audio::AudioContext::setRawAudioUserVolume" << ", track ID " << trackId
              << ", volume " << gain;
    const TrackChain* chain = findChain(rawAudioTracks, trackId);
    if (chain == nullptr) {
        LOG(ERROR) << "Could not found track " << trackId;
        return;
    }
    nodeAs<PanoramaNode>(chain->nodes.back())->setGain(gain);
}

void AudioContext::setAISingerSourceVolume(int trackId, float gain)
{
    LOG(INFO) << "Track ID " << trackId << ", volume " << gain;
    // The cast gives null for an unknown id and for a raw audio track, and the call then does
    // nothing.
    if (auto* node = dynamic_cast<AISingerNode*>(getNodeProcessor(trackId))) {
        node->setSourceVolume(gain);
    }
}

void AudioContext::setAISingerPanorama(int trackId, float pan)
{
    LOG(INFO) << "audio::AudioContext::setAISingerPanorama" << ", track ID " << trackId << ", pan "
              << pan;
    const TrackChain* chain = findChain(aiSingerTracks, trackId);
    if (chain == nullptr) {
        LOG(INFO) << "Could not find track " << trackId;
        return;
    }
    nodeAs<PanoramaNode>(chain->nodes.back())->setPan(pan);
}

void AudioContext::setRawAudioPanorama(int trackId, float pan)
{
    LOG(INFO) << "audio::AudioContext::setRawAudioPanorama" << ", track " << trackId << ", pan "
              << pan;
    const TrackChain* chain = findChain(rawAudioTracks, trackId);
    if (chain == nullptr) {
        LOG(ERROR) << "Could not find track " << trackId;
        return;
    }
    nodeAs<PanoramaNode>(chain->nodes.back())->setPan(pan);
}

void AudioContext::setTrackMute(int trackId, bool mute)
{
    LOG(INFO) << "audio::AudioContext::setTrackMute" << ", track ID " << trackId << ", mute "
              << mute;
    const TrackChain* chain = findChain(aiSingerTracks, trackId);
    if (chain == nullptr) {
        chain = findChain(rawAudioTracks, trackId);
    }
    if (chain == nullptr) {
        LOG(INFO) << "Could not found track";
        return;
    }
    // Muting acts at the end of the chain. The source is not stopped, so it keeps following the
    // transport and is in step when the mute is lifted.
    nodeAs<PanoramaNode>(chain->nodes.back())->setMute(mute);
}

void AudioContext::SetPresetReverbSwitch(int trackId, bool on)
{
    LOG(INFO) << "audio::AudioContext::SetPresetReverbSwitch" << ", track " << trackId << ", on "
              << on;
    const TrackChain* chain = findChain(aiSingerTracks, trackId);
    if (chain == nullptr) {
        LOG(INFO) << "Could not found node " << trackId;
        return;
    }
    // Index 1 is the reverb in a singing chain only; in a raw audio chain it is the panorama node.
    // That is why the lookup above searches the singing tracks alone.
    nodeAs<PresetReverbNode>(chain->nodes[1])->setEnabled(on);
}

void AudioContext::SetPresetReverb(int trackId, int presetType, float db)
{
    LOG(INFO) << "track_id " << trackId << ", type " << presetType << ", db " << db;
    const TrackChain* chain = findChain(aiSingerTracks, trackId);
    if (chain == nullptr) {
        LOG(INFO) << "Could not found node " << trackId;
        return;
    }
    nodeAs<PresetReverbNode>(chain->nodes[1])->setPreset(presetType, db);
}

// --------------------------------------------------- patterns, fragments

int64_t AudioContext::addAISingerPattern(int trackId, double realStart, double realEnd,
                                         double playStart, double playEnd)
{
    LOG(INFO) << "audio::AudioContext::addAISingerPattern" << ", track id " << trackId
              << ", real_start " << realStart << ", real_end " << realEnd << ", play_start "
              << playStart << ", play_end " << playEnd;
    // An unknown id and a track of the other kind both end as a null pointer here and are reported
    // as -1. The other pattern methods use the same test.
    auto* node = dynamic_cast<AISingerNode*>(getNodeProcessor(trackId));
    return node != nullptr ? node->addPattern(realStart, realEnd, playStart, playEnd) : -1;
}

bool AudioContext::removeAISingerPattern(int trackId, int64_t pattern)
{
    LOG(INFO) << "audio::AudioContext::removeAISingerPattern" << ", track ID " << trackId
              << ", pattern ID " << pattern;
    auto* node = dynamic_cast<AISingerNode*>(getNodeProcessor(trackId));
    return node != nullptr && node->removePattern(pattern);
}

bool AudioContext::setAISingerPatternRange(int trackId, int64_t pattern, double realStart,
                                           double realEnd, double playStart, double playEnd)
{
    LOG(INFO) << "audio::AudioContext::setAISingerPatternRange" << ", track " << trackId
              << ", pattern " << pattern << ", realStart " << realStart << ", realEnd " << realEnd
              << ", playStart " << playStart << ", playEnd " << playEnd;
    auto* node = dynamic_cast<AISingerNode*>(getNodeProcessor(trackId));
    return node != nullptr && node->setPatternRange(pattern, realStart, realEnd, playStart, playEnd);
}

void AudioContext::MuteAISingerPattern(int trackId, int64_t pattern, bool mute)
{
    LOG(INFO) << "audio::AudioContext::MuteAISingerPattern" << ", track ID" << trackId
              << ", pattern ID " << pattern;
    if (auto* node = dynamic_cast<AISingerNode*>(getNodeProcessor(trackId))) {
        node->mutePattern(pattern, mute);
    }
}

bool AudioContext::SetVolumeCurve(int trackId, int64_t pattern, int index,
                                  const std::vector<float>& curve)
{
    LOG(INFO) << "audio::AudioContext::SetVolumeCurve" << ", track id " << trackId
              << ", pattern id " << pattern << ", index " << index << ", curve size "
              << curve.size();
    auto* node = dynamic_cast<AISingerNode*>(getNodeProcessor(trackId));
    return node != nullptr && node->SetVolumeCurve(pattern, index, curve);
}

std::vector<float> AudioContext::GetVolumeCurve(int trackId, int64_t pattern)
{
    auto* node = dynamic_cast<AISingerNode*>(getNodeProcessor(trackId));
    return node != nullptr ? node->GetVolumeCurve(pattern) : std::vector<float>();
}

int64_t AudioContext::AddAISingerFragment(int trackId, int64_t pattern,
                                          std::shared_ptr<Fragment> fragment)
{
    LOG(INFO) << "audio::AudioContext::AddAISingerFragment" << ", track " << trackId
              << ", pattern " << pattern;
    // A null fragment is turned down before any lookup, so the pattern does not get to see one.
    if (!fragment) {
        return -1;
    }
    NodePtr holder = sourceNodeForAnyThread(trackId);
    auto* node = nodeAs<AISingerNode>(holder);
    return node != nullptr ? node->addFragment(pattern, std::move(fragment)) : -1;
}

bool AudioContext::RemoveAISingerFragment(int trackId, int64_t pattern, int64_t fragmentId)
{
    LOG(INFO) << "audio::AudioContext::RemoveAISingerFragment" << ", track " << trackId
              << ", pattern " << pattern << ", fragment " << fragmentId;
    NodePtr holder = sourceNodeForAnyThread(trackId);
    auto* node = nodeAs<AISingerNode>(holder);
    return node != nullptr && node->removeFragment(pattern, fragmentId);
}

void AudioContext::RemoveAllFragments(int trackId, int64_t pattern)
{
    LOG(INFO) << "audio::AudioContext::RemoveAllFragments" << ", track " << trackId
              << ", pattern " << pattern;
    // A negative trackId selects every track, and a negative pattern is passed on and selects
    // every pattern of a singing node; -1 and -1 together clear all singing tracks. The nodes are
    // collected under the lock and worked on after it is released, so other threads' lookups are
    // not held up.
    std::vector<NodePtr> targets;
    {
        std::lock_guard<std::mutex> lock(sourcesMutex_);
        for (const auto& entry : sourcesById_) {
            if (trackId < 0 || entry.first == trackId) {
                targets.push_back(entry.second);
            }
        }
    }
    for (auto& holder : targets) {
        // sourcesById_ holds raw audio sources as well; for these the cast gives null and they are
        // passed over.
        if (auto* node = nodeAs<AISingerNode>(holder)) {
            node->removeAllFragments(pattern);
        }
    }
}

int64_t AudioContext::addRawAudioPattern(int trackId, double realStart, double realEnd,
                                         double playStart, double playEnd, const std::string& path)
{
    LOG(INFO) << "audio::AudioContext::addRawAudioPattern" << ", node " << trackId
              << ", realStart " << realStart << ", realEnd " << realEnd << ", playStart "
              << playStart << ", playEnd " << playEnd << ", path " << path;
    auto* node = dynamic_cast<RawAudioNode*>(getNodeProcessor(trackId));
    return node != nullptr ? node->addPattern(realStart, realEnd, playStart, playEnd, path) : -1;
}

bool AudioContext::removeRawAudioPattern(int trackId, int64_t pattern)
{
    LOG(INFO) << "audio::AudioContext::removeRawAudioPattern" << ", track " << trackId
              << ", pattern " << pattern;
    auto* node = dynamic_cast<RawAudioNode*>(getNodeProcessor(trackId));
    return node != nullptr && node->removePattern(pattern);
}

bool AudioContext::setRawAudioPatternRange(int trackId, int64_t pattern, double realStart,
                                           double realEnd, double playStart, double playEnd,
                                           bool apply)
{
    LOG(INFO) << "audio::AudioContext::setRawAudioPatternRange" << ", track " << trackId
              << ", pattern " << pattern << ", realStart " << realStart << ", realEnd " << realEnd
              << ", playStart " << playStart << ", playEnd " << playEnd;
    auto* node = dynamic_cast<RawAudioNode*>(getNodeProcessor(trackId));
    return node != nullptr &&
           node->setPatternRange(pattern, realStart, realEnd, playStart, playEnd, apply);
}

void AudioContext::MuteRawAudioPattern(int trackId, int64_t pattern, bool mute)
{
    LOG(INFO) << "audio::AudioContext::MuteRawAudioPattern" << ", track " << trackId
              << ", pattern " << pattern << ", mute" << mute;
    if (auto* node = dynamic_cast<RawAudioNode*>(getNodeProcessor(trackId))) {
        node->mutePattern(pattern, mute);
    }
}

void AudioContext::SetRawAudioPatternPitch(int trackId, int64_t pattern, float semitones)
{
    // Limits the shift to half an octave either way: 9 becomes 6 and -8 becomes -6. The log below
    // shows the value actually used.
    semitones = std::clamp(semitones, -6.0f, 6.0f);
    LOG(INFO) << "audio::AudioContext::SetRawAudioPatternPitch" << ", track " << trackId
              << ", pattern " << pattern << ", pitch " << semitones;
    if (auto* node = dynamic_cast<RawAudioNode*>(getNodeProcessor(trackId))) {
        node->setPatternPitch(pattern, semitones);
    }
}

double AudioContext::getRawAudioPatternRealDuration(int trackId, int64_t pattern)
{
    // Any thread: the node is held by its pointer while it answers.
    NodePtr holder = sourceNodeForAnyThread(trackId);
    auto* node = nodeAs<RawAudioNode>(holder);
    const double duration = node != nullptr ? node->getPatternRealDuration(pattern) : 0.0;
    LOG(INFO) << "audio::AudioContext::getRawAudioPatternRealDuration" << ", track " << trackId
              << ", pattern " << pattern << ", duration " << duration;
    return duration;
}

std::list<std::vector<float>> AudioContext::getRawAudioPatternWaveform(int trackId, int64_t pattern,
                                                                       double start,
                                                                       double duration,
                                                                       int pointPerSec)
{
    LOG(INFO) << "audio::AudioContext::getRawAudioPatternWaveform" << ", track " << trackId
              << ", pattern " << pattern << ", start " << start << ", duration " << duration
              << ", pointPerSec " << pointPerSec;
    // The node is kept alive by `holder`, so the waveform is worked out without sourcesMutex_ and
    // other lookups go on meanwhile.
    NodePtr holder = sourceNodeForAnyThread(trackId);
    auto* node = nodeAs<RawAudioNode>(holder);
    return node != nullptr ? node->getPatternWaveform(pattern, start, duration, pointPerSec)
                           : std::list<std::vector<float>>{};
}

// --------------------------------------------------------------- export

bool AudioContext::exportTracks(const std::vector<int>& nodeIds,
                                const std::vector<std::string>& paths, int channels,
                                int sampleRate, int bitsOrBitRate, double start, double duration)
{
    LOG(INFO) << "Export audio " << "Channel count " << channels << ", sample rate " << sampleRate
              << ", bits " << bitsOrBitRate << ", start " << start << ", duration " << duration;
    // Every check comes before a file is opened or playback is touched.
    if (!(duration > 0.0)) {
        // The test is written as a negation so that NaN is refused too, as a comparison with NaN
        // is false.
        return false;
    }
    // A negative or NaN start becomes 0 and the duration is not shortened for it: start -2 with
    // duration 5 renders from 0 to 5 seconds.
    const double s = start > 0.0 ? start : 0.0;
    LOG(INFO) << "audio::AudioContext::exportAudio" << ", path "
              << (paths.empty() ? std::string() : paths[0]) << ", channel count " << channels
              << ", sample rate " << sampleRate << ", sample format " << bitsOrBitRate
              << ", start " << s << ", duration " << duration;
    if (exportActive_ || limiterNode == nullptr) {
        LOG(ERROR) << "Export audio failed";
        return false;
    }
    if (nodeIds.empty() || nodeIds.size() != paths.size()) {
        LOG(ERROR) << "Export audio failed: " << nodeIds.size() << " ids for " << paths.size()
                   << " paths";
        return false;
    }
    const int rate = getSampleRate();
    // The nodes count positions in int samples, so the end must stay below 2147483647. At 48000 Hz
    // that allows about 44739 seconds, a little over twelve hours. The negated test below also
    // refuses an end that is NaN or infinite.
    const double endSample = std::floor((s + duration) * rate);
    if (!(endSample < double(std::numeric_limits<int32_t>::max()))) {
        LOG(ERROR) << "Export audio failed: the range ends past the engine's positions";
        return false;
    }
    // The whole mix is meant only when the master id stands alone. In a longer list it is looked
    // up like any other id, matches no track and fails the export.
    const bool wholeMix = nodeIds.size() == 1 && nodeIds[0] == getMasterNodeId();
    std::vector<PanoramaNode*> pans;
    if (!wholeMix) {
        for (size_t i = 0; i < nodeIds.size(); ++i) {
            const TrackChain* chain = findChain(aiSingerTracks, nodeIds[i]);
            if (chain == nullptr) {
                chain = findChain(rawAudioTracks, nodeIds[i]);
            }
            auto* pan = chain != nullptr ? nodeAs<PanoramaNode>(chain->nodes.back()) : nullptr;
            // A track listed twice is refused like an unknown one, because each panorama node is
            // given one file to write.
            if (pan == nullptr || std::find(pans.begin(), pans.end(), pan) != pans.end()) {
                LOG(ERROR) << "Export audio failed: no track " << nodeIds[i];
                return false;
            }
            pans.push_back(pan);
        }
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        // Each path is compared with those before it. Two equal paths would set two encoders
        // writing to one file.
        if (paths[i].empty() || std::find(paths.begin(), paths.begin() + long(i), paths[i]) !=
                                    paths.begin() + long(i)) {
            LOG(ERROR) << "Export audio failed: empty or repeated path";
            return false;
        }
    }

    // Playback leaves the device; the export thread alone renders the graph.
    exportActive_ = true;
    // Numbers the exports, so that a late message from one that was cancelled is not taken for the
    // end of the next.
    ++exportSerial_;
    // Playing state, position and metronome are noted before stopBeat and stop change them;
    // restorePlayback puts them back.
    wasPlaying = playing.load();
    savedPosition = getPlayPosition();
    auto* metronome = nodeAs<MetronomeNode>(metronomeNode);
    metronomeWasOn = metronome != nullptr && metronome->isEnabled();
    if (playing) {
        stopBeat();
    }
    stop();

    // `exporting` is still false here, so neither cancelExport nor a render end can step in. Files
    // opened so far are discarded, and exportEnd brings playback back as after a real export.
    if (!openExportFiles(pans, paths, channels, sampleRate, bitsOrBitRate, wholeMix)) {
        LOG(ERROR) << "Export audio failed";
        closeExportFiles(false);
        exportEnd();
        return false;
    }

    // Two flags with different spans: `exporting` is true until one side claims the end of the
    // export by swapping it to false, while exportActive_ lasts until the graph is handed back to
    // the device.
    exporting.store(true);
    if (auto* limiter = nodeAs<PeakLimiterNode>(limiterNode)) {
        limiter->resetLimiter();
    }
    // Exports start from silence: no reverb tail of what played before, and
    // two exports of a song give the same file.
    for (auto& entry : aiSingerTracks) {
        nodeAs<PresetReverbNode>(entry.second.nodes[1])->mute();
    }
    // Non-realtime: the graph waits for its processing order instead of
    // rendering a silent block.
    graph->setNonRealtime(true);
    writer->setSource(graph.get());
    writer->setStart(s);
    writer->setEnd(s + duration);
    // With exportActive_ set, seek moves the writer's position instead of the clock, and startBeat
    // starts the sources but not the clock.
    seek(s);
    startBeat();
    // The metronome feeds the main mixer, so its clicks would be rendered into a whole mix. It has
    // to follow startBeat and seek only in playback; metronomeWasOn brings it back afterwards.
    stopMetronome();
    const int serial = exportSerial_;
    writer->setEndHandler([this, serial](FileWriterNode::Outcome outcome) {
        onExportRendered(serial, outcome == FileWriterNode::Outcome::Finished);
    });
    // The probe holds its own copy of the list and does not depend on exportPans_, which exportEnd
    // clears. For a whole mix the list is empty and the probe answers false.
    std::vector<PanoramaNode*> probed = pans;
    writer->setFailureProbe([probed] {
        for (auto* pan : probed) {
            if (pan->writeFailed()) {
                return true;
            }
        }
        return false;
    });
    // Comes last: source, range, position and handlers must be in place before the export thread
    // runs.
    writer->start();
    return true;
}

bool AudioContext::openExportFiles(const std::vector<PanoramaNode*>& pans,
                                   const std::vector<std::string>& paths, int channels,
                                   int sampleRate, int bitsOrBitRate, bool wholeMix)
{
    exportEncoders_.clear();
    exportPans_.clear();
    writer->setInputFormat({2, getSampleRate(), kSampleFloatPlanar});
    // For a whole mix the writer puts the rendered blocks into its own file. For single tracks it
    // only drives the graph, and the panorama nodes write the files.
    writer->setWriting(wholeMix);
    if (wholeMix) {
        const std::string ext = fileExtension(paths[0]);
        // For these two types the number is a bit rate and goes to the writer separately; for
        // others it counts only through fileSampleFormat.
        if (ext == "mp3" || ext == "m4a") {
            writer->setBitRate(bitsOrBitRate);
        }
        writer->setOutputFormat({channels, sampleRate, fileSampleFormat(paths[0], bitsOrBitRate)});
        const bool opened = writer->openFile(paths[0]);
        // Listed before the result is looked at, so that closeExportFiles(false) reaches the
        // encoder after a failed opening too.
        exportEncoders_.push_back(writer->encoder());
        return opened;
    }
    for (size_t i = 0; i < pans.size(); ++i) {
        const bool opened = pans[i]->openFile(paths[i], channels, sampleRate, bitsOrBitRate,
                                             getSampleRate());
        // The node is listed even when its file did not open, so exportEnd detaches it in any
        // case. Its encoder is added only after success.
        exportPans_.push_back(pans[i]);
        if (!opened) {
            // One track that cannot be written fails the whole export.
            return false;
        }
        exportEncoders_.push_back(pans[i]->fileEncoder());
    }
    return true;
}

bool AudioContext::closeExportFiles(bool keep)
{
    if (keep) {
        // Finish every file before any is moved into place, so one that
        // fails at its end still discards them all.
        for (auto& e : exportEncoders_) {
            e->stop();
            // After one failure `keep` stays false, but the remaining encoders are still stopped.
            // The second loop then cancels and closes them all.
            keep = keep && !e->failed();
        }
    }
    bool done = keep;
    for (auto& e : exportEncoders_) {
        if (!keep) {
            e->setCancelled(true);
        }
        // close() stands on the left so that it runs for every encoder; with the operands swapped,
        // one failure would leave the later files open.
        done = e->close() && done;
    }
    return done && keep;
}

void AudioContext::onExportRendered(int serial, bool finished)
{
    // Export thread. Only one of this and cancelExport ends the export.
    if (!exporting.exchange(false)) {
        return;
    }
    const bool kept = closeExportFiles(finished);
    if (!kept) {
        LOG(ERROR) << "Export audio failed: a file could not be written";
    }
    // Ending the export touches the device and the engine's state, so it is posted to the message
    // thread. Only the serial and the result are captured, and the context is fetched anew: by
    // then it may be gone, or another export may be running.
    juce::MessageManager::callAsync([serial, kept] {
        AudioContext* ctx = AudioContext::getInstance();
        if (ctx == nullptr || !ctx->exportActive_ || ctx->exportSerial_ != serial) {
            return;
        }
        // Playback is restored before the application is told, so a callback that starts the next
        // export is not refused as a second one.
        ctx->exportEnd();
        if (kept) {
            notifyExportEndSlot();
        } else {
            notifyExportFailed();
        }
    });
}

void AudioContext::cancelExport()
{
    LOG(INFO) << "audio::AudioContext::cancelExport";
    if (!exporting.exchange(false)) {
        return;  // none running, or its end is already under way
    }
    // Writer and encoders are told first, so that the stop below need not wait for the rest of the
    // range. Only after that stop are the files closed, when the export thread no longer writes to
    // them.
    writer->cancel();
    for (auto& e : exportEncoders_) {
        e->setCancelled(true);
    }
    writer->stop();
    closeExportFiles(false);
    // Called directly, as this already runs on the engine thread, and without a notification.
    exportEnd();
}

void AudioContext::exportEnd()
{
    LOG(INFO) << "audio::AudioContext::exportEnd";
    ++exportEnds_;
    // The sources stop while exportActive_ is still set, then the writer's thread ends. Only after
    // that are its source and handlers taken away, which that thread would otherwise still use.
    stopBeat();
    writer->stop();
    writer->setSource(nullptr);
    writer->setEndHandler(nullptr);
    writer->setFailureProbe(nullptr);
    graph->setNonRealtime(false);
    for (auto* pan : exportPans_) {
        pan->detachFile();
    }
    exportPans_.clear();
    exportEncoders_.clear();
    if (auto* limiter = nodeAs<PeakLimiterNode>(limiterNode)) {
        // Clears what the export left in the limiter, so that playback does not begin with it.
        limiter->resetLimiter();
    }
    // Must be cleared before restorePlayback: with the flag set, start would refuse, seek would
    // move the writer instead of the clock, and a new device rate would be put off again.
    exportActive_ = false;
    restorePlayback();
}

void AudioContext::restorePlayback()
{
    start();
    // The device may have changed its rate while the export rendered.
    if (auto* device = deviceManager->getCurrentAudioDevice()) {
        // Done before the seek below, so that the saved seconds are turned into samples at the
        // rate that will be used.
        followDeviceRate(static_cast<int>(device->getCurrentSampleRate()));
    }
    if (metronomeWasOn) {
        // This sets the metronome to the clock's present position; the seek that follows moves it
        // to the saved position together with all sources.
        startMetronome();
    }
    // The sources go back to the saved position even when paused, so the
    // next play starts in step with the clock.
    seek(savedPosition);
    if (wasPlaying) {
        startBeat();
    }
}

// --------------------------------------------------------------- device

void AudioContext::initAudioDeviceManager(int numInputs, int numOutputs)
{
    if (!deviceManager) {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();
        // The flag describes one particular device manager, so a new manager starts without the
        // null type.
        nullTypeRegistered_ = false;
    }
    if (nullDeviceRequested() && !nullTypeRegistered_) {
        // The null device asked for: its type is registered before the
        // framework is asked for any type, so the framework creates none of
        // its own and scans no system devices (no sound-system configuration
        // read, no device opened to probe it).
        deviceManager->addAudioDeviceType(std::make_unique<NullAudioDeviceType>());
        nullTypeRegistered_ = true;
    }
    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr) {
        // A negative count leaves the choice to this method: two channels when no device is open,
        // the active number otherwise.
        if (numInputs < 0) numInputs = 2;
        if (numOutputs < 0) numOutputs = 2;
        deviceManager->initialise(numInputs, numOutputs, nullptr, true);
    } else {
        const int activeIn = device->getActiveInputChannels().countNumberOfSetBits();
        const int activeOut = device->getActiveOutputChannels().countNumberOfSetBits();
        // The number of channels only grows. With two active outputs, a request for 0 keeps two
        // and a request for 4 opens four; the device is set up again only if a number changes.
        const int wantIn = std::max(numInputs < 0 ? activeIn : numInputs, activeIn);
        const int wantOut = std::max(numOutputs < 0 ? activeOut : numOutputs, activeOut);
        if (wantIn != activeIn || wantOut != activeOut) {
            auto setup = deviceManager->getAudioDeviceSetup();
            setup.inputChannels.clear();
            setup.outputChannels.clear();
            setup.inputChannels.setRange(0, wantIn, true);
            setup.outputChannels.setRange(0, wantOut, true);
            // With the default flags left on, the framework would choose the channels itself and
            // ignore the ranges set above.
            setup.useDefaultInputChannels = false;
            setup.useDefaultOutputChannels = false;
            deviceManager->setAudioDeviceSetup(setup, true);
        }
    }
    logDeviceInfo();
}

void AudioContext::logDeviceInfo()
{
    auto* type = deviceManager->getCurrentDeviceTypeObject();
    LOG(INFO) << "Current audio device type: "
              << (type != nullptr ? type->getTypeName().toStdString() : std::string("<NONE>"));
    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr) {
        LOG(ERROR) << "No audio device open";
        return;
    }
    LOG(INFO) << "Current audio device: " << device->getName();
    LOG(INFO) << "Sample rate: " << device->getCurrentSampleRate() << " Hz";
    LOG(INFO) << "Block size: " << device->getCurrentBufferSizeSamples() << " samples";
    LOG(INFO) << "Bit depth: " << device->getCurrentBitDepth();
    LOG(INFO) << "Input channel names: " << device->getInputChannelNames().joinIntoString(", ");
    LOG(INFO) << "Active input channels: " << joinInts(device->getActiveInputChannels());
    LOG(INFO) << "Output channel names: " << device->getOutputChannelNames().joinIntoString(", ");
    LOG(INFO) << "Active output channels: " << joinInts(device->getActiveOutputChannels());
}

std::vector<std::string> AudioContext::getOutputAudioDeviceNames()
{
    std::vector<std::string> names;
    // Called for its effect, not its result: it makes the framework build its list of device
    // types, without which there may be no current type to ask.
    deviceManager->getAvailableDeviceTypes();
    if (auto* type = deviceManager->getCurrentDeviceTypeObject()) {
        type->scanForDevices();
        const auto all = type->getDeviceNames(false);
        const int d = type->getDefaultDeviceIndex(false);
        // The default device goes first whatever its name, with an empty string in its place if
        // the index is out of range. For devices A, B, C with B as default the list is B, A, C.
        names.push_back(d >= 0 && d < all.size() ? all[d].toStdString() : std::string());
        for (int i = 0; i < all.size(); ++i) {
            // The default is skipped because it is already listed; the name filter thus applies to
            // the other devices alone.
            if (i != d && !all[i].contains("WeMeet")) {
                names.push_back(all[i].toStdString());
            }
        }
    }
    std::ostringstream text;
    for (const auto& n : names) {
        text << n << ", ";
    }
    LOG(INFO) << "audio::AudioContext::getOutputAudioDeviceNames" << ", size " << names.size()
              << ", " << text.str();
    return names;
}

void AudioContext::setOutputAudioDevice(const std::string& name)
{
    if (name.empty()) {
        // An empty name is what the device list holds when there is no default, so it selects
        // nothing and is ignored.
        return;
    }
    LOG(INFO) << "Output audio device name: " << name;
    auto setup = deviceManager->getAudioDeviceSetup();
    if (setup.outputDeviceName.toStdString() == name) {
        return;
    }
    setup.outputDeviceName = juce::String(name);
    // The old device is closed before the new set-up is applied. A changed rate is picked up later
    // in changeListenerCallback, not here.
    deviceManager->closeAudioDevice();
    deviceManager->setAudioDeviceSetup(setup, true);
}

std::string AudioContext::getCurrentAudioDeviceName()
{
    auto* device = deviceManager->getCurrentAudioDevice();
    return device != nullptr ? device->getName().toStdString() : std::string();
}

void AudioContext::changeListenerCallback(juce::ChangeBroadcaster*)
{
    auto names = getOutputAudioDeviceNames();
    // Only the number of names is compared, so a device replaced by another one causes no
    // notification, and neither does a new default.
    if (names.size() != outputDeviceNames.size()) {
        outputDeviceNames = std::move(names);
        LOG(INFO) << "Audio device callback";
        notifyDeviceListChanged();
    }
    auto* device = deviceManager->getCurrentAudioDevice();
    // With no device open there is no rate to follow, and the engine keeps the one it has.
    if (device == nullptr) {
        return;
    }
    LOG(INFO) << "Current device sample rate " << device->getCurrentSampleRate();
    deviceName = device->getName().toStdString();
    // Not only a new device: the same device re-opened at another rate must
    // move the engine as well.
    followDeviceRate(static_cast<int>(device->getCurrentSampleRate()));
}

void AudioContext::followDeviceRate(int rate)
{
    if (rate <= 0 || rate == getSampleRate()) {
        return;
    }
    if (exportActive_) {
        // The export renders at the rate it began with; the engine follows
        // the device once playback is restored.
        LOG(INFO) << "Sample rate " << rate << " waits for the export to end";
        return;
    }
    LOG(INFO) << "Reset sample rate " << rate;
    // Applied before the notification, so a listener that asks for the sample rate already gets
    // the new one.
    applySampleRate(rate);
    notifySampleRateChanged();
}

void AudioContext::applySampleRate(int rate)
{
    if (rate <= 0) {
        return;
    }
    format.sampleRate = rate;
    sampleRate_.store(rate);
    // Each node moves once: those the framework already prepared for the new
    // device are at this rate and keep their positions.
    for (auto& entry : aiSingerTracks) {
        // In a singing track both the source and the reverb at index 1 depend on the rate. The
        // panorama node at the end is not touched.
        nodeAs<AISingerNode>(entry.first)->resample(rate);
        nodeAs<ProcessorBase>(entry.second.nodes[1])->setSampleRate(rate);
    }
    for (auto& entry : rawAudioTracks) {
        nodeAs<RawAudioNode>(entry.first)->resample(rate);
    }
    // Before a master graph is built these pointers are null, and nodeAs turns that into a skip.
    for (const auto& node : {limiterNode, metronomeNode, pianoNode}) {
        if (auto* base = nodeAs<ProcessorBase>(node)) {
            base->resample(rate);
        }
    }
    // seek turns seconds into the writer's position with this rate, so it has to change along with
    // the nodes.
    writer->setInputSampleRate(rate);
}

}  // namespace audio
