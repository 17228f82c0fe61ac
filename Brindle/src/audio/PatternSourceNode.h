#pragma once
// Common part of the track source nodes: the pattern list that the control
// side edits, its hand-over to the rendering thread, muted patterns, the
// choice of the patterns that meet a block, and the rate change.
//
// Threads: the edit operations run on the control side and lock
// `patternsMutex`; every edit publishes a new immutable snapshot (patterns and
// muted handles together) that the rendering thread takes over at the start
// of a block without waiting. Lookups by handle may come from any thread.

#include <glog/logging.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/Handover.h"
#include "audio/ProcessorBase.h"

namespace audio {

template <typename Pattern>
class PatternSourceNode : public ProcessorBase {
public:
    using PatternPtr = std::shared_ptr<Pattern>;

    struct Snapshot {
        std::vector<PatternPtr> patterns;  // ascending play start
        std::vector<int64_t> muted;
        bool isMuted(int64_t handle) const
        {
            return std::find(muted.begin(), muted.end(), handle) != muted.end();
        }
    };

    // A source has outputs only: with no input bus the graph neither
    // allocates nor clears input channels for it every block.
    PatternSourceNode()
        : ProcessorBase(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          snapshot_(std::make_shared<const Snapshot>())
    {
    }

    void mutePattern(int64_t handle, bool mute)
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        auto it = std::find(mutedPatterns.begin(), mutedPatterns.end(), handle);
        if (mute && it == mutedPatterns.end()) {
            mutedPatterns.push_back(handle);
        } else if (!mute && it != mutedPatterns.end()) {
            mutedPatterns.erase(it);
        }
        publish();
    }

    // The pattern with this handle among the pending patterns, or null.
    PatternPtr findPattern(int64_t handle)
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        return findLocked(handle);
    }

    size_t patternCount()
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        return pendingPatterns.size();
    }

    bool isPatternMuted(int64_t handle)
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        return std::find(mutedPatterns.begin(), mutedPatterns.end(), handle) != mutedPatterns.end();
    }

    // Device rate change: the position and every pattern, those still waiting
    // for hand-over included, move to the new rate, once: a node already at
    // that rate changes nothing.
    void resample(int newRate) override
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        if (newRate <= 0 || newRate == getSampleRate()) {
            return;
        }
        ProcessorBase::resample(newRate);
        for (auto& p : pendingPatterns) {
            p->setSampleRate(newRate);
        }
        publish();
    }

    // Removes every entry with the handle; false when there was none.
    bool removePattern(int64_t handle)
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        auto it = std::stable_partition(pendingPatterns.begin(), pendingPatterns.end(),
                                        [&](const PatternPtr& p) { return p->handle() != handle; });
        if (it == pendingPatterns.end()) {
            return false;
        }
        std::vector<PatternPtr> removed(std::make_move_iterator(it),
                                        std::make_move_iterator(pendingPatterns.end()));
        pendingPatterns.erase(it, pendingPatterns.end());
        mutedPatterns.erase(std::remove(mutedPatterns.begin(), mutedPatterns.end(), handle),
                            mutedPatterns.end());
        LOG(INFO) << "patternID " << handle << ", index " << pendingPatterns.size();
        publish();
        return true;
    }

protected:
    // Caller holds patternsMutex.
    PatternPtr findLocked(int64_t handle) const
    {
        for (const auto& p : pendingPatterns) {
            if (p->handle() == handle) {
                return p;
            }
        }
        return nullptr;
    }

    // Adds a pattern built by the caller (decoding happens before, outside
    // the lock, so the renderer's hand-over is never held up) and returns its
    // handle.
    int64_t insertPattern(PatternPtr pattern)
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        // Built at the rate read before the lock: a rate change in between
        // must not leave it behind.
        pattern->setSampleRate(getSampleRate());
        pendingPatterns.push_back(pattern);
        sortAndPublishLocked();
        return pattern->handle();
    }

    // Runs `change` on the pattern under the list lock, then re-sorts and
    // hands the list over; false when there is no such pattern.
    template <typename Change>
    bool changePattern(int64_t handle, Change change)
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        auto pattern = findLocked(handle);
        if (!pattern) {
            LOG(INFO) << "Pattern " << handle << " not found";
            return false;
        }
        change(*pattern);
        sortAndPublishLocked();
        return true;
    }

    // After a range change: keeps the list in play-start order and hands it over.
    void sortAndPublishLocked()
    {
        std::stable_sort(pendingPatterns.begin(), pendingPatterns.end(),
                         [](const PatternPtr& a, const PatternPtr& b) {
                             return a->playStart() < b->playStart();
                         });
        publish();
    }


    // Caller holds patternsMutex: hands the current lists to the renderer.
    void publish()
    {
        auto next = std::make_shared<Snapshot>();
        next->patterns = pendingPatterns;
        next->muted = mutedPatterns;
        snapshot_.publish(std::move(next));
    }

    // Rendering thread: the lists to play this block.
    const Snapshot& takeOverEdits() { return *snapshot_.acquire(); }

    // Whether a pattern is heard in [pos, pos + n): touching counts.
    static bool meetsBlock(const Pattern& p, int pos, int n)
    {
        return std::max(pos, int(p.playStart())) <= std::min(pos + n, int(p.playEnd()));
    }

    std::mutex patternsMutex;
    std::vector<PatternPtr> pendingPatterns;  // guarded by patternsMutex
    std::vector<int64_t> mutedPatterns;       // guarded by patternsMutex

private:
    Handover<Snapshot> snapshot_;
};

}  // namespace audio
